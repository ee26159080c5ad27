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
# kvscript hands a --game run, standard input included, to kvscript_game beside it; without that
# program beside it, --game is a usage error that says what is missing.
if(driver STREQUAL "kvscript")
  set(alone ${CMAKE_CURRENT_BINARY_DIR}/kvscript_alone)
  file(REMOVE_RECURSE ${alone})
  file(WRITE ${alone}/game.pas "AutoMainActorRunBack; PrintLn('game units');\n")
  execute_process(COMMAND ${KVSCRIPT} --game -
                  INPUT_FILE ${alone}/game.pas
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^game units\r?\n$")
    message(FATAL_ERROR "kvscript --game -: status ${rc}, stdout: ${out}, stderr: ${err}")
  endif()
  file(COPY ${KVSCRIPT} DESTINATION ${alone})
  execute_process(COMMAND ${alone}/kvscript --game -
                  INPUT_FILE ${alone}/game.pas
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(REMOVE_RECURSE ${alone})
  if(NOT rc EQUAL 2 OR NOT err MATCHES "--game needs the game's units, in .*/kvscript_game, which cannot start"
     OR NOT out STREQUAL "")
    message(FATAL_ERROR "kvscript --game without kvscript_game: status ${rc}, stderr: ${err}")
  endif()
endif()
