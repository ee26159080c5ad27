kv_tests(hostlib LIBS kv_hostlib)
