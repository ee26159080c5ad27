kv_tests(mesh LIBS kv_mesh)
target_compile_definitions(kv_mesh_tests PRIVATE KVMESH_EXE="$<TARGET_FILE:kvmesh>")
add_dependencies(kv_mesh_tests kvmesh)
# kvmesh against the independent reader's figures of the shared model files, when they are there.
set(kv_models_dir ${PROJECT_SOURCE_DIR}/../shared/testdata/models)
if(EXISTS ${kv_models_dir}/expected.tsv)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME KvmeshMatchesTheExpectedModelFigures
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/kvmesh/check_expected.py
                   $<TARGET_FILE:kvmesh> ${kv_models_dir})
  set_tests_properties(KvmeshMatchesTheExpectedModelFigures PROPERTIES LABELS unit)
endif()
