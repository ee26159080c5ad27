# Regenerates the reference pages into OUT and compares them with the committed ones in SOURCE.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${KVREFERENCE} ${SOURCE}/tools/kvreference ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kvreference failed (${status})")
endif()
foreach(page tables.md script-functions.md)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${page} ${SOURCE}/docs/reference/${page}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "docs/reference/${page} no longer matches the runtime's tables; refresh it with\n"
                        "  build/<tree>/tools/kvreference/kvreference tools/kvreference docs/reference")
  endif()
endforeach()
