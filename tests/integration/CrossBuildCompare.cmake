# Windows-tree tests that hold a plug-in's DLL to its Linux twin.
#
#   suite_compare_with_linux(<plugin-target> NAME <name> [TONE <tone args...>]
#                            [EVENTS <file>] [ARGS <render args...>])
# renders the same input (made by the Linux vsthost's "tone" command) and events through
# the Linux vsthost and plug-in of SUITE_LINUX_BUILD_DIR and through this tree's
# vsthost.exe and DLL under the tree's emulator (wine), and requires the same bytes in
# both WAV files and the same "info" text.
#
#   suite_check_dll_exports(<plugin-target>)
# checks, without running it, that the DLL exports VSTPluginMain and main (label "static").
set(SUITE_COMPARE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/compare_with_linux.cmake)
set(SUITE_EXPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)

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
    if(NOT C_TONE)
        set(C_TONE --freq 220,330,440 --length 0.25s)
    endif()
    if(C_EVENTS)
        get_filename_component(C_EVENTS "${C_EVENTS}" ABSOLUTE)
    endif()
    # Lists travel to the script with '|' between their items.
    string(REPLACE ";" "|" tone "${C_TONE}")
    string(REPLACE ";" "|" args "${C_ARGS}")
    string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(name ${target}_linux_compare_${C_NAME})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DLINUX_HOST=${SUITE_LINUX_BUILD_DIR}/tools/vsthost/vsthost
                     -DLINUX_PLUGIN=${SUITE_LINUX_BUILD_DIR}/${folder}/${output_name}.so
                     -DWIN_HOST=$<TARGET_FILE:vsthost> -DWIN_PLUGIN=$<TARGET_FILE:${target}>
                     -DEMULATOR=${emulator} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}
                     -DEVENTS=${C_EVENTS} -DTONE=${tone} -DARGS=${args} -P ${SUITE_COMPARE_SCRIPT})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "wine;linux-compare")
endfunction()

function(suite_check_dll_exports target)
    add_test(NAME ${target}_exports
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:${target}>
                     -P ${SUITE_EXPORTS_SCRIPT})
    set_tests_properties(${target}_exports PROPERTIES LABELS static)
endfunction()
