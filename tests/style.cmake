# scripts/check-style fails on a finding of clang-tidy in a header, seen as
# every header is: through its library's exported folder.
add_library(planted_style_finding OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/style/uses_planted_header.cpp)
kovel_export_headers(planted_style_finding planted ${CMAKE_CURRENT_SOURCE_DIR}/style/header)
add_test(NAME check_style_sees_headers
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-style ${CMAKE_BINARY_DIR} tests/style/uses_planted_header.cpp)
set_tests_properties(check_style_sees_headers PROPERTIES
  PASS_REGULAR_EXPRESSION "tests/style/header/widening\\.h:6:[0-9]+: error: [^\n]*bugprone-implicit-widening-of-multiplication-result[^\n]*\ncheck-style: clang-tidy found the above")
