# The remote-desktop companion. Its commands serve only an edition whose
# start address names the remote-desktop panel: in every other edition the
# parts and the gate's refusal are tested; in a remote-desktop edition
# (scripts/test's editions tree) the commands themselves.
kovel_edition_has(/app/remote-desktop remote_desktop_edition)
if(remote_desktop_edition)
  kovel_add_edition_test(remote_desktop_edition_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote/remote_desktop_edition_test.cpp
    LIBS kovel_test_support kovel_remote)
else()
  kovel_add_test(remote_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote/remote_parts_test.cpp
    LIBS kovel_test_support kovel_remote)
endif()
