# The game runtime: unit tests, and runs of the korvanta program on game folders (display).
kv_tests(game LIBS kv_game DISPLAY_SHARDS 6)
target_link_libraries(kv_game_gltests PRIVATE kv_game_fixture)
foreach(target kv_game_tests kv_game_gltests)
  target_link_libraries(${target} PRIVATE kv_model_formats_registered kv_map_fixture)
endforeach()
add_dependencies(kv_game_gltests korvanta)
# The include check holds a folder's subfolders too: a game file in one that includes gameapi fails.
add_test(NAME GameLayers.GameSubfolderIncludingGameapiFails
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/game/data/layers -DSUBDIRS=parts -DNAME=game
          -DALLOWED=platform/,core/,script/,game/ -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
set_tests_properties(GameLayers.GameSubfolderIncludingGameapiFails PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "game/parts/reaching_up.h includes \"gameapi/basic_classes.h\"")
