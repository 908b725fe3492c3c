# The scripts injected into pages: syntax, embedding, the string literals the
# shell writes into them, and their behaviour in Node against the stand-in
# page of tests/oracles/page_env.mjs.
kovel_add_test(page_scripts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/page_scripts_test.cpp
  LIBS kovel_page_scripts kovel_config kovel_util)
