# The built-in command groups of the shell, without a display.
kovel_add_test(builtin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/builtin_commands_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/posix_path_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/base_directories_test.cpp
  LIBS kovel_test_support kovel_shell_builtin kovel_platform)
# gdk-pixbuf decodes images headless.
kovel_add_test(image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/image_commands_test.cpp
  LIBS kovel_test_support kovel_shell_builtin kovel_shell_gtk_builtin)
