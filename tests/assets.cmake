kovel_add_test(assets_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/unit/assets_test.cpp
  LIBS kovel_config)
# The splash page and the icon are made at build time, next to their streams.
target_compile_definitions(assets_test PRIVATE
  KOVEL_ASSETS_BUILD_DIR="$<TARGET_PROPERTY:kovel_assets,BINARY_DIR>")
