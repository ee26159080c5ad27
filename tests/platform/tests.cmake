kv_tests(platform LIBS kv_platform)
# The media player's tests encode their videos with FFmpeg.
target_sources(kv_platform_gltests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/video_fixture.cpp)
target_link_libraries(kv_platform_gltests PRIVATE PkgConfig::FFMPEG)
