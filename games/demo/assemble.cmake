# Builds the demo game folder GAME from the text sources in SOURCE, staged in STAGE with the
# pictures that KVDEMOGEN draws (the tables take them in with `@file: ../pictures/...`), the
# models it generates into models/ and the sounds it makes (each stored as Audio/<audio row
# name>.zra, as the game reads them); the hero, an MD3 character set, goes straight to Data/Actor,
# where the game reads its files.
# Each FILE.txt becomes the table FILE at the same place in GAME; RUNTIME is copied as GAME/demo.
file(REMOVE_RECURSE ${STAGE} ${GAME})
file(COPY ${SOURCE}/ DESTINATION ${STAGE} PATTERN CMakeLists.txt EXCLUDE PATTERN assemble.cmake EXCLUDE)
file(MAKE_DIRECTORY ${STAGE}/pictures ${STAGE}/sounds ${STAGE}/models ${GAME}/Data/Actor ${GAME}/Audio)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "demo game: '${ARGN}' failed (${status})")
  endif()
endfunction()

run(${KVDEMOGEN} pictures ${STAGE}/pictures)
run(${KVDEMOGEN} sounds ${STAGE}/sounds)
run(${KVDEMOGEN} models ${STAGE}/models)
run(${KVDEMOGEN} character ${GAME}/Data/Actor)
file(GLOB_RECURSE tables RELATIVE ${STAGE} ${STAGE}/*.txt)
foreach(text IN LISTS tables)
  string(REGEX REPLACE "\\.txt$" "" table ${text})
  get_filename_component(folder ${GAME}/${table} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  run(${KVTABLES} build ${STAGE}/${text} ${GAME}/${table})
endforeach()
file(COPY_FILE ${STAGE}/pictures/DefaultSkin.bmp ${GAME}/Data/DefaultSkin.bmp)
file(COPY_FILE ${STAGE}/sounds/hum.wav ${GAME}/Audio/Hum.zra)
file(COPY_FILE ${RUNTIME} ${GAME}/demo)
