kv_tests(gui LIBS kv_gui)
