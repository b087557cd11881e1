# What keeps a cold build short on a small machine (a CI runner with two
# cores and no compiler cache):
# - unity batches (QUARNEL_UNITY_BUILD): the sources of a target compiled a
#   few at a time as one file, so the C++ library, GDAL, nlohmann-json and
#   GoogleTest are parsed, and their templates instantiated and optimised,
#   once per batch instead of once per source file;
# - precompiled headers (QUARNEL_PRECOMPILED_HEADERS) for those headers, on
#   by default when no compiler cache is in use;
# - a compiler cache when one is installed.
# Folders need not do anything: quarnel_system_part(), quarnel_add_test() and
# the platform's and host program's targets call quarnel_build_speed().
#
# The batches are the same with a compiler cache as without one, so a
# developer's tree and the landing tree compile the very files a CI runner
# compiles. Names with internal linkage (anonymous namespaces, static) must
# therefore differ between the files of one target: two files that both
# define a `kSource` fail once they share a batch. Configuring with
# -DQUARNEL_UNITY_BATCH_SIZE=0 compiles each target as one batch and shows
# every such clash at once.

option(QUARNEL_UNITY_BUILD "Compile the sources of each target in unity batches" ON)
# Modest batches: a one-line edit recompiles its batch, not its target.
set(QUARNEL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch (0: one batch per target)")

# A compiler cache when one is present, none was chosen on the command line
# and the environment does not switch it off (CCACHE_DISABLE, as for a
# measured cold build).
if(NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT "$ENV{CCACHE_DISABLE}")
  find_program(QUARNEL_CCACHE ccache)
  if(QUARNEL_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QUARNEL_CCACHE})
  endif()
endif()
set(quarnel_cache_in_use OFF)
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache|sccache" AND NOT "$ENV{CCACHE_DISABLE}")
  set(quarnel_cache_in_use ON)
endif()

# Precompiled headers serve a tree built without a compiler cache (a fresh
# CI machine); with a cache they would only be one more input that differs
# between build trees, and the cache's hits would be lost.
if(quarnel_cache_in_use)
  set(quarnel_pch_default OFF)
else()
  set(quarnel_pch_default ON)
endif()
option(QUARNEL_PRECOMPILED_HEADERS "Precompile the heavy third-party headers" ${quarnel_pch_default})

# Once the C++ library is precompiled, GCC 12 no longer treats its headers as
# system headers for the warnings of its optimiser, and reports the bogus
# libstdc++ copy of `"literal" + std::string` that -Wno-restrict silences (see
# the top-level list) as an overflow and as out-of-bounds memcpy, naming no
# line of ours. The trees without precompiled headers (a developer's, the
# landing tree: both use ccache) keep both warnings for our own code.
if(QUARNEL_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-stringop-overflow -Wno-array-bounds)
endif()

set(QUARNEL_PCH_STD
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <limits> <map> <memory> <optional> <set> <sstream> <stdexcept> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>)
set(QUARNEL_PCH_GDAL <cpl_conv.h> <gdal.h> <gdal_priv.h> <ogr_spatialref.h> <ogrsf_frmts.h>)

# One precompiled header per flavour and code model: a header made for a
# shared library (-fPIC) cannot serve an executable (-fPIE).
#   std    the C++ library: the system's parts, forms, the host program
#   host   std + GDAL/OGR + nlohmann-json: the host, its engine and writers
#   test   host + GoogleTest and GoogleMock: test executables
#   none   no precompiled header (os: cairo's flags define _REENTRANT, which
#          a shared header would have to be built with; screen: Qt's own)
function(quarnel_pch_owner flavour kind)
  set(owner quarnel_pch_${flavour}_${kind})
  if(TARGET ${owner})
    return()
  endif()
  set(headers ${QUARNEL_PCH_STD})
  set(libs Threads::Threads)
  if(flavour STREQUAL "host" OR flavour STREQUAL "test")
    list(APPEND headers ${QUARNEL_PCH_GDAL} <nlohmann/json.hpp>)
    list(APPEND libs GDAL::GDAL nlohmann_json::nlohmann_json)
  endif()
  if(flavour STREQUAL "test")
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    list(APPEND libs GTest::gtest GTest::gmock)
  endif()
  if(kind STREQUAL "exe")
    add_executable(${owner} ${CMAKE_SOURCE_DIR}/cmake/empty_main.cpp)
  else()
    add_library(${owner} OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_link_libraries(${owner} PRIVATE ${libs})
  target_precompile_headers(${owner} PRIVATE ${headers})
endfunction()

# quarnel_build_speed(<target> <std|host|test|none>)
function(quarnel_build_speed target flavour)
  if(QUARNEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARNEL_UNITY_BATCH_SIZE})
  endif()
  if(NOT QUARNEL_PRECOMPILED_HEADERS OR flavour STREQUAL "none")
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(kind exe)
  else()
    set(kind lib)
  endif()
  quarnel_pch_owner(${flavour} ${kind})
  target_precompile_headers(${target} REUSE_FROM quarnel_pch_${flavour}_${kind})
endfunction()
