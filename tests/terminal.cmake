# The terminal. Its parts (output text, the shell list, the environment, the
# pseudo terminals) are tested in every tree; its commands serve only an
# edition whose start address names the terminal panel: elsewhere their
# refusals are tested, in a terminal edition (scripts/test's editions tree)
# the commands themselves with real shells.
kovel_add_test(terminal_parts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal/output_text_test.cpp ${CMAKE_CURRENT_LIST_DIR}/terminal/shells_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/terminal/pseudo_terminal_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/terminal/session_members_test.cpp
  LIBS kovel_terminal)
kovel_edition_has(/app/terminal terminal_edition)
if(terminal_edition)
  kovel_add_edition_test(terminal_edition_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal/terminal_edition_test.cpp
    LIBS kovel_test_support kovel_terminal)
else()
  kovel_add_test(terminal_refusal_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal/terminal_refusal_test.cpp
    LIBS kovel_test_support kovel_terminal)
endif()
# A test build of the terminal edition: the shell binary on the private
# desktop, a real page typing into a real shell, and a second panel window
# reaching for it.
if(terminal_edition AND KOVEL_TEST_BUILD)
  kovel_add_edition_e2e_test(terminal_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e/session_main.cpp ${CMAKE_CURRENT_LIST_DIR}/terminal/terminal_e2e_test.cpp
    LIBS kovel_e2e_support PkgConfig::HTTPLIB OpenSSL::SSL)
endif()
