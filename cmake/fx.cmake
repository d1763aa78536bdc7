# Every test may run this many seconds (ctest's TIMEOUT of each test); what a
# test waits for (a program's end, a file, a lock) it waits for as long
# (FX_TEST_WAIT_MS, fx::shelltest::kTestWaitMs), never for a shorter clock.
set(FX_TEST_TIMEOUT 1500 CACHE STRING "Seconds each test may run")

# Seed of the property tests' short run under ctest: the same cases every run.
set(FX_PROPERTY_SEED 20261215 CACHE STRING "RapidCheck seed of the property tests under ctest")

# fx_add_test(NAME name SOURCES ... LIBS ... [PROPERTY_CASES n [LONG_RUN_CASES m]])
# A GoogleTest executable registered with ctest; tests run offscreen and get
# FX_SOURCE_DIR / FX_INSTALL_DIR / FX_TEST_TMP / FX_TEST_WAIT_MS as compile
# definitions.
# PROPERTY_CASES: the executable holds RapidCheck properties (RC_GTEST_PROP,
# rc::check); under ctest each runs n cases from the fixed seed
# FX_PROPERTY_SEED. Run by hand, RC_PARAMS chooses ("max_success=5000", a
# seed of its own, "reproduce=..." from a failure's report). Its long run
# (scripts/long-runs.sh) runs every test of the executable at m cases a seed
# (ten times n when not given).
# SLOW: tests that have LibreOffice open and save a book after each of many
# edits (ten minutes and more on a machine busy with several builds): each
# may run three times FX_TEST_TIMEOUT, as its waits are no longer.
function(fx_add_test)
  cmake_parse_arguments(T "SERIAL;SLOW" "NAME;PROPERTY_CASES;LONG_RUN_CASES" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(T_PROPERTY_CASES)
    # The fixed seed and number of cases are the executable's own default
    # (host/testing/property_params.cpp): a second variable in ENVIRONMENT
    # is split off by the test discovery and never set.
    target_link_libraries(${T_NAME} PRIVATE rapidcheck rapidcheck_gtest)
    target_sources(${T_NAME} PRIVATE ${FX_SOURCE_DIR}/host/testing/property_params.cpp)
    target_compile_definitions(${T_NAME} PRIVATE
      FX_PROPERTY_PARAMS="seed=${FX_PROPERTY_SEED} max_success=${T_PROPERTY_CASES} verbose_progress=0")
    if(NOT T_LONG_RUN_CASES)
      math(EXPR T_LONG_RUN_CASES "${T_PROPERTY_CASES} * 10")
    endif()
    _fx_long_run(${T_NAME} rapidcheck ${T_NAME} "*" ${T_LONG_RUN_CASES} "" "")
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    FX_SOURCE_DIR="${FX_SOURCE_DIR}" FX_INSTALL_DIR="${FX_INSTALL_DIR}"
    FX_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp" FX_TEST_WAIT_MS=${FX_TEST_TIMEOUT}000)
  # Listing the tests is part of the build: a busy machine may slow it, not fail it.
  # SERIAL: tests that drive real windows under a window manager run alone,
  # so a machine busy with the other tests cannot hold their windows back.
  set(serial FALSE)
  if(T_SERIAL)
    set(serial TRUE)
  endif()
  set(timeout ${FX_TEST_TIMEOUT})
  if(T_SLOW)
    math(EXPR timeout "${FX_TEST_TIMEOUT} * 3")
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${timeout} RUN_SERIAL ${serial}
    DISCOVERY_TIMEOUT ${FX_TEST_TIMEOUT})
endfunction()

# The list of long runs that scripts/long-runs.sh reads (fx_write_long_runs).
function(_fx_long_run name kind test filter cases seed_variable cases_variable)
  set_property(GLOBAL APPEND PROPERTY FX_LONG_RUNS
    "${name}\t${kind}\t${CMAKE_BINARY_DIR}/tests/${test}\t${filter}\t${cases}\t${seed_variable}\t${cases_variable}")
endfunction()

# fx_add_long_run(NAME name TEST executable FILTER pattern CASES n
#                 SEED_VARIABLE var CASES_VARIABLE var)
# A property of a test executable (registered with fx_add_test) that takes
# its seed and number of cases from environment variables of its own, not
# from RapidCheck's RC_PARAMS: its long run (scripts/long-runs.sh) runs the
# tests the GoogleTest filter names with the seed and n cases.
function(fx_add_long_run)
  cmake_parse_arguments(L "" "NAME;TEST;FILTER;CASES;SEED_VARIABLE;CASES_VARIABLE" "" ${ARGN})
  _fx_long_run(${L_NAME} environment ${L_TEST} "${L_FILTER}" ${L_CASES} ${L_SEED_VARIABLE} ${L_CASES_VARIABLE})
endfunction()

# fx_write_long_runs(): called once after every test is defined; writes the
# long runs, one a line, into build/long-runs.tsv: name, kind (rapidcheck or
# environment), executable, test filter, cases, seed and cases variables.
function(fx_write_long_runs)
  get_property(runs GLOBAL PROPERTY FX_LONG_RUNS)
  list(JOIN runs "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/long-runs.tsv CONTENT "${text}\n" @ONLY)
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

# The targets defined in the folder and the folders below it.
function(_fx_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _fx_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# fx_clang_syntax_checks(): called once after every target is defined. Each
# C++ source of each target is compiled by clang with -fsyntax-only and the
# flags of its compile command (scripts/clang-syntax.py) as a build step of
# its own: after its target is built, in parallel with the rest of the build,
# and again only when the source or the object GCC made of it changes. A file
# clang refuses fails the build with clang's errors. The target
# clang_syntax runs only these steps. Without clang++ the build says so once
# and goes without them.
function(fx_clang_syntax_checks)
  find_program(FX_CLANG_CXX clang++)
  if(NOT FX_CLANG_CXX)
    message(NOTICE "clang++ is not installed: the build does not check that the sources compile with clang")
    return()
  endif()
  set(folder ${CMAKE_BINARY_DIR}/clang-syntax)
  set(script ${CMAKE_SOURCE_DIR}/scripts/clang-syntax.py)
  _fx_targets_below(${CMAKE_SOURCE_DIR} targets)

  set(list "")
  set(checks "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    get_target_property(binary_dir ${t} BINARY_DIR)
    set(objects ${binary_dir}/CMakeFiles/${t}.dir)
    set(stamps "")
    foreach(s ${sources})
      if(s MATCHES "^\\$<" OR NOT s MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE generated)
      if(generated)
        continue()
      endif()
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
      set(stamp ${folder}/${t}/${rel}.ok)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${script} check ${FX_CLANG_CXX} ${CMAKE_BINARY_DIR} ${objects} ${path} ${stamp}
        DEPENDS ${path} ${script}
        DEPFILE ${stamp}.d
        COMMENT "clang syntax check of ${rel}"
        VERBATIM)
      list(APPEND stamps ${stamp})
      string(APPEND list "${objects}\t${path}\n")
    endforeach()
    if(stamps)
      # After the target: its generated headers (Qt's .moc files) are there.
      add_custom_target(${t}_clang_syntax ALL DEPENDS ${stamps})
      add_dependencies(${t}_clang_syntax ${t} clang_syntax_pch)
      list(APPEND checks ${t}_clang_syntax)
    endif()
  endforeach()

  # The list of checks lets the precompiling step make sure that every
  # source of compile_commands.json has one.
  file(CONFIGURE OUTPUT ${folder}/checks.txt CONTENT "${list}" @ONLY)
  add_custom_command(OUTPUT ${folder}/pch.ok
    COMMAND ${script} pch ${FX_CLANG_CXX} ${CMAKE_BINARY_DIR} ${folder}/pch.ok
    DEPENDS ${script} ${folder}/checks.txt ${CMAKE_BINARY_DIR}/compile_commands.json
    DEPFILE ${folder}/pch.ok.d
    COMMENT "clang syntax check: precompiled header"
    VERBATIM)
  add_custom_target(clang_syntax_pch DEPENDS ${folder}/pch.ok)
  add_custom_target(clang_syntax)
  add_dependencies(clang_syntax ${checks})
endfunction()
