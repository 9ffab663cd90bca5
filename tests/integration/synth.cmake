# The synthesizer deliverables through the command-line host: end to end on Linux, the
# Windows x64 DLL against its Linux twin under wine, the x86 DLL against the x64 one, and
# the DLLs' exports.
if(TARGET Halvorik64 AND NOT WIN32)
    suite_add_test(synth_vsthost_test SOURCES synth_vsthost_test.cpp LIBS vsthost_core LABELS synth)
    target_compile_definitions(synth_vsthost_test PRIVATE VSTHOST_PATH="$<TARGET_FILE:vsthost>"
                               VSTHOST_RUNS_DIR="${CMAKE_CURRENT_BINARY_DIR}/synth_runs"
                               HALVORIK_PATH="$<TARGET_FILE:Halvorik64>")
    add_dependencies(synth_vsthost_test vsthost Halvorik64)
    suite_test_outputs(${CMAKE_CURRENT_BINARY_DIR}/synth_runs)
endif()

if(WIN32)
    set(synth_phrase ${CMAKE_CURRENT_SOURCE_DIR}/data/synth_phrase.txt)
    # Odd blocks, eight voices, a busy patch.
    set(phrase_args --block 1,37,513 --tail 0.5s --param Voices=0.5 --param "FM Amt=0.3" --param "Flt Reso=0.5"
                    --param "Flt Env=0.7" --param Drive=0.4 --param "EQ 400=0.8" --param "Pulse 16=1"
                    --param "Multi 8=1" --param NoiseMix=0.05)
    # Double precision at 48 kHz in Host repeat mode at a scripted tempo.
    set(repeat_double_args --double --output-format f64 --rate 48000 --tempo 133 --tail 0.5s --param Repeat=1
                           --param SyncRate=0.7 --param Voices=1)
    if(TARGET Halvorik64)
        suite_compare_with_linux(Halvorik64 NAME phrase EVENTS ${synth_phrase} ARGS ${phrase_args})
        suite_compare_with_linux(Halvorik64 NAME repeat_double EVENTS ${synth_phrase} ARGS ${repeat_double_args})
        suite_check_dll_exports(Halvorik64)
    endif()
    if(TARGET Halvorik)
        suite_compare_with_x64(Halvorik REFERENCE Halvorik64 NAME phrase EVENTS ${synth_phrase} ARGS ${phrase_args})
        suite_compare_with_x64(Halvorik REFERENCE Halvorik64 NAME repeat_double EVENTS ${synth_phrase}
                               ARGS ${repeat_double_args})
        # A bank away from the factory state: another program, edited parameters.
        suite_compare_with_x64(Halvorik REFERENCE Halvorik64 NAME chunk MODE chunk
                               ARGS --program 9 --param "Flt Frq=0.31" --param "Flt Reso=0.62" --param Voices=0.25)
        suite_compare_with_x64(Halvorik REFERENCE Halvorik64 NAME editor MODE editor ARGS --program 5 --idle 3)
        suite_check_dll_exports(Halvorik)
    endif()
endif()
