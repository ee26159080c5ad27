kv_tests(core LIBS kv_core)
