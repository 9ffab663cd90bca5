# The synthesizer deliverables through the command-line host: end to end on Linux, the
# Windows x64 DLL against its Linux twin under wine, and the x86 DLL's exports.
if(TARGET Halvorik64 AND NOT WIN32)
    suite_add_test(synth_vsthost_test SOURCES synth_vsthost_test.cpp LIBS vsthost_core LABELS synth)
    target_compile_definitions(synth_vsthost_test PRIVATE VSTHOST_PATH="$<TARGET_FILE:vsthost>"
                               VSTHOST_RUNS_DIR="${CMAKE_CURRENT_BINARY_DIR}/synth_runs"
                               HALVORIK_PATH="$<TARGET_FILE:Halvorik64>")
    add_dependencies(synth_vsthost_test vsthost Halvorik64)
endif()

if(WIN32)
    set(synth_phrase ${CMAKE_CURRENT_SOURCE_DIR}/data/synth_phrase.txt)
    if(TARGET Halvorik64)
        # Odd blocks, eight voices, a busy patch: the same bytes as the Linux build.
        suite_compare_with_linux(Halvorik64 NAME phrase EVENTS ${synth_phrase}
                                 ARGS --block 1,37,513 --tail 0.5s --param Voices=0.5 --param "FM Amt=0.3"
                                      --param "Flt Reso=0.5" --param "Flt Env=0.7" --param Drive=0.4
                                      --param "EQ 400=0.8" --param "Pulse 16=1" --param "Multi 8=1"
                                      --param NoiseMix=0.05)
        # Double precision at 48 kHz in Host repeat mode at a scripted tempo.
        suite_compare_with_linux(Halvorik64 NAME repeat_double EVENTS ${synth_phrase}
                                 ARGS --double --output-format f64 --rate 48000 --tempo 133 --tail 0.5s
                                      --param Repeat=1 --param SyncRate=0.7 --param Voices=1)
        suite_check_dll_exports(Halvorik64)
    endif()
    if(TARGET Halvorik)
        suite_check_dll_exports(Halvorik)
    endif()
endif()
