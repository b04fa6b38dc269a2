# zuv_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [ENV <NAME=value>...] [GUI] [EXPECT_LEAK])
# One GoogleTest executable per call. Its cases are registered with ctest one by one (found by running
# the executable with --gtest_list_tests just before ctest runs them, so building never runs a
# sanitizer binary), each under a 60 s time-out, so a hang names its case.
#
# Every test process, the listing included, starts through tests/support/run-isolated.sh: it reads the
# environment below, gives the process its own fresh HOME, XDG folders and TMPDIR (cases of one
# executable run in parallel) and removes them afterwards, so a plain `ctest` writes nothing to the real
# home. ENV adds variables for this executable only. EXPECT_LEAK is for the leak canary only: its cases
# pass only when LeakSanitizer reports a leak made by the test's own code and that report fails the
# process, so neither a crash of another kind nor a report that leaves the exit code at 0 passes.
include(GoogleTest)
find_package(GTest REQUIRED)

set(ZUV_TEST_TIMEOUT 60)
set(ZUV_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/run-isolated.sh)
set(ZUV_TEST_ENV_FILE ${PROJECT_BINARY_DIR}/tests/test-environment)

# Each line is NAME=VALUE, exported as it stands. The sanitizer options hold for every test, the leak
# canary and the window test included.
set(ZUV_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/ubsan.supp")
set(test_env
  "QT_QPA_PLATFORM=offscreen"
  "ZUV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  ${ZUV_SANITIZER_ENV})
if(TARGET zuv1-devserver)
  list(APPEND test_env "ZUV_DEVSERVER_BIN=$<TARGET_FILE:zuv1-devserver>"
       # tests/support/DevServer.cpp seeds a data file here once per server build; each test copies it.
       "ZUV_DEVSERVER_TEMPLATE_DIR=${PROJECT_BINARY_DIR}/tests/devserver-template")
endif()
list(JOIN test_env "\n" test_env)
file(GENERATE OUTPUT ${ZUV_TEST_ENV_FILE} CONTENT "${test_env}\n")

function(zuv_add_test)
  cmake_parse_arguments(T "GUI;EXPECT_LEAK" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # GUI tests get a QGuiApplication (offscreen), the others a QCoreApplication.
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock zuv_test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock zuv_test_main)
  endif()
  set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${ZUV_TEST_LAUNCHER} ${ZUV_TEST_ENV_FILE} ${T_ENV} --)

  # The folder name (unit, integration, ui, ...) is the label: `ctest -L ui`.
  get_filename_component(kind ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(properties TIMEOUT ${ZUV_TEST_TIMEOUT} LABELS ${kind})
  if(T_EXPECT_LEAK)
    list(APPEND properties PASS_REGULAR_EXPRESSION "ERROR: LeakSanitizer: detected memory leaks.*leakFromSlot.*run-isolated: exited with status [1-9]")
  endif()
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    # Cases of a table are named by their index (Suite/Case/3), not by the bytes of their value.
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${ZUV_TEST_TIMEOUT}
    PROPERTIES ${properties})
endfunction()
