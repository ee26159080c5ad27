# The game runtime: unit tests, and runs of the korvanta program on game folders (display).
kv_tests(game LIBS kv_game)
target_sources(kv_game_gltests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/game_fixture.cpp)
foreach(target kv_game_tests kv_game_gltests)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/model_formats_registered.cpp)
endforeach()
add_dependencies(kv_game_gltests korvanta)
target_sources(kv_game_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/map_fixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/game/map_world.cpp)
target_sources(kv_game_gltests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/map_fixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/game/map_world.cpp)
