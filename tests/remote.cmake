# The remote-desktop companion. Its commands serve only an edition whose
# start address names the remote-desktop panel: in every other edition the
# parts and the gate's refusal are tested; in a remote-desktop edition
# (scripts/test builds one tree for it) the commands themselves.
if(KOVEL_START_PATH MATCHES "^/app/remote-desktop")
  kovel_add_test(remote_desktop_edition_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote/remote_desktop_edition_test.cpp
    LIBS kovel_test_support kovel_remote)
else()
  kovel_add_test(remote_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote/remote_parts_test.cpp
    LIBS kovel_test_support kovel_remote)
endif()
