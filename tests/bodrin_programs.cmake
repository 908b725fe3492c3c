# The app store's installed programs and their launch: the Windows path
# rules, the folder rule, and the commands against stand-in programs.
kovel_add_test(installed_programs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bodrin/windows_path_test.cpp ${CMAKE_CURRENT_LIST_DIR}/bodrin/installed_programs_test.cpp
  LIBS kovel_test_support kovel_bodrin)
