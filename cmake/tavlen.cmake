# Shared build helpers: one library per subsystem folder, its tests in tests/.

find_package(PkgConfig REQUIRED)

# Source files are compiled in batches of eight, each batch as one file (a unity build): nearly all
# of an optimised file's time goes to the headers it includes and the templates they instantiate
# (JSON above all), which a batch does once; the libraries take about half the time they take
# file by file. A file whose own helpers share a name with another file's of its library
# (in an anonymous namespace or static) would clash in a batch: it is named in
# `tavlen_compiled_alone` and compiled by itself.
option(TAVLEN_UNITY "Compile the libraries and the test code in batches of eight files (a unity build)" ON)

# tavlen_library(NAME SOURCES ... [DEPS ...])
# A subsystem library whose public headers sit at the folder root. Includes name the
# folder from the repository root ("stats/goals.h"), the one include root.
function(tavlen_library name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(TAVLEN_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# tavlen_compiled_alone(SOURCES ...)
# Sources of this folder's libraries left out of the unity batches (see above).
function(tavlen_compiled_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tavlen_test_code(TARGET)
# Test code is compiled without optimisation: it builds about three times faster, and the code
# under test still comes from the optimised subsystem libraries. It is compiled with a precompiled
# header of the outside headers nearly every test file includes (the standard library, JSON,
# SQLite, GoogleTest), made once by tavlen_pch_tests, which saves about a quarter of each file's
# time. A precompiled header serves only files compiled with the same options and macros, so test
# code always takes -pthread (which several libraries under test ask for). The optimised libraries
# take none: through a precompiled header, g++ 12 reports false array-bounds warnings inside the
# standard library's string code at -O2. Test files are also compiled in batches of eight, each
# batch as one file (a unity build, as the libraries are), which halves their time again: the
# header work and the templates GoogleTest and JSON instantiate are done once a batch. A test file
# that could clash with another in its batch (helpers of the same name, a fixture used as the base
# of its tests) keeps its helpers and tests in a namespace named after the file.
option(TAVLEN_PCH "Compile the test code with a precompiled header" ON)
function(tavlen_test_code target)
  target_compile_options(${target} PRIVATE -O0 -pthread)
  if(TAVLEN_PCH)
    if(NOT TARGET tavlen_pch_tests)
      file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tavlen_pch_tests.cpp CONTENT "// Carries the tests' precompiled header.\n")
      add_library(tavlen_pch_tests STATIC ${CMAKE_BINARY_DIR}/tavlen_pch_tests.cpp)
      target_compile_options(tavlen_pch_tests PRIVATE -O0 -pthread)
      target_link_libraries(tavlen_pch_tests PRIVATE GTest::gtest)
      target_precompile_headers(tavlen_pch_tests PRIVATE
        <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set>
        <string> <string_view> <unordered_map> <variant> <vector> <nlohmann/json.hpp> <sqlite3.h>
        <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} REUSE_FROM tavlen_pch_tests)
  endif()
  if(TAVLEN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# tavlen_tests(NAME SOURCES ... [DEPS ...] [TIMEOUT seconds] [LABELS ...])
# One GoogleTest executable registered with CTest; each test runs in the folder of its sources and
# is stopped after TIMEOUT seconds (300 unless told). Tests that need an X display carry the label
# "display": scripts/test.sh runs those on a private one.
function(tavlen_tests name)
  if(NOT TAVLEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  tavlen_test_code(${name})
  target_compile_definitions(${name} PRIVATE
    TAVLEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVLEN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  set(labels)
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${labels})
endfunction()

include(GoogleTest)

# tavlen_fuzz_target(NAME SOURCES ... DEPS ... [CORPUS folder])
# A fuzzing target (LLVMFuzzerTestOneInput in the first of SOURCES). In a fuzz build (TAVLEN_FUZZ) it links
# libFuzzer, for long runs (scripts/fuzz.sh); otherwise it is a plain program that reads each file
# named on its command line once, and with the tests on, a test replays each file of its seed
# corpus through it.
function(tavlen_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(TAVLEN_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # What scripts/fuzz.sh runs: one file per target, holding the folder of its seeds.
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets/${name} "${ARG_CORPUS}\n")
  else()
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/import/fuzz/replay_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_CORPUS AND TAVLEN_TESTS AND NOT TAVLEN_FUZZ)
    # A seed added to the folder configures the build again, so the replay takes it.
    file(GLOB corpus CONFIGURE_DEPENDS ${ARG_CORPUS}/*)
    if(NOT corpus)
      message(FATAL_ERROR "The seed corpus of ${name} (${ARG_CORPUS}) holds no file.")
    endif()
    add_test(NAME ${name}.SeedCorpusReplay COMMAND ${name} ${corpus})
  endif()
endfunction()
