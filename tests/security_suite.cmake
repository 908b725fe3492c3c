# The security suite. Its parts (the test file, the walks, the quarantine's
# files, netsh and curl through stand-ins, the connection tables) are tested
# in every tree; its commands only in a security-suite edition (scripts/test's
# editions tree), and everywhere else the manifest's refusal of all of them.
pkg_check_modules(SECURITY_TEST_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
kovel_add_test(security_suite_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/security_suite/scan_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/security_suite/quarantine_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/security_suite/outside_programs_test.cpp
  LIBS kovel_test_support kovel_security_suite PkgConfig::SECURITY_TEST_GLIB)
target_compile_definitions(security_suite_test PRIVATE
  KOVEL_SECURITY_LIBRARY="$<TARGET_FILE:kovel_security_suite>"
  KOVEL_SHELL_PROGRAM="$<TARGET_FILE:kovel-shell>")
add_dependencies(security_suite_test kovel-shell)

kovel_edition_has(/app/security-suite security_suite_edition)
if(security_suite_edition)
  kovel_add_edition_test(security_suite_edition_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/security_suite/edition_test.cpp
    LIBS kovel_test_support kovel_security_suite)
else()
  kovel_add_test(security_suite_refusal_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/security_suite/refusal_test.cpp
    LIBS kovel_test_support kovel_security_suite)
endif()

# From a real page: only a test build of a security-suite edition has both
# the loopback platform and the suite (scripts/test's edition end-to-end
# tree).
if(KOVEL_TEST_BUILD AND security_suite_edition)
  kovel_add_edition_e2e_test(security_suite_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e/session_main.cpp
            ${CMAKE_CURRENT_LIST_DIR}/security_suite/security_suite_e2e_test.cpp
    LIBS kovel_e2e_support kovel_security_suite)
endif()
