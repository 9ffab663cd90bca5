# Runs a dump program of the Linux tree and of another tree (a Windows or an x86 build,
# under its emulator) and compares the two dumps; the Linux program names the first
# difference.
#   cmake -DEMULATOR=<a|b> -DOTHER_EXE=... -DBUILD_NAME=... -DLINUX_EXE=... -DNAME=... -DOUT_DIR=...
#         -P compare_render_dump.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(NOT EXISTS "${LINUX_EXE}")
    message(FATAL_ERROR "The Linux tree's ${LINUX_EXE} is missing: build the Linux tree first.")
endif()
set(linux_out "${OUT_DIR}/${NAME}_linux.bin")
set(other_out "${OUT_DIR}/${NAME}_other.bin")
file(REMOVE "${linux_out}" "${other_out}")
execute_process(COMMAND "${LINUX_EXE}" "${linux_out}" RESULT_VARIABLE linux_result)
if(NOT linux_result EQUAL 0)
    message(FATAL_ERROR "Linux render failed: ${linux_result}")
endif()
execute_process(COMMAND ${emulator} "${OTHER_EXE}" "${other_out}" RESULT_VARIABLE other_result)
if(NOT other_result EQUAL 0)
    message(FATAL_ERROR "${BUILD_NAME} render failed: ${other_result}")
endif()
execute_process(COMMAND "${LINUX_EXE}" --compare "${linux_out}" "${other_out}" RESULT_VARIABLE compare_result)
if(NOT compare_result EQUAL 0)
    message(FATAL_ERROR "The ${BUILD_NAME} build renders different samples from the Linux build.")
endif()
