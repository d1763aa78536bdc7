# Every test may run this many seconds (ctest's TIMEOUT of each test); what a
# test waits for (a program's end, a file, a lock) it waits for as long
# (FX_TEST_WAIT_MS, fx::shelltest::kTestWaitMs), never for a shorter clock.
set(FX_TEST_TIMEOUT 1500 CACHE STRING "Seconds each test may run")

# fx_add_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest executable registered with ctest; tests run offscreen and get
# FX_SOURCE_DIR / FX_INSTALL_DIR / FX_TEST_TMP / FX_TEST_WAIT_MS as compile
# definitions.
function(fx_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    FX_SOURCE_DIR="${FX_SOURCE_DIR}" FX_INSTALL_DIR="${FX_INSTALL_DIR}"
    FX_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp" FX_TEST_WAIT_MS=${FX_TEST_TIMEOUT}000)
  # Listing the tests is part of the build: a busy machine may slow it, not fail it.
  gtest_discover_tests(${T_NAME}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${FX_TEST_TIMEOUT}
    DISCOVERY_TIMEOUT ${FX_TEST_TIMEOUT})
endfunction()

# fx_add_benchmark(NAME name SOURCES ... LIBS ...): built only when Google
# Benchmark is present; not part of ctest.
function(fx_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${B_NAME} PRIVATE FX_SOURCE_DIR="${FX_SOURCE_DIR}")
endfunction()

# fx_add_fuzzer(NAME name SOURCES ... LIBS ...): a libFuzzer target, built
# only with FX_FUZZ; scripts/fuzz.sh runs it on its seed corpus.
function(fx_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT FX_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_compile_definitions(${F_NAME} PRIVATE FX_SOURCE_DIR="${FX_SOURCE_DIR}")
endfunction()
