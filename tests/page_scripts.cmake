# The scripts injected into pages: syntax, embedding, the string literals the
# shell writes into them, and their behaviour in Node against the stand-in
# page of tests/oracles/page_env.mjs; one file a script.
kovel_add_test(page_scripts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_scripts/script_texts_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_scripts/bridge_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_scripts/desktop_bridge_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_scripts/scope_guard_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_scripts/app_ready_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_scripts/app_store_bridge_test.cpp
  LIBS kovel_page_scripts kovel_config kovel_util)
