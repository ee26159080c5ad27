kv_tests(platform LIBS kv_platform)
