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
# A script that cannot be read is a usage error naming it: one that is not there, and a folder,
# which opens but does not read (never an empty script that runs and succeeds).
foreach(script ${CMAKE_CURRENT_LIST_DIR}/conformance/no_such_script.pas ${CMAKE_CURRENT_LIST_DIR}/conformance)
  execute_process(COMMAND ${KVSCRIPT} ${script} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "kvscript: cannot read .*${script}: ")
    message(FATAL_ERROR "${script}: status ${rc}, stderr: ${err}")
  endif()
endforeach()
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
# A plain kvscript calls no FLTK function, so that an optimised build maps none of FLTK's and X's
# libraries: its dialogs come from kvscript_dialogs.so beside it, loaded when a script first shows a
# box. Without that module, a box that has to be shown is a runtime error of the script naming the
# module; one answered without a person needs none.
if(driver STREQUAL "kvscript")
  execute_process(COMMAND nm -D -C --undefined-only ${KVSCRIPT} OUTPUT_VARIABLE imports RESULT_VARIABLE rc)
  string(REGEX MATCHALL "[^\n]*(Fl_|fl_|Fl::)[^\n]*" fltk "${imports}")
  if(NOT rc EQUAL 0 OR fltk)
    message(FATAL_ERROR "kvscript calls FLTK itself: status ${rc}\n${fltk}")
  endif()
  set(alone ${CMAKE_CURRENT_BINARY_DIR}/kvscript_no_dialogs)
  file(REMOVE_RECURSE ${alone})
  file(COPY ${KVSCRIPT} DESTINATION ${alone})
  file(WRITE ${alone}/box.pas "PrintLn('before'); ShowMessage('hello'); PrintLn('after');\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KV_BOXLOG --unset=KV_BOXANSWER DISPLAY=:77
                          ${alone}/kvscript ${alone}/box.pas
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KV_BOXANSWER=ok DISPLAY=:77 ${alone}/kvscript ${alone}/box.pas
                  OUTPUT_VARIABLE answeredOut RESULT_VARIABLE answeredRc)
  file(REMOVE_RECURSE ${alone})
  if(rc EQUAL 0 OR NOT out MATCHES "^before\r?\n$"
     OR NOT err MATCHES "the dialogs need the module kvscript_dialogs.so, which cannot be loaded: .*\\[line: 1, column: 20\\]")
    message(FATAL_ERROR "a box without kvscript_dialogs.so: status ${rc}, stdout: ${out}, stderr: ${err}")
  endif()
  if(NOT answeredRc EQUAL 0 OR NOT answeredOut MATCHES "^before\r?\nafter\r?\n$")
    message(FATAL_ERROR "an answered box without kvscript_dialogs.so: status ${answeredRc}, stdout: ${answeredOut}")
  endif()
endif()
