kv_tests(world LIBS kv_world DISPLAY_SHARDS 3)
