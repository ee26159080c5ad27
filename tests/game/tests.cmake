kv_tests(game LIBS kv_game)
