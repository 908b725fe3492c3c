kovel_add_test(speech_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unit/speech_test.cpp
  LIBS kovel_test_support kovel_main)
