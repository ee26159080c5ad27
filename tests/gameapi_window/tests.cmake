# The script functions of BasicClasses that need a main window; their fixtures carry the names of
# the windowless ones in tests/gameapi, so they make a program of their own.
kv_tests(gameapi_window LIBS kv_gameapi)
target_link_libraries(kv_gameapi_window_gltests PRIVATE kv_game_fixture kv_model_formats_registered)
# PlayVideo's tests encode their videos with FFmpeg.
target_sources(kv_gameapi_window_gltests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/video_fixture.cpp)
target_link_libraries(kv_gameapi_window_gltests PRIVATE PkgConfig::FFMPEG)
