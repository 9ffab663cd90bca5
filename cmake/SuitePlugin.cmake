# One call declares a plug-in: a shared library named exactly as the product
# (Stripline_64.dll / Stripline_64.so) that exports VSTPluginMain and main.
#
#   suite_add_plugin(<target> OUTPUT_NAME <name> SOURCES <src...> [TEST]
#                    [LIBS <lib...>] [RESOURCES <type> <name> <file> ...])
#
# Deliverables land in <build>/plugins, which holds nothing else: a user may copy that
# folder into a host's plug-in folder. TEST plug-ins, which exist only for the tests,
# land in <build>/tests/plugins. The target property SUITE_PLUGIN_FOLDER holds that
# folder relative to the build tree (for finding a plug-in's twin in another tree); the
# global properties SUITE_PLUGINS and SUITE_TEST_PLUGINS list the two kinds.
function(suite_add_plugin target)
    cmake_parse_arguments(P "TEST" "OUTPUT_NAME" "SOURCES;LIBS;RESOURCES" ${ARGN})
    if(NOT P_OUTPUT_NAME)
        set(P_OUTPUT_NAME ${target})
    endif()
    if(P_TEST)
        set(folder tests/plugins)
        set_property(GLOBAL APPEND PROPERTY SUITE_TEST_PLUGINS ${target})
    else()
        set(folder plugins)
        set_property(GLOBAL APPEND PROPERTY SUITE_PLUGINS ${target})
    endif()
    add_library(${target} SHARED ${P_SOURCES})
    target_link_libraries(${target} PRIVATE ${P_LIBS})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${P_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder}
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder}
        SUITE_PLUGIN_FOLDER ${folder})
    if(WIN32)
        # "main" is the older name hosts look for; the .def file aliases it. The
        # static run-time gives back what it holds when the DLL unloads.
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/vst2/vstplugin.def
                                         ${CMAKE_SOURCE_DIR}/platform/vst2/dll_unload.cpp)
        target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "i[3-6]86")
            # The x86 run-time registers the DLL's unwind tables at every load: through
            # these wrappers that registration leaves nothing behind at unload.
            target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/os/win32/unwind_registration.cpp)
            target_link_options(${target} PRIVATE
                -Wl,--wrap=pthread_once,--wrap=pthread_mutex_init,--wrap=__register_frame_info,--wrap=__deregister_frame_info)
        endif()
    else()
        target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
    endif()
    suite_add_resources(${target} ${P_RESOURCES})
endfunction()

# After every plug-in is declared: a test plug-in that an older build put among the
# deliverables goes, so the deliverables' folder can be copied as it is.
function(suite_remove_stale_test_plugins)
    get_property(tests GLOBAL PROPERTY SUITE_TEST_PLUGINS)
    foreach(target ${tests})
        get_target_property(name ${target} OUTPUT_NAME)
        file(REMOVE ${CMAKE_BINARY_DIR}/plugins/${name}${CMAKE_SHARED_LIBRARY_SUFFIX})
    endforeach()
endfunction()
