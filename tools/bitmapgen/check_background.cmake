# Draws an effect's background and compares it with the committed file.
# -DGENERATOR=<program> -DDRAWN=<png to write> -DCOMMITTED=<committed png>
execute_process(COMMAND ${GENERATOR} ${DRAWN} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed (${result})")
endif()
if(NOT EXISTS ${COMMITTED})
    message(FATAL_ERROR "${COMMITTED} is missing: run the update_background target and commit it")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DRAWN} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} is not what the effect's tables draw now: run the update_background "
                        "target and commit the result")
endif()
