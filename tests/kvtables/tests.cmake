kv_tests(kvtables LIBS kvtables_lib)
# The command-line tests run the real tool.
target_compile_definitions(kv_kvtables_tests PRIVATE KVTABLES_EXE="$<TARGET_FILE:kvtables>")
add_dependencies(kv_kvtables_tests kvtables)
target_link_libraries(kv_kvtables_tests PRIVATE kv_model_formats_registered)
