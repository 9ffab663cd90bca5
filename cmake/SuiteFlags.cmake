# Compiler settings shared by every target. Floating point must give the same
# samples on every build: no contraction into FMA, no fast-math, SSE2 maths on x86.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-ffp-contract=off -fno-fast-math -fno-finite-math-only -Wall -Wextra
                    -Wno-unused-parameter)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "i[3-6]86")
    # x87 keeps 80-bit intermediates; SSE2 rounds every operation like the x64 builds.
    add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
endif()

if(WIN32)
    # mingw's own printf family formats like glibc (correct rounding of halves).
    add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE
                            _WIN32_WINNT=0x0601)
    # Nothing beside the DLL: libstdc++, libgcc and winpthread are linked in.
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(SUITE_SANITIZE STREQUAL "thread")
    # Races between the audio thread and the threads that call the plug-ins from a host or
    # an editor; -g gives the reports their lines.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=thread)
elseif(SUITE_SANITIZE)
    # float-cast-overflow is not part of "undefined" in GCC, yet out-of-range float-to-int
    # conversions give different results on the x86 and x64 builds.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(SUITE_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage for libFuzzer in every library the fuzz targets reach; the targets
    # themselves link the fuzzer's main (tools/fuzz).
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
