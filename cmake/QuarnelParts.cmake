# Helpers that let each folder declare its own targets without editing the
# root list: a system folder adds an object library with quarnel_system_part(),
# a test folder adds an executable with quarnel_add_test().

set_property(GLOBAL PROPERTY QUARNEL_SYSTEM_PARTS "")

# quarnel_platform_headers(<target> <layer>...)
# A platform target sees the headers of the named platform layers (os, forms,
# host, ...) and of the targets it links, never the repository root: each
# layer is offered through a folder of the build tree that holds only a link
# to it (include/<layer>/platform/<layer>), so an include of a layer above,
# or of the system, does not compile. tests/layering checks the same rules
# in the sources.
function(quarnel_platform_headers target)
  foreach(layer ${ARGN})
    set(stage ${CMAKE_BINARY_DIR}/include/${layer})
    file(MAKE_DIRECTORY ${stage}/platform)
    file(REMOVE ${stage}/platform/${layer})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/${layer} ${stage}/platform/${layer} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${stage})
  endforeach()
endfunction()

# quarnel_system_part(<name> [DEPENDS <object libs>...])
# Compiles every .cpp below the calling folder into an object library that
# becomes part of libquarnel.so.
function(quarnel_system_part name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC quarnel_platform ${ARG_DEPENDS})
  quarnel_build_speed(${name} std)
  set_property(GLOBAL APPEND PROPERTY QUARNEL_SYSTEM_PARTS ${name})
endfunction()

function(quarnel_finish_system_library)
  get_property(parts GLOBAL PROPERTY QUARNEL_SYSTEM_PARTS)
  add_library(quarnel SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  foreach(part ${parts})
    target_sources(quarnel PRIVATE $<TARGET_OBJECTS:${part}>)
    target_link_libraries(quarnel PUBLIC $<TARGET_PROPERTY:${part},INTERFACE_LINK_LIBRARIES>)
  endforeach()
  target_link_libraries(quarnel PUBLIC quarnel_platform)
endfunction()

# quarnel_add_test(<name> [NO_PCH] [RECURSE] LIBS <libs>... [COSTS <suite>=<seconds>...])
# One test executable from every .cpp in the calling folder (not below it,
# unless RECURSE: a family split into rooms keeps one program for them all),
# compiled against the shared precompiled test header. Each suite is one
# CTest case, "<suite>.*", that runs the suite's cases in one process: a test
# process on this system starts in 0.3 to 0.6 s (the dynamic loader binding
# GDAL's hundred-odd libraries), longer than most cases take, and a suite
# whose SetUpTestSuite builds a costly shared fixture builds it once.
# COSTS: the suites that take longest (seconds, roughly), started first on a
# machine without CTest's cost data from an earlier run.
# NO_PCH: a program whose libraries bring -fPIC (Qt), which the precompiled
# header of executables (-fPIE) cannot serve, compiles without it.
function(quarnel_add_test name)
  cmake_parse_arguments(ARG "NO_PCH;RECURSE" "" "LIBS;COSTS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/fixtures/startup/ResourceFolder.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quarnel_test_fixtures GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUARNEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUARNEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_NO_PCH)
    quarnel_build_speed(${name} none)
  else()
    quarnel_build_speed(${name} test)
  endif()
  # The suites are listed when CTest runs (again only after a relink), so a
  # link does not wait for the program to start and print them.
  set(environment "QUARNEL_RESOURCE_DIR=${CMAKE_SOURCE_DIR}/resources")
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${tests_file}]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${CMAKE_SOURCE_DIR}/cmake/QuarnelSuiteTests.cmake]==])
    quarnel_write_suite_tests([==[$<TARGET_FILE:${name}>]==] [==[${tests_file}]==] [==[${environment}]==]
                              [==[${ARG_COSTS}]==])
  endif()
  include([==[${tests_file}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
