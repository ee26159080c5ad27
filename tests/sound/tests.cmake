kv_tests(sound LIBS kv_sound)
