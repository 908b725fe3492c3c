# End-to-end tests: the shell binary on a private desktop against the loopback
# platform. Only a test build has the proxy and certificate switches they use.
if(NOT KOVEL_TEST_BUILD)
  return()
endif()

find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

set(e2e_dir ${CMAKE_CURRENT_LIST_DIR}/e2e)
add_library(kovel_e2e_support STATIC
  ${e2e_dir}/command.cpp ${e2e_dir}/test_certificate.cpp ${e2e_dir}/connect_proxy.cpp
  ${e2e_dir}/platform_server.cpp ${e2e_dir}/shell_process.cpp ${e2e_dir}/desktop.cpp)
target_include_directories(kovel_e2e_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kovel_e2e_support PUBLIC kovel_util PRIVATE PkgConfig::HTTPLIB OpenSSL::SSL Threads::Threads)

kovel_add_e2e_test(e2e_test
  SOURCES ${e2e_dir}/session_main.cpp ${e2e_dir}/harness_test.cpp ${e2e_dir}/e2e_test.cpp
          ${e2e_dir}/bridge_hostile_e2e_test.cpp
          ${e2e_dir}/window_group_e2e_test.cpp
          ${e2e_dir}/builtin_basic_e2e_test.cpp ${e2e_dir}/downloads_e2e_test.cpp
          ${e2e_dir}/menu_tray_e2e_test.cpp ${e2e_dir}/status_notifier_watcher.cpp
  LIBS kovel_e2e_support)
# The tray scenarios run a StatusNotifier watcher of their own on the session bus.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(e2e_test PRIVATE PkgConfig::GIO)

# scripts/run --test-platform: the shell against the loopback platform, by hand.
add_executable(kovel-test-platform ${e2e_dir}/test_platform_main.cpp)
target_link_libraries(kovel-test-platform PRIVATE kovel_e2e_support)
target_compile_definitions(kovel-test-platform PRIVATE KOVEL_E2E_PAGES="${e2e_dir}/pages")
