# The game runtime: unit tests, and runs of the korvanta program on game folders (display).
kv_tests(game LIBS kv_game)
target_sources(kv_game_gltests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/game_fixture.cpp)
add_dependencies(kv_game_gltests korvanta)
target_sources(kv_game_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/map_fixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/game/map_world.cpp)
target_sources(kv_game_gltests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/map_fixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/game/map_world.cpp)
