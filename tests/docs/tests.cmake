# The generated reference pages (docs/reference/) equal what kvreference makes of today's tables:
# the test regenerates them into the build tree and compares.
add_test(NAME Reference.PagesMatchTheRuntimesTables
         COMMAND ${CMAKE_COMMAND} -DKVREFERENCE=$<TARGET_FILE:kvreference> -DSOURCE=${PROJECT_SOURCE_DIR}
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/reference -P ${CMAKE_CURRENT_SOURCE_DIR}/docs/check_reference.cmake)
set_tests_properties(Reference.PagesMatchTheRuntimesTables PROPERTIES LABELS unit)
