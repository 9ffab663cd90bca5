# The effects' shared bitmaps (knob strips, switches, meters, logo), drawn by
# tools/bitmapgen ("bitmapgen shared effects/framework/img") and committed. Every
# effect embeds them as "DATA" resources under their file names.
#
#   suite_shared_bitmap_resources(<out-var>)   the resource triples, for the RESOURCES of
#                                              suite_add_plugin or suite_add_test
#   suite_add_shared_bitmaps(<target>)         embeds them in a target that has no other
#                                              resources (a target takes one resource list)
#
# The framework registers them in the global property SUITE_EFFECT_RESOURCES, which
# suite_add_effect adds to every effect deliverable.
include_guard(GLOBAL)

# Callable from any folder: the names and the folder are the function's own.
function(suite_shared_bitmap_resources out)
    set(names
        Knob KnobGain KnobInput KnobEQ1 KnobEQ2 KnobGate KnobComp KnobFilter KnobLimiter
        Switch ThreeWay FourWay FiveWay SixWay
        MeterOn MeterOff MeterGR MeterGROn MeterGROff
        Logo)
    set(triples "")
    foreach(name ${names})
        list(APPEND triples DATA ${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.png)
    endforeach()
    set(${out} ${triples} PARENT_SCOPE)
endfunction()

function(suite_add_shared_bitmaps target)
    suite_shared_bitmap_resources(triples)
    suite_add_resources(${target} ${triples})
endfunction()
