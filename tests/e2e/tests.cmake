# End-to-end plays of the demo game (labels display and e2e): each test copies the assembled game
# folder (games/demo in the build tree) and plays it with the test hooks.
find_package(X11 REQUIRED)
# The play with a real key (*_xtest.cpp) holds a key on the display: its own program, run alone.
file(GLOB e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*_gltest.cpp)
# What both programs play the game with, compiled once for the two.
add_library(kv_e2e_play OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/demo_play.cpp ${CMAKE_CURRENT_SOURCE_DIR}/e2e/doc_page.cpp)
foreach(target kv_e2e_play kv_e2e_gltests kv_e2e_xtest)
  if(target STREQUAL "kv_e2e_gltests")
    add_executable(${target} ${e2e_sources})
  elseif(target STREQUAL "kv_e2e_xtest")
    add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/demo_key_xtest.cpp)
  endif()
  target_link_libraries(${target} PRIVATE kv_game X11::Xtst GTest::gtest GTest::gtest_main)
  kv_test_compile_options(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e ${CMAKE_CURRENT_SOURCE_DIR}/game)
  target_compile_definitions(${target} PRIVATE KV_BINARY_DIR="${PROJECT_BINARY_DIR}"
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KV_DEMO_GAME="${PROJECT_BINARY_DIR}/games/demo")
  if(NOT target STREQUAL "kv_e2e_play")
    target_link_libraries(${target} PRIVATE kv_e2e_play kv_game_fixture kv_model_formats_registered)
    add_dependencies(${target} demo_game kvtables kvdemogen)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 TEST_LIST ${target}_list)
  endif()
endforeach()
# Discovery passes a list of labels on as separate words; the labels are set once the tests are known.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/e2e_labels.cmake
     "set_tests_properties(\${kv_e2e_gltests_list} PROPERTIES LABELS \"display;e2e\")\n"
     "set_tests_properties(\${kv_e2e_xtest_list} PROPERTIES LABELS \"display;e2e\" RUN_SERIAL TRUE)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/e2e_labels.cmake)
# The assembled folder passes the table checks of kvtables.
add_test(NAME DemoGame.TablesPassValidate COMMAND kvtables validate ${PROJECT_BINARY_DIR}/games/demo)
set_tests_properties(DemoGame.TablesPassValidate PROPERTIES LABELS "unit;e2e")
# Every script of the demo game compiles with the units the runtime gives game scripts.
file(GLOB demo_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/games/demo/scripts/*.pas)
foreach(script IN LISTS demo_scripts)
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME DemoGame.ScriptCompiles.${name} COMMAND kvscript --check --game ${script})
  set_tests_properties(DemoGame.ScriptCompiles.${name} PROPERTIES LABELS "unit;e2e")
endforeach()
