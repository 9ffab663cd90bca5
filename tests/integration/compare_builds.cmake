# Script of the cross-build comparisons (CrossBuildCompare.cmake): the same work through a
# reference build (REF_HOST and REF_PLUGIN, run through REF_EMULATOR if any) and through this
# tree's build (HOST and PLUGIN through EMULATOR); every output must be the same bytes.
#   MODE render: one render of the input and events, and the info text
#   MODE chunk:  the bank chunk each build saves, and each build loading the other's
#   MODE editor: the PNG of what the editor shows
foreach(var TONE_HOST REF_HOST REF_PLUGIN HOST PLUGIN)
    if(NOT EXISTS "${${var}}")
        message(FATAL_ERROR "${${var}} does not exist: build the reference tree first")
    endif()
endforeach()
foreach(var REF_EMULATOR EMULATOR TONE ARGS)
    string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()
if(NOT MODE)
    set(MODE render)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# What this script puts into WORK_DIR, where the hosts run: anything else found there at
# the end was left by a host or a plug-in (a settings file under a cut name, say).
set(made in.wav ref.wav out.wav ref.chunk out.chunk out-from-ref.chunk ref-from-out.chunk ref.png out.png)
# Everything a wine side reads sits in its working folder, named relatively, so no path has
# to be translated for wine; a native side loads its plug-in by its full path.
function(plugin_argument out emulator plugin)
    if(emulator)
        file(COPY "${plugin}" DESTINATION "${WORK_DIR}")
        get_filename_component(plugin "${plugin}" NAME)
        set(made ${made} "${plugin}" PARENT_SCOPE)
    endif()
    set(${out} "${plugin}" PARENT_SCOPE)
endfunction()
plugin_argument(ref_plugin "${REF_EMULATOR}" "${REF_PLUGIN}")
plugin_argument(plugin "${EMULATOR}" "${PLUGIN}")
set(ref_host ${REF_EMULATOR} "${REF_HOST}")
set(host ${EMULATOR} "${HOST}")

function(run what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
    endif()
    string(REPLACE "\r\n" "\n" out "${out}")
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(require_same_file what file other)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files ${file} ${other} WORKING_DIRECTORY "${WORK_DIR}"
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        file(SIZE "${WORK_DIR}/${file}" size)
        file(SIZE "${WORK_DIR}/${other}" other_size)
        message(FATAL_ERROR "${what} differs between the ${REF_NAME} and the ${NAME} build: ${file} (${size} bytes)"
                            " against ${other} (${other_size} bytes) in ${WORK_DIR}")
    endif()
endfunction()

function(require_same_text what ref_text text)
    if(NOT text STREQUAL ref_text)
        file(WRITE "${WORK_DIR}/${REF_NAME}-${what}.txt" "${ref_text}")
        file(WRITE "${WORK_DIR}/${NAME}-${what}.txt" "${text}")
        message(FATAL_ERROR "${what} differs between the builds: see ${REF_NAME}-${what}.txt and ${NAME}-${what}.txt"
                            " in ${WORK_DIR}")
    endif()
endfunction()

function(require_nothing_left)
    file(GLOB left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
    list(REMOVE_ITEM left ${made})
    if(left)
        list(JOIN left ", " left)
        message(FATAL_ERROR "the hosts or plug-ins left files in ${WORK_DIR}, where they ran: ${left}")
    endif()
endfunction()

if(MODE STREQUAL "render")
    set(inputs -i in.wav)
    if(EVENTS)
        file(COPY "${EVENTS}" DESTINATION "${WORK_DIR}")
        get_filename_component(events_name "${EVENTS}" NAME)
        list(APPEND made "${events_name}")
        list(APPEND inputs -e ${events_name})
    endif()
    run("making the input" "${TONE_HOST}" tone in.wav ${TONE})
    run("the ${REF_NAME} render" ${ref_host} render ${ref_plugin} ${inputs} ${ARGS} -o ref.wav)
    run("the ${NAME} render" ${host} render ${plugin} ${inputs} ${ARGS} -o out.wav)
    require_same_file("the render" ref.wav out.wav)

    run("${REF_NAME} info" ${ref_host} info ${ref_plugin} --at 0,0.3,1)
    set(ref_info "${run_output}")
    run("${NAME} info" ${host} info ${plugin} --at 0,0.3,1)
    # One difference is by design: a Linux build, which has no native windows, does not
    # advertise an editor drawn by our graphics layer. Where the reference's flags lack
    # it, this build's flags without it (bit 0, in the last hex digit) must be the same.
    if(NOT ref_info MATCHES "flags: +0x[0-9A-F]+ HasEditor" AND
       run_output MATCHES "flags: +(0x[0-9A-F]*)([0-9A-F]) HasEditor")
        set(head "${CMAKE_MATCH_1}")
        math(EXPR last "0x${CMAKE_MATCH_2} - 1" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" last "${last}")
        string(TOUPPER "${last}" last)
        string(REGEX REPLACE "(flags: +)0x[0-9A-F]+ HasEditor" "\\1${head}${last}" run_output "${run_output}")
    endif()
    require_same_text(info "${ref_info}" "${run_output}")
    require_nothing_left()
    message(STATUS "same samples and info from both builds")
elseif(MODE STREQUAL "chunk")
    run("the ${REF_NAME} chunk" ${ref_host} chunk get ${ref_plugin} ref.chunk ${ARGS})
    run("the ${NAME} chunk" ${host} chunk get ${plugin} out.chunk ${ARGS})
    require_same_file("the bank chunk" ref.chunk out.chunk)
    # Each build takes the other's chunk and gives it back unchanged.
    run("the ${NAME} build loading the ${REF_NAME} chunk" ${host} chunk set ${plugin} ref.chunk
        --save-chunk out-from-ref.chunk)
    set(loaded "${run_output}")
    run("the ${REF_NAME} build loading the ${NAME} chunk" ${ref_host} chunk set ${ref_plugin} out.chunk
        --save-chunk ref-from-out.chunk)
    require_same_text(loaded "${run_output}" "${loaded}")
    require_same_file("the chunk after loading the other's" ref.chunk out-from-ref.chunk)
    require_same_file("the chunk after loading the other's" out.chunk ref-from-out.chunk)
    require_nothing_left()
    message(STATUS "the same bank chunk from both builds, and each loads the other's")
elseif(MODE STREQUAL "editor")
    run("the ${REF_NAME} editor" ${ref_host} editor ${ref_plugin} ${ARGS} -o ref.png)
    run("the ${NAME} editor" ${host} editor ${plugin} ${ARGS} -o out.png)
    require_same_file("the editor" ref.png out.png)
    require_nothing_left()
    message(STATUS "the same editor picture from both builds")
else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
