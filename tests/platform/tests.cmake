kv_tests(platform LIBS kv_platform)

# The media player's pictures are read back from the X display, where another test's window could
# cover the panel: its own program, run alone. Its videos are encoded at test time with FFmpeg.
add_executable(kv_platform_media_xtest ${CMAKE_CURRENT_SOURCE_DIR}/platform/media_player_xtest.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/platform/video_fixture.cpp)
target_link_libraries(kv_platform_media_xtest PRIVATE kv_platform PkgConfig::FFMPEG GTest::gtest GTest::gtest_main)
target_include_directories(kv_platform_media_xtest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
kv_unity_exclusions(kv_platform_media_xtest)
target_compile_definitions(kv_platform_media_xtest PRIVATE KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
gtest_discover_tests(kv_platform_media_xtest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  PROPERTIES LABELS display RUN_SERIAL TRUE)
