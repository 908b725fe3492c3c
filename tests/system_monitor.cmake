# The system monitor. Its readers, parsers and outside runs need no open
# gate and are tested in every tree; the commands themselves in a
# system-monitor edition (scripts/test's editions tree), the gate's
# refusals in every other.
set(sysmon_tests ${CMAKE_CURRENT_LIST_DIR}/system_monitor)
kovel_add_test(system_monitor_test
  SOURCES ${sysmon_tests}/machine_readers_test.cpp ${sysmon_tests}/process_table_test.cpp
          ${sysmon_tests}/process_actions_test.cpp ${sysmon_tests}/outside_runs_test.cpp
          ${sysmon_tests}/number_text_test.cpp
  LIBS kovel_test_support kovel_system_monitor)
target_include_directories(system_monitor_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
