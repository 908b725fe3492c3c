kovel_add_test(installer_language_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/installer_language_test.cpp
  LIBS kovel_main)
