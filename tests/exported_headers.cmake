# Each library exports its own headers and nothing else. Each row is a
# target, a file that includes one header, and whether that file must
# compile with the target's flags: an include of a library the target does
# not link fails however it is spelled, and the lawful rows show that such a
# file compiles at all. Each file is built on its own, by the tree's build
# tool, one at a time.
set(exported_header_cases
  "kovel_system_monitor|shell/backend.h|compiles"
  "kovel_bodrin|downloads/download_slot.h|compiles"
  "kovel_system_monitor|shell/gtk/gtk_backend.h|fails"
  "kovel_terminal|shell/builtin/posix_path.h|fails"
  "kovel_terminal|platform/../file_manager/browse.h|fails"
  "kovel_shell|shell/gtk/gtk_backend.h|fails"
  "kovel_shell|shell/builtin/posix_path.h|fails"
  "kovel_shell_builtin|shell/gtk/builtin/tray_icon.h|fails"
  "kovel_shell_gtk|shell/gtk/builtin/tray_icon.h|fails"
  "kovel_shell_gtk|shell/gtk/../builtin/posix_path.h|fails"
  "kovel_file_manager|downloads/download_slot.h|fails"
  "kovel_downloads|update/self_update.h|fails"
  "kovel_platform|config/start_address.h|fails"
  "kovel_util|platform/process.h|fails"
  "kovel_shared_signin|shell/shell.h|fails"
  "kovel_shared_signin|shared-signin/src/../../src/shell/shell.h|fails")
set(case_folder ${CMAKE_CURRENT_BINARY_DIR}/exported_headers)
foreach(row IN LISTS exported_header_cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 target)
  list(GET fields 1 header)
  list(GET fields 2 outcome)
  string(MAKE_C_IDENTIFIER "${target}_${header}" case)
  file(CONFIGURE OUTPUT ${case_folder}/${case}.cpp CONTENT "#include \"${header}\"\n")
  add_library(exported_header_${case} OBJECT EXCLUDE_FROM_ALL ${case_folder}/${case}.cpp)
  target_link_libraries(exported_header_${case} PRIVATE ${target})
  set(test exported_headers.${target}.${header})
  add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target exported_header_${case})
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK build_tool TIMEOUT 120)
  if(outcome STREQUAL "fails")
    # The compiler's own words for a header it cannot find, not any failure.
    string(REGEX REPLACE "([][.+*?()^$|\\\\])" "\\\\\\1" pattern "${header}")
    set_tests_properties(${test} PROPERTIES
      PASS_REGULAR_EXPRESSION "${pattern}: No such file or directory|'${pattern}' file not found")
  endif()
endforeach()
