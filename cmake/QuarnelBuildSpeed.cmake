# What keeps a cold build short on a small machine: a compiler cache when one
# is installed, and (QUARNEL_PRECOMPILED_HEADERS) the heavy headers (the C++
# library, GDAL, nlohmann-json, GoogleTest) parsed once per kind of target
# instead of once per source file.
# Folders need not do anything: quarnel_system_part(), quarnel_add_test() and
# the platform's targets call quarnel_build_speed().

# A compiler cache when one is present and none was chosen on the command line.
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QUARNEL_CCACHE ccache)
  if(QUARNEL_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QUARNEL_CCACHE})
  endif()
endif()

# Precompiled headers serve a tree built without a compiler cache (a fresh
# CI machine); with a cache they would only be one more input that differs
# between build trees, and the cache's hits would be lost.
option(QUARNEL_PRECOMPILED_HEADERS "Precompile the heavy third-party headers" OFF)

# GCC 12 reports the bogus libstdc++ copy that -Wno-restrict silences (see the
# top-level list) as an overflow once the library is precompiled.
if(QUARNEL_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-stringop-overflow)
endif()

set(QUARNEL_PCH_STD
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <limits> <map> <memory> <optional> <set> <sstream> <stdexcept> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>)
set(QUARNEL_PCH_GDAL <cpl_conv.h> <gdal.h> <gdal_priv.h> <ogr_spatialref.h> <ogrsf_frmts.h>)

# One precompiled header per flavour and code model: a header made for a
# shared library (-fPIC) cannot serve an executable (-fPIE).
#   std    the C++ library: the system's parts, os, forms
#   host   std + GDAL/OGR + nlohmann-json: the host, its engine and writers
#   test   host + GoogleTest and GoogleMock: test executables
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

# quarnel_build_speed(<target> <std|host|test>)
function(quarnel_build_speed target flavour)
  if(NOT QUARNEL_PRECOMPILED_HEADERS)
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
