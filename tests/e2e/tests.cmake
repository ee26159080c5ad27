# End-to-end plays of the demo game (labels display and e2e): each test copies the assembled game
# folder (games/demo in the build tree) and plays it with the test hooks.
file(GLOB e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.cpp)
add_executable(kv_e2e_gltests ${e2e_sources} ${CMAKE_CURRENT_SOURCE_DIR}/game/game_fixture.cpp)
target_link_libraries(kv_e2e_gltests PRIVATE kv_game GTest::gtest GTest::gtest_main)
target_include_directories(kv_e2e_gltests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e ${CMAKE_CURRENT_SOURCE_DIR}/game)
target_compile_definitions(kv_e2e_gltests PRIVATE KV_BINARY_DIR="${PROJECT_BINARY_DIR}"
  KV_DEMO_GAME="${PROJECT_BINARY_DIR}/games/demo")
add_dependencies(kv_e2e_gltests demo_game)
gtest_discover_tests(kv_e2e_gltests DISCOVERY_MODE PRE_TEST TEST_LIST kv_e2e_tests)
# Discovery passes a list of labels on as separate words; the labels are set once the tests are known.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/e2e_labels.cmake
     "set_tests_properties(\${kv_e2e_tests} PROPERTIES LABELS \"display;e2e\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/e2e_labels.cmake)
# The assembled folder passes the table checks of kvtables.
add_test(NAME DemoGame.TablesPassValidate COMMAND kvtables validate ${PROJECT_BINARY_DIR}/games/demo)
set_tests_properties(DemoGame.TablesPassValidate PROPERTIES LABELS "unit;e2e")
