# scripts/check-invariants reports every line planted in a small tree, and
# nothing in a tree of lawful lines that look alike.
add_test(NAME check_invariants COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/invariants/check_invariants_test)
