# kvscript refuses option values that are not a whole number in range: a usage error (status 2)
# that names the option, never a silent default.
foreach(option --timeout --max-data --max-string)
  foreach(value abc -1 0 1e9 "" 99999999999999999999999)
    execute_process(COMMAND ${KVSCRIPT} ${option}=${value} -
                    INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/conformance/statements.pas
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 2 OR NOT err MATCHES "${option} needs a whole number")
      message(FATAL_ERROR "${option}=${value}: status ${rc}, stderr: ${err}")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ${KVSCRIPT} --timeout=5 --max-data=1000000 --max-string=1000000 -
                INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/conformance/statements.pas RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "valid options: status ${rc}")
endif()
# kvscript_core, built without the game's units, refuses --game as a usage error rather than running
# a game script without them.
get_filename_component(driver ${KVSCRIPT} NAME)
if(driver STREQUAL "kvscript_core")
  execute_process(COMMAND ${KVSCRIPT} --game - INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/conformance/statements.pas
                  ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "--game needs the game's units")
    message(FATAL_ERROR "kvscript_core --game: status ${rc}, stderr: ${err}")
  endif()
endif()
