# What tests write on purpose into the folders the tests run in (a render dump, a drawn
# picture, a folder a test keeps its runs in), by full path, one a line in
# test_outputs.txt of the tree. scripts/test lets these, and nothing else, appear directly
# in the tests' working folders during a run.
#
#   suite_test_outputs(<path>...)
set(SUITE_TEST_OUTPUTS_FILE ${CMAKE_BINARY_DIR}/test_outputs.txt)
file(WRITE ${SUITE_TEST_OUTPUTS_FILE} "")
function(suite_test_outputs)
    foreach(path ${ARGN})
        file(APPEND ${SUITE_TEST_OUTPUTS_FILE} "${path}\n")
    endforeach()
endfunction()

# GoogleTest executables. On the Windows trees CTest runs them through wine
# (the toolchain's cross-compiling emulator).
#
#   suite_add_test(<name> SOURCES <src...> [LIBS <lib...>] [LABELS <label...>] [RESOURCES <type> <name> <file> ...])
function(suite_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;RESOURCES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} suite_test_support GTest::gtest_main)
    suite_add_resources(${name} ${T_RESOURCES})
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS "${T_LABELS}")
endfunction()

# A cross-build dump program (tests/support/render_dump.h): the Linux tree runs it as a
# test; the win64 tree (under wine) and the x86 proxy tree (under qemu) run their own build
# and the Linux tree's build, and require identical dumps.
#
#   suite_add_render_dump(<name> SOURCES <src...> [LIBS <lib...>] [LABELS <label...>])
function(suite_add_render_dump name)
    cmake_parse_arguments(D "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${D_SOURCES})
    target_link_libraries(${name} PRIVATE ${D_LIBS} suite_render_dump)
    suite_add_resources(${name})
    file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    if(NOT CMAKE_CROSSCOMPILING)
        add_test(NAME ${name} COMMAND ${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}_linux.bin)
        set_tests_properties(${name} PROPERTIES LABELS "${D_LABELS}")
        suite_test_outputs(${CMAKE_CURRENT_BINARY_DIR}/${name}_linux.bin)
    elseif(SUITE_LINUX_BUILD_DIR AND (SUITE_X86_PROXY OR (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)))
        if(SUITE_X86_PROXY)
            set(build_name "x86")
        else()
            set(build_name "Windows")
        endif()
        string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
        add_test(NAME ${name}_matches_linux
                 COMMAND ${CMAKE_COMMAND} -DEMULATOR=${emulator} -DOTHER_EXE=$<TARGET_FILE:${name}>
                         -DBUILD_NAME=${build_name} -DLINUX_EXE=${SUITE_LINUX_BUILD_DIR}/${rel}/${name}
                         -DNAME=${name} -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}
                         -P ${CMAKE_SOURCE_DIR}/tests/support/compare_render_dump.cmake)
        set_tests_properties(${name}_matches_linux PROPERTIES LABELS "${D_LABELS};linux-compare" TIMEOUT 300)
        suite_test_outputs(${CMAKE_CURRENT_BINARY_DIR}/${name}_linux.bin ${CMAKE_CURRENT_BINARY_DIR}/${name}_other.bin)
    endif()
endfunction()
