# URL parser and URL patterns: unit tables and differential runs against
# Node's URL and the urlpattern-polyfill module (tests/oracles).
kovel_add_test(url_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/url_test.cpp LIBS kovel_util)
kovel_add_test(url_pattern_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/url_pattern_test.cpp LIBS kovel_util)
