# One call declares a plug-in deliverable: a shared library named exactly as the
# product (Stripline_64.dll / Stripline_64.so) that exports VSTPluginMain and main.
#
#   suite_add_plugin(<target> OUTPUT_NAME <name> SOURCES <src...>
#                    [LIBS <lib...>] [RESOURCES <type> <name> <file> ...])
function(suite_add_plugin target)
    cmake_parse_arguments(P "" "OUTPUT_NAME" "SOURCES;LIBS;RESOURCES" ${ARGN})
    if(NOT P_OUTPUT_NAME)
        set(P_OUTPUT_NAME ${target})
    endif()
    add_library(${target} SHARED ${P_SOURCES})
    target_link_libraries(${target} PRIVATE ${P_LIBS})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${P_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
    if(WIN32)
        # "main" is the older name hosts look for; the .def file aliases it.
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/vst2/vstplugin.def)
        target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
    else()
        target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
    endif()
    suite_add_resources(${target} ${P_RESOURCES})
    set_property(GLOBAL APPEND PROPERTY SUITE_PLUGINS ${target})
endfunction()
