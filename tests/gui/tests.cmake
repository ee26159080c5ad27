kv_tests(gui LIBS kv_gui)

# The viewer's popup menu moves the pointer and the keyboard focus: its own program, run alone.
find_package(X11 REQUIRED)
add_executable(kv_gui_popup_xtest ${CMAKE_CURRENT_SOURCE_DIR}/gui/popup_menu_xtest.cpp)
target_link_libraries(kv_gui_popup_xtest PRIVATE kv_gui X11::Xtst GTest::gtest GTest::gtest_main)
target_include_directories(kv_gui_popup_xtest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(kv_gui_popup_xtest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  PROPERTIES LABELS display RUN_SERIAL TRUE)
