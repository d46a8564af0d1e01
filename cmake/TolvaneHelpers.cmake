# One call per library, test program and benchmark, so no block is copied.

# Compiler settings every target of our own gets (third-party code does not).
function(tl_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12's SLP vectorizer drops a double->float->double rounding of two
  # neighbouring values (P{(float)x, (float)y} keeps the unrounded doubles),
  # which breaks the float rounding that drop targets must agree on.
  target_compile_options(${target} PRIVATE -fno-tree-slp-vectorize)
  if(TOLVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TOLVANE_SANITIZE)
    # GCC 12's -Wmaybe-uninitialized gives false alarms inside libstdc++
    # (<regex>, std::function) once sanitizers instrument the code.
    # float-cast-overflow is not part of "undefined" in GCC: a NaN or an
    # out-of-range double turned into an integer is undefined all the same.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow
      -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow -Wno-maybe-uninitialized)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  endif()
  if(TOLVANE_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -Wno-maybe-uninitialized
      -Wno-tsan)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(TOLVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLVANE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# tl_add_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Headers live in <dir>/include, sources in <dir>/src.
function(tl_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  tl_target_defaults(${name})
endfunction()

# tl_add_test(<name> SOURCES ... [DEPS ...] [DATA_DIR dir] [FIXTURES_FROM lib ...]
#             [PCH_HEADERS <header> ...] [DISPLAY [SHARDS n]] [NO_UNITY])
# One GoogleTest program per library; its cases are registered with ctest,
# each case a test of its own.
# FIXTURES_FROM names lower libraries whose test helpers these tests share.
# PCH_HEADERS: headers most of the program's files include, precompiled with
# the test framework's.
# NO_UNITY: the program's files are compiled one by one even in a unity build
# (TOLVANE_UNITY_BUILD), because some of them define file-local helpers of the
# same name.
# DISPLAY: the program needs an X server. Starting one and the toolkit takes
# seconds, more than most cases, so its cases run in `n` tests (shards, 1
# unless given), each one process on an X server of its own that runs its
# share of the cases in a random order (the output names the seed, and a
# failing case by name).
function(tl_add_test name)
  if(NOT TOLVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "DISPLAY;NO_UNITY" "DATA_DIR;SHARDS" "SOURCES;DEPS;FIXTURES_FROM;PCH_HEADERS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test helpers are included by their folder, from this library's tests and
  # from the shared ones under libs/tl/tests (comma locale, temp paths).
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/libs/tl/tests)
  foreach(lib IN LISTS ARG_FIXTURES_FROM)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/libs/${lib}/tests)
  endforeach()
  if(ARG_DATA_DIR)
    target_compile_definitions(${name} PRIVATE TEST_DATA_DIR="${ARG_DATA_DIR}")
  endif()
  tl_target_defaults(${name})
  if(ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  # Every test file includes these; compiling them once per program saves
  # most of a test build.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <vector> <string> <memory>
    <functional> <algorithm> <cmath> ${ARG_PCH_HEADERS})
  # GCC 12 reports out-of-bounds string copies inside libstdc++ that cannot
  # happen (its bugs 105329 and 105651); tests build large strings on purpose.
  target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  # CTest runs as many tests side by side as it has cores and gives each one
  # core; a worker pool per program sized to the machine would crowd the
  # cores several times over (which the sanitizer builds pay for dearly).
  # The pool still has two workers, so parallel code runs in parallel.
  set(workers "TL_WORKERS=1")
  if(NOT ARG_DISPLAY)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}." PROPERTIES ENVIRONMENT "${workers}")
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name}.shard${shard}of${ARG_SHARDS})
    add_test(NAME ${test}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:${name}> --gtest_shuffle)
    # A high cost starts the shards first, so that the long ones do not
    # finish a parallel run last; the timeout covers a shard under the
    # sanitizers on two cores.
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard};${workers}"
      COST 1000 TIMEOUT 1800)
  endforeach()
endfunction()

# tl_add_benchmark(<name> SOURCES ... [DEPS ...])
function(tl_add_benchmark name)
  if(NOT TOLVANE_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  tl_target_defaults(${name})
endfunction()
