# The system monitor. Its readers, parsers and outside runs need no open
# gate and are tested in every tree; the commands themselves in a
# system-monitor edition (scripts/test's editions tree), the gate's
# refusals in every other.
set(sysmon_tests ${CMAKE_CURRENT_LIST_DIR}/system_monitor)
kovel_edition_has(/app/system-monitor system_monitor_edition)
if(system_monitor_edition)
  kovel_add_edition_test(system_monitor_edition_test
    SOURCES ${sysmon_tests}/system_monitor_edition_test.cpp
    LIBS kovel_test_support kovel_system_monitor)
  set(sysmon_gate_test)
else()
  set(sysmon_gate_test ${sysmon_tests}/gate_refusal_test.cpp)
endif()
kovel_add_test(system_monitor_test
  SOURCES ${sysmon_tests}/machine_readers_test.cpp ${sysmon_tests}/process_table_test.cpp
          ${sysmon_tests}/process_actions_test.cpp ${sysmon_tests}/outside_runs_test.cpp
          ${sysmon_tests}/number_text_test.cpp ${sysmon_tests}/gpu_test.cpp ${sysmon_tests}/snapshot_test.cpp
          ${sysmon_tests}/desktop_sources_test.cpp ${sysmon_tests}/systemd_manager_stand_in.cpp
          ${sysmon_gate_test}
  LIBS kovel_test_support kovel_system_monitor PkgConfig::SYSMON_GIO PkgConfig::SYSMON_XCB)

# From a real page, in the shell of a system-monitor test build (scripts/test's
# edition end-to-end tree).
if(system_monitor_edition AND KOVEL_TEST_BUILD)
  kovel_add_edition_e2e_test(system_monitor_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e/session_main.cpp ${sysmon_tests}/system_monitor_e2e_test.cpp
    LIBS kovel_e2e_support)
endif()
