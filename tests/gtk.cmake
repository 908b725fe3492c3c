# The GTK backend: its message and error mappings anywhere, its windows
# and invoke bridge on a display (Xvfb in the test scripts).
kovel_add_test(gtk_backend_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/gtk_backend_test.cpp
  LIBS kovel_shell_gtk)
# Its own program: with a bare script context made first in the same process,
# the webviews of the backend test get none of their pages' messages.
kovel_add_test(message_reader_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/message_reader_test.cpp
  LIBS kovel_shell_gtk)
