# zuv_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value>...] [GUI])
# One GoogleTest executable per call, registered with ctest under a 60 s time-out. Every test runs
# offscreen, finds the stand-in server binary and the source tree through the environment, and runs
# with the sanitizer options of this repository.
find_package(GTest REQUIRED)

set(ZUV_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/ubsan.supp")

function(zuv_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # GUI tests get a QGuiApplication (offscreen), the others a QCoreApplication.
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock zuv_test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock zuv_test_main)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(server_env "")
  if(TARGET zuv1-devserver)
    set(server_env "ZUV_DEVSERVER_BIN=$<TARGET_FILE:zuv1-devserver>")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT 60
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${server_env};ZUV_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ZUV_SANITIZER_ENV};${T_ENV}")
endfunction()
