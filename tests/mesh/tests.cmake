kv_tests(mesh LIBS kv_mesh)
