# Calls that wait on the outside world (a hung program, a FIFO, a slow bus,
# a large scan or quarantine) against another window's call, in an edition
# of both families that wait so.
kovel_edition_has(/app/system-monitor outside_waits_sysmon)
kovel_edition_has(/app/security-suite outside_waits_security)
if(outside_waits_sysmon AND outside_waits_security)
  kovel_add_edition_test(outside_waits_edition_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/outside_waits/other_windows_edition_test.cpp
    LIBS kovel_test_support kovel_system_monitor kovel_security_suite kovel_shell_builtin)
endif()
