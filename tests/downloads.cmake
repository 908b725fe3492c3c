# The download slots, the self-update and the app store's installer runs,
# against real files and stand-in programs.
kovel_add_test(downloads_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/installer_name_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/download_slot_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/update_install_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/store_install_test.cpp
  LIBS kovel_test_support kovel_update kovel_bodrin)
