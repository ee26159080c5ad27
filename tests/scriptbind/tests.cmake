kv_tests(scriptbind LIBS kv_scriptbind kv_scriptlib)
