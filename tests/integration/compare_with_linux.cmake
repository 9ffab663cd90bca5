# Script of suite_compare_with_linux (CrossBuildCompare.cmake): one render and one info
# through the Linux and the Windows builds; the outputs must be the same bytes.
foreach(var LINUX_HOST LINUX_PLUGIN WIN_HOST WIN_PLUGIN)
    if(NOT EXISTS "${${var}}")
        message(FATAL_ERROR "${${var}} does not exist: build the Linux tree (SUITE_LINUX_BUILD_DIR) first")
    endif()
endforeach()
foreach(var EMULATOR TONE ARGS)
    string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# Everything the Windows side reads sits in its working folder, named relatively, so no
# path has to be translated for wine.
get_filename_component(dll_name "${WIN_PLUGIN}" NAME)
file(COPY "${WIN_PLUGIN}" DESTINATION "${WORK_DIR}")
set(inputs -i in.wav)
if(EVENTS)
    file(COPY "${EVENTS}" DESTINATION "${WORK_DIR}")
    get_filename_component(events_name "${EVENTS}" NAME)
    list(APPEND inputs -e ${events_name})
endif()

function(run what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
    endif()
    string(REPLACE "\r\n" "\n" out "${out}")
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("making the input" "${LINUX_HOST}" tone in.wav ${TONE})
run("the Linux render" "${LINUX_HOST}" render "${LINUX_PLUGIN}" ${inputs} ${ARGS} -o linux.wav)
run("the Windows render" ${EMULATOR} "${WIN_HOST}" render ${dll_name} ${inputs} ${ARGS} -o windows.wav)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files linux.wav windows.wav WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    file(SIZE "${WORK_DIR}/linux.wav" linux_size)
    file(SIZE "${WORK_DIR}/windows.wav" windows_size)
    message(FATAL_ERROR "the Windows render differs from the Linux one (${windows_size} against ${linux_size} bytes);"
                        " both are in ${WORK_DIR}")
endif()

run("Linux info" "${LINUX_HOST}" info "${LINUX_PLUGIN}" --at 0,0.3,1)
set(linux_info "${run_output}")
run("Windows info" ${EMULATOR} "${WIN_HOST}" info ${dll_name} --at 0,0.3,1)
# One difference is by design: the Linux build, which has no native windows, does not
# advertise an editor drawn by our graphics layer. Where the Linux flags lack it, the
# Windows flags without it (bit 0, in the last hex digit) must be the Linux flags.
if(NOT linux_info MATCHES "flags: +0x[0-9A-F]+ HasEditor" AND
   run_output MATCHES "flags: +(0x[0-9A-F]*)([0-9A-F]) HasEditor")
    set(head "${CMAKE_MATCH_1}")
    math(EXPR last "0x${CMAKE_MATCH_2} - 1" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" last "${last}")
    string(TOUPPER "${last}" last)
    string(REGEX REPLACE "(flags: +)0x[0-9A-F]+ HasEditor" "\\1${head}${last}" run_output "${run_output}")
endif()
if(NOT run_output STREQUAL linux_info)
    file(WRITE "${WORK_DIR}/linux-info.txt" "${linux_info}")
    file(WRITE "${WORK_DIR}/windows-info.txt" "${run_output}")
    message(FATAL_ERROR "info differs between the builds: see ${WORK_DIR}/linux-info.txt and windows-info.txt")
endif()
message(STATUS "same samples and info from both builds")
