# Checks a plug-in DLL with objdump: it exports exactly VSTPluginMain and main, and
# imports only DLLs that every Windows system has (libstdc++, libgcc and winpthread
# must be linked in, never needed beside the plug-in).
#   cmake -DDLL=<file.dll> -DOBJDUMP=<objdump> -P check_plugin_dll.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DLL OR NOT OBJDUMP)
    message(FATAL_ERROR "usage: cmake -DDLL=<file.dll> -DOBJDUMP=<objdump> -P check_plugin_dll.cmake")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${DLL}: ${err}")
endif()

# Exported names: the lines "[   0] name" after "[Ordinal/Name Pointer] Table".
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${DLL} has no export name table")
endif()
string(SUBSTRING "${dump}" ${at} -1 tail)
string(REGEX MATCHALL "\n[ \t]*\\[[ 0-9]+\\] [^\n]+" lines "${tail}")
set(exports "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n[ \t]*\\[[ 0-9]+\\] " "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND exports "${name}")
endforeach()
list(SORT exports)
if(NOT exports STREQUAL "VSTPluginMain;main")
    message(FATAL_ERROR "${DLL} exports [${exports}], expected exactly [VSTPluginMain;main]")
endif()

# Imported DLLs.
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(allowed kernel32 user32 gdi32 gdiplus advapi32 shell32 shlwapi comdlg32 comctl32 ole32 oleaut32
            wininet ws2_32 winmm msimg32 uxtheme msvcrt ucrtbase)
set(imports "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" lower)
    string(REGEX REPLACE "\\.dll$" "" stem "${lower}")
    list(APPEND imports "${name}")
    if(NOT stem IN_LIST allowed AND NOT stem MATCHES "^api-ms-win-")
        message(FATAL_ERROR "${DLL} imports ${name}, which is not a system DLL")
    endif()
endforeach()
message(STATUS "${DLL}: exports [${exports}], imports [${imports}]")
