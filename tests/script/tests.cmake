# Script engine: unit tests, and the conformance suite run through kvscript with and without
# coOptimize.
kv_tests(script LIBS kv_script)

file(GLOB conformance_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/script/conformance/*.pas)
foreach(script IN LISTS conformance_scripts)
  get_filename_component(name ${script} NAME_WE)
  foreach(mode opt noopt)
    add_test(NAME ScriptConformance.${name}.${mode}
             COMMAND ${CMAKE_COMMAND} -DKVSCRIPT=$<TARGET_FILE:kvscript> -DSCRIPT=${script} -DMODE=${mode}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/script/run_conformance.cmake)
    set_tests_properties(ScriptConformance.${name}.${mode} PROPERTIES LABELS unit)
  endforeach()
endforeach()

add_test(NAME KvscriptOptions.BadValuesAreUsageErrors
         COMMAND ${CMAKE_COMMAND} -DKVSCRIPT=$<TARGET_FILE:kvscript>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/script/kvscript_options.cmake)
set_tests_properties(KvscriptOptions.BadValuesAreUsageErrors PROPERTIES LABELS unit)
