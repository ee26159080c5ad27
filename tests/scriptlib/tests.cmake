kv_tests(scriptlib LIBS kv_scriptlib)
