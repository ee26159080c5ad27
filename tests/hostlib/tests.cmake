kv_tests(hostlib LIBS kv_hostlib)
# Typing into a window it activates needs the display's keyboard focus, which another display test's
# window can take: that test runs alone (its name is known once discovery has run).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/hostlib_serial.cmake
     "set_tests_properties(MFSystemDisplayTest.TypesKeysIntoTheWindowItActivates PROPERTIES RUN_SERIAL TRUE)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/hostlib_serial.cmake)
