# The file manager. Its commands serve only an edition whose start address
# names the file-manager panel: every tree tests its parts; the others test
# the gate's refusal, and a file-manager edition (scripts/test's editions
# tree) the commands themselves on fixture trees.
kovel_edition_has(/app/file-manager file_manager_edition)
kovel_add_test(file_manager_parts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_manager/file_manager_parts_test.cpp
  LIBS kovel_file_manager)
if(file_manager_edition)
  kovel_add_edition_test(file_manager_edition_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_manager/file_manager_edition_test.cpp
    LIBS kovel_test_support kovel_file_manager)
else()
  kovel_add_test(file_manager_refusal_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_manager/file_manager_refusal_test.cpp
    LIBS kovel_test_support kovel_file_manager)
endif()

# The commands from a real page, in the shell of a file-manager test build
# (scripts/test's edition end-to-end tree).
if(file_manager_edition AND KOVEL_TEST_BUILD)
  kovel_add_edition_e2e_test(file_manager_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e/session_main.cpp ${CMAKE_CURRENT_LIST_DIR}/file_manager/file_manager_e2e_test.cpp
    LIBS kovel_e2e_support)
endif()
