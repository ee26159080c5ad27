# Shared helpers for the subsystem folders.

# kv_library(NAME [DIR folder] [DEPS ...] [SUBDIRS ...]): one static library per src/ folder (or per
# DIR, a folder below the current one), holding every .cpp in it and in the direct subfolders of it
# listed with SUBDIRS.
function(kv_library name)
  cmake_parse_arguments(KV "" "DIR" "DEPS;SUBDIRS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(KV_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${KV_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(sub IN LISTS KV_SUBDIRS)
    file(GLOB subsources CONFIGURE_DEPENDS ${dir}/${sub}/*.cpp)
    list(APPEND sources ${subsources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # Nearly every file parses these standard headers: once per library is enough.
  target_precompile_headers(${name} PRIVATE <string> <vector> <memory> <functional> <map> <algorithm>
                            <unordered_map> <optional> <stdexcept> <cmath>)
  target_link_libraries(${name} PUBLIC ${KV_DEPS})
  kv_unity_exclusions(${name})
endfunction()

# kv_unity_exclusions(TARGET): a unity build (CMAKE_UNITY_BUILD, the test tree) compiles a target's
# sources in batches of eight, each batch one file. A source that includes Xlib's header (directly,
# through GLX or some of FLTK's headers) stays alone: Xlib's macros (None, Bool, Status, FillSolid,
# ...) would otherwise rename what the next files of its batch declare.
function(kv_unity_exclusions target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} xlib LIMIT_COUNT 1
         REGEX "#include [<\"](X11/|GL/glx|FL/|platform/x11_display\\.h|platform/x_error_trap\\.h)")
    if(xlib)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# kv_test_compile_options(TARGET): what every test program compiles with. The tests' own code needs
# no optimiser (the sanitizers check it the same at -O0, which halves the compile time of
# assertion-heavy test files), and every test file parses the test framework and the standard
# library: one precompiled header, built once for all test programs, holds them. The programs'
# own definitions (KV_TEST_DATA ...) differ, which the header allows as it uses none of them.
function(kv_test_compile_options target)
  if(NOT TARGET kv_test_pch)
    set(source ${PROJECT_BINARY_DIR}/kv_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the test programs' shared precompiled header.\n")
    add_library(kv_test_pch OBJECT ${source})
    target_link_libraries(kv_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(kv_test_pch PRIVATE <gtest/gtest.h> <string> <vector> <memory> <functional>
                              <map> <algorithm> <filesystem>)
    if(KV_SANITIZE)
      target_compile_options(kv_test_pch PRIVATE -O0)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM kv_test_pch)
  kv_unity_exclusions(${target})
  if(KV_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# kv_test_objects(NAME SOURCES ... LIBS ...): test code several test programs share (a fixture),
# compiled once with the test programs' options. A program takes its objects by linking NAME itself:
# objects do not pass on through another object library.
function(kv_test_objects name)
  cmake_parse_arguments(KV "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${KV_SOURCES})
  target_link_libraries(${name} PUBLIC ${KV_LIBS} GTest::gtest)
  kv_test_compile_options(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# kv_tests(DIR LIBS ... [DISPLAY_SHARDS n] [SERIAL test...]): tests/DIR/*_test.cpp form one unit-test
# program (label "unit"); tests/DIR/*_gltest.cpp form one program that needs an X display (label
# "display"). Each test is a ctest test of its own (label "case"), and each program also runs whole as
# shards, one process each (label "shard"; the display program as DISPLAY_SHARDS of them, 2 unless
# given): a sanitized process start costs more than most tests, so a full run takes the shards and a
# selection the single tests (scripts/test). SERIAL tests need the display to themselves: the shards
# leave them out and they run alone.
function(kv_tests dir)
  cmake_parse_arguments(KV "" "DISPLAY_SHARDS" "LIBS;SERIAL" ${ARGN})
  include(GoogleTest)
  foreach(kind test gltest)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_${kind}.cpp)
    if(NOT sources)
      continue()
    endif()
    set(target kv_${dir}_${kind}s)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${KV_LIBS} GTest::gtest GTest::gtest_main)
    kv_test_compile_options(${target})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
      KV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/data"
      KV_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
      KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(kind STREQUAL "gltest")
      set(label display)
      set(shards 2)
      if(KV_DISPLAY_SHARDS)
        set(shards ${KV_DISPLAY_SHARDS})
      endif()
    else()
      set(label unit)
      set(shards 1)
    endif()
    # Listed when ctest starts, not at build time (a sanitized start would slow every link). A
    # loaded machine can take far longer than the 5-second default to start a sanitized program
    # only to list it: the time-out is there for a program that hangs, not to time a slow one.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 TEST_LIST ${target}_list)
    kv_test_shards(${target} ${label} ${shards} "${KV_SERIAL}")
  endforeach()
endfunction()

# The labels of one program's single tests and its shards (see kv_tests); the SERIAL tests it holds
# run alone instead of in a shard.
function(kv_test_shards target label count serial)
  # Discovery would pass a list of labels on as separate words: they are set once the tests are known.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${file}
       "set(serial_tests \"${serial}\")\n"
       "foreach(test IN LISTS ${target}_list)\n"
       "  list(FIND serial_tests \${test} at)\n"
       "  if(at GREATER -1)\n"
       "    set_tests_properties(\${test} PROPERTIES LABELS ${label} RUN_SERIAL TRUE)\n"
       "  else()\n"
       "    set_tests_properties(\${test} PROPERTIES LABELS \"case;${label}\")\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  set(filter "")
  if(serial)
    list(JOIN serial ":" excluded)
    set(filter "--gtest_filter=-${excluded}")
  endif()
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name ${target}.shard${number}of${count})
    add_test(NAME ${name} COMMAND ${target} --gtest_brief=1 ${filter})
    set_tests_properties(${name} PROPERTIES LABELS "shard;${label}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# kv_layer_check(TARGET DIR NAME [SUBDIRS sub...] ALLOWED prefix... [DENIED prefix...]): building
# TARGET first checks that every quoted include of a folder's header in DIR (and in the SUBDIRS of
# it) starts with one of the ALLOWED prefixes and none of the DENIED ones (cmake/check_layers.cmake);
# an include of a layer above fails the build, naming the file and the header.
function(kv_layer_check target)
  cmake_parse_arguments(KV "" "DIR;NAME" "ALLOWED;DENIED;SUBDIRS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${KV_DIR}/*.h ${KV_DIR}/*.cpp)
  foreach(sub IN LISTS KV_SUBDIRS)
    file(GLOB subfiles CONFIGURE_DEPENDS ${KV_DIR}/${sub}/*.h ${KV_DIR}/${sub}/*.cpp)
    list(APPEND files ${subfiles})
  endforeach()
  list(JOIN KV_SUBDIRS "," subdirs)
  list(JOIN KV_ALLOWED "," allowed)
  list(JOIN KV_DENIED "," denied)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layers)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${KV_DIR} -DSUBDIRS=${subdirs} -DNAME=${KV_NAME} -DALLOWED=${allowed}
            -DDENIED=${denied} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking the includes of ${KV_NAME}" VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)
endfunction()
