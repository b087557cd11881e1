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

# quarnel_add_test(<name> [NO_PCH] LIBS <libs>... [WHOLE_SUITES <suites>...])
# One test executable from every .cpp in the calling folder (not below it),
# compiled against the shared precompiled test header. Each test case is one
# CTest case, run in its own process; a suite named in WHOLE_SUITES (one whose
# SetUpTestSuite builds a costly shared fixture) is one CTest case instead,
# "<suite>.*", so its fixture is built once rather than once per case.
# NO_PCH: a program whose libraries bring -fPIC (Qt), which the precompiled
# header of executables (-fPIE) cannot serve, compiles without it.
function(quarnel_add_test name)
  cmake_parse_arguments(ARG "NO_PCH" "" "LIBS;WHOLE_SUITES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
  set(environment "QUARNEL_RESOURCE_DIR=${CMAKE_SOURCE_DIR}/resources")
  set(whole "")
  foreach(suite ${ARG_WHOLE_SUITES})
    list(APPEND whole "${suite}.*")
    add_test(NAME ${suite}.* COMMAND ${name} --gtest_filter=${suite}.*)
    # A renamed suite would otherwise pass by running nothing.
    set_tests_properties(${suite}.* PROPERTIES ENVIRONMENT "${environment}"
                         FAIL_REGULAR_EXPRESSION "Running 0 tests from")
  endforeach()
  set(filter "")
  if(whole)
    list(JOIN whole ":" filter)
    set(filter TEST_FILTER "-${filter}")
  endif()
  # Listed when CTest runs rather than after every link: a link no longer
  # waits for the program to start and print its tests.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${filter}
                       PROPERTIES ENVIRONMENT "${environment}")
endfunction()
