# Shared helpers for the subsystem folders.

# kv_library(NAME DIR [DEPS ...]): one static library per src/ folder, holding every .cpp in it
# (and in its direct subfolders listed with SUBDIRS).
function(kv_library name)
  cmake_parse_arguments(KV "" "" "DEPS;SUBDIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS KV_SUBDIRS)
    file(GLOB subsources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND sources ${subsources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${KV_DEPS})
endfunction()

# kv_tests(DIR LIBS ...): tests/DIR/*_test.cpp form one unit-test program (label "unit");
# tests/DIR/*_gltest.cpp form one program that needs an X display (label "display").
function(kv_tests dir)
  cmake_parse_arguments(KV "" "" "LIBS" ${ARGN})
  include(GoogleTest)
  foreach(kind test gltest)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_${kind}.cpp)
    if(NOT sources)
      continue()
    endif()
    set(target kv_${dir}_${kind}s)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${KV_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
      KV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/data"
      KV_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
      KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(kind STREQUAL "gltest")
      set(label display)
    else()
      set(label unit)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label})
  endforeach()
endfunction()
