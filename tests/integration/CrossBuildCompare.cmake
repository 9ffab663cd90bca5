# Windows-tree tests that hold a plug-in's DLL to its twin of another build.
#
#   suite_compare_with_linux(<plugin-target> NAME <name> [TONE <tone args...>]
#                            [EVENTS <file>] [ARGS <render args...>])
# renders the same input (made by the Linux vsthost's "tone" command) and events through
# the Linux vsthost and plug-in of SUITE_LINUX_BUILD_DIR and through this tree's
# vsthost.exe and DLL under the tree's emulator (wine), and requires the same bytes in
# both WAV files and the same "info" text.
#
#   suite_compare_with_x64(<plugin-target> REFERENCE <x64 plug-in name> NAME <name>
#                          [MODE render|chunk|editor] [TONE ...] [EVENTS <file>] [ARGS ...])
# in the x86 tree: the same work through the x64 tree of SUITE_WIN64_BUILD_DIR (its
# vsthost.exe and the named DLL under 64-bit wine) and through this tree's. MODE render
# is the comparison above; chunk requires the same bank chunk from both (ARGS set the
# state) and each build loading the other's; editor requires the same editor PNG.
#
#   suite_check_dll_exports(<plugin-target>)
# checks, without running it, that the DLL exports VSTPluginMain and main (label "static").
set(SUITE_COMPARE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/compare_builds.cmake)
set(SUITE_EXPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
set(SUITE_WIN64_BUILD_DIR "" CACHE PATH "Windows x64 build tree, for the x86 tree's tests that compare with it")

# Adds test <name> that runs the comparison script; REF_* name the reference build.
function(suite_add_build_compare name target)
    cmake_parse_arguments(C "" "REF_NAME;REF_HOST;REF_PLUGIN;MODE;EVENTS;LABEL" "REF_EMULATOR;TONE;ARGS" ${ARGN})
    if(NOT C_TONE)
        set(C_TONE --freq 220,330,440 --length 0.25s)
    endif()
    if(C_EVENTS)
        get_filename_component(C_EVENTS "${C_EVENTS}" ABSOLUTE)
    endif()
    # Lists travel to the script with '|' between their items.
    string(REPLACE ";" "|" tone "${C_TONE}")
    string(REPLACE ";" "|" args "${C_ARGS}")
    string(REPLACE ";" "|" ref_emulator "${C_REF_EMULATOR}")
    string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(build_name x86)
    else()
        set(build_name x64)
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DTONE_HOST=${SUITE_LINUX_BUILD_DIR}/tools/vsthost/vsthost
                     -DREF_NAME=${C_REF_NAME} -DREF_HOST=${C_REF_HOST} -DREF_PLUGIN=${C_REF_PLUGIN}
                     -DREF_EMULATOR=${ref_emulator} -DNAME=${build_name}
                     -DHOST=$<TARGET_FILE:vsthost> -DPLUGIN=$<TARGET_FILE:${target}> -DEMULATOR=${emulator}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name} -DMODE=${C_MODE} -DEVENTS=${C_EVENTS}
                     -DTONE=${tone} -DARGS=${args} -P ${SUITE_COMPARE_SCRIPT})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "wine;${C_LABEL}")
    suite_test_outputs(${CMAKE_CURRENT_BINARY_DIR}/${name})
endfunction()

function(suite_compare_with_linux target)
    cmake_parse_arguments(C "" "NAME;EVENTS" "TONE;ARGS" ${ARGN})
    if(NOT SUITE_LINUX_BUILD_DIR)
        return()
    endif()
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    # The twin sits in the same folder of the Linux tree.
    get_target_property(folder ${target} SUITE_PLUGIN_FOLDER)
    suite_add_build_compare(${target}_linux_compare_${C_NAME} ${target} REF_NAME Linux
                            REF_HOST ${SUITE_LINUX_BUILD_DIR}/tools/vsthost/vsthost
                            REF_PLUGIN ${SUITE_LINUX_BUILD_DIR}/${folder}/${output_name}.so
                            EVENTS "${C_EVENTS}" TONE ${C_TONE} ARGS ${C_ARGS} LABEL linux-compare)
endfunction()

function(suite_compare_with_x64 target)
    cmake_parse_arguments(C "" "REFERENCE;NAME;MODE;EVENTS" "TONE;ARGS" ${ARGN})
    if(NOT SUITE_LINUX_BUILD_DIR OR NOT SUITE_WIN64_BUILD_DIR)
        return()
    endif()
    suite_add_build_compare(${target}_x64_compare_${C_NAME} ${target} REF_NAME x64
                            REF_HOST ${SUITE_WIN64_BUILD_DIR}/tools/vsthost/vsthost.exe
                            REF_PLUGIN ${SUITE_WIN64_BUILD_DIR}/plugins/${C_REFERENCE}.dll
                            REF_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run 64 MODE "${C_MODE}"
                            EVENTS "${C_EVENTS}" TONE ${C_TONE} ARGS ${C_ARGS} LABEL x64-compare)
endfunction()

function(suite_check_dll_exports target)
    add_test(NAME ${target}_exports
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:${target}>
                     -P ${SUITE_EXPORTS_SCRIPT})
    set_tests_properties(${target}_exports PROPERTIES LABELS static)
endfunction()
