kv_tests(world LIBS kv_world)
