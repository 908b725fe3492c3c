# The window and webview groups against the in-process backend, and the page
# API and drag-region scripts in Node against the stand-in page.
kovel_add_test(window_group_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/window_group_test.cpp
  LIBS kovel_test_support kovel_shell_builtin)
kovel_add_test(page_api_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/page_api_test.cpp
  LIBS kovel_page_scripts kovel_config)
