kv_tests(collision LIBS kv_collision)
