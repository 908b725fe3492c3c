add_library(kovel_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/test_backend.cpp)
target_include_directories(kovel_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kovel_test_support PUBLIC kovel_shell)

kovel_add_test(util_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/base64_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/utf8_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/os_error_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/unicode_text_test.cpp
  LIBS kovel_util)
kovel_add_test(config_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/permissions_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/admission_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/start_address_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/package_info_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/label_pattern_test.cpp
  LIBS kovel_config)
kovel_add_test(shell_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/arguments_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/dispatcher_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/guarded_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/async_runtime_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/payload_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/own_page_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/malformed_calls_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/backend_test.cpp
  LIBS kovel_test_support kovel_main)
kovel_add_test(platform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/ui_language_test.cpp
  LIBS kovel_main)
kovel_add_test(app_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/window_commands_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit/startup_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unit/command_tables_test.cpp
  LIBS kovel_test_support kovel_main)
# The gated families' preamble; its gate is open only in a terminal edition.
kovel_edition_has(/app/terminal preamble_gate_open)
if(preamble_gate_open)
  kovel_add_edition_test(family_preamble_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/family_preamble_test.cpp
                         LIBS kovel_test_support)
else()
  kovel_add_test(family_preamble_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/family_preamble_test.cpp
                 LIBS kovel_test_support)
endif()
