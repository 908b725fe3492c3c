kovel_add_test(process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/process_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/mount_table_test.cpp
  LIBS kovel_platform)
