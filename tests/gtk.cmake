# The GTK backend: its message and error mappings anywhere, its windows
# and invoke bridge on a display (Xvfb in the test scripts).
kovel_add_test(gtk_backend_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/gtk_backend_test.cpp
  LIBS kovel_shell_gtk)
