# The shared sign-in library: the shared directory, lock and marker, the
# record and its text, the address rules (signin_test); the credential
# store on a private keyring and the command-line modes as real processes
# (signin_vault_test). The platform calls need the test hosts: they are
# end-to-end tests, at the end of this file.
set(signin_dir ${CMAKE_CURRENT_LIST_DIR}/signin)

add_library(kovel_signin_test_support STATIC
  ${signin_dir}/child_process.cpp ${signin_dir}/private_bus.cpp)
target_include_directories(kovel_signin_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kovel_signin_test_support PUBLIC kovel_util PRIVATE fmt::fmt)

add_executable(kovel-test-lock-holder ${signin_dir}/lock_holder_main.cpp)
target_link_libraries(kovel-test-lock-holder PRIVATE kovel_shared_signin)
add_executable(kovel-test-signin-worker ${signin_dir}/signin_worker_main.cpp)
target_link_libraries(kovel-test-signin-worker PRIVATE kovel_signin)

kovel_add_test(signin_test
  SOURCES ${signin_dir}/signin_dir_test.cpp ${signin_dir}/signout_marker_test.cpp
          ${signin_dir}/shared_directory_safety_test.cpp ${signin_dir}/device_lock_test.cpp
          ${signin_dir}/shared_record_test.cpp ${signin_dir}/handoff_address_test.cpp
          ${signin_dir}/http_settings_test.cpp ${signin_dir}/signin_switch_test.cpp
          ${signin_dir}/signout_watch_test.cpp
  LIBS kovel_shared_signin kovel_signin kovel_signin_test_support kovel_test_support)
add_dependencies(signin_test kovel-test-lock-holder)
target_compile_definitions(signin_test PRIVATE KOVEL_LOCK_HOLDER="$<TARGET_FILE:kovel-test-lock-holder>")

kovel_add_test(signin_vault_test
  SOURCES ${signin_dir}/keyring_environment.cpp ${signin_dir}/vault_test.cpp ${signin_dir}/signin_modes_test.cpp
          ${signin_dir}/signin_commands_test.cpp
  LIBS kovel_shared_signin kovel_signin kovel_signin_test_support kovel_test_support)
add_dependencies(signin_vault_test kovel-shell kovel-test-lock-holder)
target_compile_definitions(signin_vault_test PRIVATE
  KOVEL_SHELL_BINARY="$<TARGET_FILE:kovel-shell>"
  KOVEL_LOCK_HOLDER="$<TARGET_FILE:kovel-test-lock-holder>")

# End-to-end: the calls over HTTPS against the loopback platform, and the
# sign-out mode telling it; only a test build reaches the test hosts. No
# desktop is needed, only the private keyring.
if(NOT KOVEL_TEST_BUILD)
  return()
endif()
set(e2e_dir ${CMAKE_CURRENT_LIST_DIR}/e2e)
kovel_add_e2e_test(signin_e2e_test
  SOURCES ${signin_dir}/keyring_environment.cpp ${e2e_dir}/signin_endpoints.cpp
          ${e2e_dir}/signin_calls_e2e_test.cpp ${e2e_dir}/signin_modes_e2e_test.cpp
          ${e2e_dir}/signin_commands_e2e_test.cpp ${e2e_dir}/signin_concurrency_e2e_test.cpp
  LIBS kovel_shared_signin kovel_signin kovel_signin_test_support kovel_test_support kovel_e2e_support
       PkgConfig::HTTPLIB OpenSSL::SSL)
add_dependencies(signin_e2e_test kovel-test-lock-holder kovel-test-signin-worker)
target_compile_definitions(signin_e2e_test PRIVATE
  KOVEL_LOCK_HOLDER="$<TARGET_FILE:kovel-test-lock-holder>"
  KOVEL_SIGNIN_WORKER="$<TARGET_FILE:kovel-test-signin-worker>")

# The sign-in in the real shell: windows on a private desktop, whose session
# also brings the keyring; with it, which pages the own-page check and the
# download slots take calls from.
kovel_add_e2e_test(signin_shell_e2e_test
  SOURCES ${e2e_dir}/session_main.cpp ${e2e_dir}/signin_endpoints.cpp ${e2e_dir}/signin_shell_e2e_test.cpp
          ${e2e_dir}/own_page_e2e_test.cpp
  LIBS kovel_shared_signin kovel_signin_test_support kovel_e2e_support PkgConfig::HTTPLIB OpenSSL::SSL)
add_dependencies(signin_shell_e2e_test kovel-test-lock-holder)
target_compile_definitions(signin_shell_e2e_test PRIVATE KOVEL_LOCK_HOLDER="$<TARGET_FILE:kovel-test-lock-holder>")
