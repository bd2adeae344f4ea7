# The real window host with a small page, each test in its own process under Xvfb.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WINDOW_TEST_DEPS REQUIRED IMPORTED_TARGET gtk+-3.0 libbrotlienc)
find_program(XVFB_RUN xvfb-run REQUIRED)
add_executable(host_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/window_host_test.cpp)
target_link_libraries(host_window_tests PRIVATE nolt_host nolt_test_support PkgConfig::WINDOW_TEST_DEPS
  GTest::gtest_main)
target_compile_definitions(host_window_tests PRIVATE NOLT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(host_window_tests PROPERTIES CROSSCOMPILING_EMULATOR "${XVFB_RUN};-a;-s;-screen 0 1920x1440x24")
nolt_discover_tests(host_window_tests TEST_PREFIX "host_window." PROPERTIES LABELS gui TIMEOUT 120)
