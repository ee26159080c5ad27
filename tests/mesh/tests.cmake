kv_tests(mesh LIBS kv_mesh_formats)
foreach(target kv_mesh_tests kv_mesh_gltests)
  target_link_libraries(${target} PRIVATE kv_model_formats_registered)
endforeach()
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
# The include check refuses a mesh file including a format reader's header.
add_test(NAME MeshLayers.MeshIncludingAFormatReaderFails
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/mesh/data/layers -DNAME=mesh
          -DALLOWED=platform/,core/,mesh/ -DDENIED=mesh/formats/ -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
set_tests_properties(MeshLayers.MeshIncludingAFormatReaderFails PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "mesh/registry_reaching_up.h includes \"mesh/formats/obj_file.h\"")
