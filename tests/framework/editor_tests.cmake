# The editor's tests (included from this folder's CMakeLists.txt): in-process with
# the editor test effect in every tree that builds effects, the rendered editor
# against committed references and the vsthost editor command on Linux, and the
# Windows DLL in a real window under wine.
if(NOT TARGET effect_edtest)
    return()
endif()
suite_shared_bitmap_resources(editor_test_bitmaps)
suite_add_test(editor_tests
    SOURCES editor_layout_test.cpp editor_controls_test.cpp editor_render_test.cpp
    LIBS effect_edtest suite_test_os
    LABELS framework
    RESOURCES ${editor_test_bitmaps} DATA Background ${CMAKE_SOURCE_DIR}/tests/plugins/editor/background.png)
target_include_directories(editor_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/editor)
target_compile_definitions(editor_tests PRIVATE EDITOR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                EDITOR_TEST_OUT="${CMAKE_CURRENT_BINARY_DIR}/editor_out")
suite_test_outputs(${CMAKE_CURRENT_BINARY_DIR}/editor_out)
if(NOT WIN32)
    # The committed art is what the generators draw from the code and the tables now.
    add_test(NAME bitmapgen_shared_is_current
             COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:bitmapgen> -DDRAWN=${CMAKE_CURRENT_BINARY_DIR}/shared
                     -DCOMMITTED=${CMAKE_SOURCE_DIR}/effects/framework/img
                     -P ${CMAKE_SOURCE_DIR}/tools/bitmapgen/check_shared.cmake)
    set_tests_properties(bitmapgen_shared_is_current PROPERTIES LABELS art)
    suite_test_outputs(${CMAKE_CURRENT_BINARY_DIR}/shared)
    include(${CMAKE_SOURCE_DIR}/tools/bitmapgen/BackgroundGenerator.cmake)
    suite_add_background_checks()

    target_compile_definitions(editor_tests PRIVATE VSTHOST_PATH="$<TARGET_FILE:vsthost>"
                                                    EDTEST_PLUGIN="$<TARGET_FILE:EdTest_64>")
    add_dependencies(editor_tests vsthost EdTest_64)
else()
    suite_add_test(editor_window_tests SOURCES editor_window_test.cpp LIBS suite_os suite_vst2_abi LABELS framework)
    target_compile_definitions(editor_window_tests PRIVATE EDTEST_PLUGIN="$<TARGET_FILE:EdTest_64>")
    add_dependencies(editor_window_tests EdTest_64)
endif()
