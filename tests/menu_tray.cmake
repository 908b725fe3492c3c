# The menu and tray groups: accelerators and the menus' own bookkeeping
# anywhere; their GTK widgets and tray icons on a display (the test scripts
# run Xvfb and a session bus).
kovel_add_test(menu_tray_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/menu_accelerator_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/menu_commands_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/tray_commands_test.cpp
  LIBS kovel_test_support kovel_shell_gtk_builtin)
