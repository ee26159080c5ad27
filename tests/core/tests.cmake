kv_tests(core LIBS kv_core)
# The demo's pictures, drawn as the demo game is assembled, for the texture upload test. Compiled
# alone: its file-local helpers would meet the tests' in a unity build.
set(demo_pictures ${PROJECT_SOURCE_DIR}/tools/kvdemogen/pictures.cpp)
target_sources(kv_core_tests PRIVATE ${demo_pictures})
set_source_files_properties(${demo_pictures} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(kv_core_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools/kvdemogen)

# Keyboard polling moves the display's keyboard focus: its own program, run alone.
add_executable(kv_core_keyboard_xtest ${CMAKE_CURRENT_SOURCE_DIR}/core/keyboard_focus_xtest.cpp)
target_link_libraries(kv_core_keyboard_xtest PRIVATE kv_core GTest::gtest GTest::gtest_main)
target_include_directories(kv_core_keyboard_xtest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(kv_core_keyboard_xtest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  PROPERTIES LABELS display RUN_SERIAL TRUE)

# Full screen takes the whole display: its own program, run alone. It reads cursor images through XFixes.
find_package(X11 REQUIRED)
add_executable(kv_core_full_screen_xtest ${CMAKE_CURRENT_SOURCE_DIR}/core/full_screen_xtest.cpp)
target_link_libraries(kv_core_full_screen_xtest PRIVATE kv_core X11::Xfixes GTest::gtest GTest::gtest_main)
target_include_directories(kv_core_full_screen_xtest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(kv_core_full_screen_xtest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  PROPERTIES LABELS display RUN_SERIAL TRUE)

# The include check of the core areas refuses a lower area including a higher one's header.
add_test(NAME CoreLayers.LowerAreaIncludingHigherFails
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/core/data/layers -DNAME=core/math
          -DALLOWED=platform/,core/math/ -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
set_tests_properties(CoreLayers.LowerAreaIncludingHigherFails PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "core/math/upward.h includes \"core/scene/camera.h\"")
