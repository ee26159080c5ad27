# The script unit BasicClasses: its declarations without a game, its handlers in a game without a
# window (those that need the main window are in tests/gameapi_window).
kv_tests(gameapi LIBS kv_gameapi)
target_link_libraries(kv_gameapi_gltests PRIVATE kv_game_fixture kv_model_formats_registered)
# Some tests play a game with the korvanta program.
add_dependencies(kv_gameapi_gltests korvanta)
target_compile_definitions(kv_gameapi_tests PRIVATE KV_GAMEAPI_SCRIPTS="${CMAKE_CURRENT_SOURCE_DIR}/gameapi/scripts")
target_compile_definitions(kv_gameapi_tests PRIVATE KVSCRIPT_EXE="$<TARGET_FILE:kvscript>")
add_dependencies(kv_gameapi_tests kvscript)
