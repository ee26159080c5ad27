# Typing into a window it activates needs the display's keyboard focus, which another display test's
# window can take: that test runs alone.
kv_tests(hostlib LIBS kv_hostlib SERIAL MFSystemDisplayTest.TypesKeysIntoTheWindowItActivates)
