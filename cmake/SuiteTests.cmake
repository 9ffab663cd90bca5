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
