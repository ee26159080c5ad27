kv_tests(collision LIBS kv_collision)
# Mouse look moves the display's one pointer, which other display tests move too: it runs alone.
add_executable(kv_collision_mouse_xtest ${CMAKE_CURRENT_SOURCE_DIR}/collision/mouse_look_xtest.cpp)
target_link_libraries(kv_collision_mouse_xtest PRIVATE kv_collision GTest::gtest GTest::gtest_main)
gtest_discover_tests(kv_collision_mouse_xtest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  PROPERTIES LABELS display RUN_SERIAL TRUE)
