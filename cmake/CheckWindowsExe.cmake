# Checks that a Windows executable is what the project ships: PE32 for i386, the GUI subsystem
# (no console window), and imports from system DLLs only, so that it runs on a Windows machine
# with nothing else installed.
# Usage: cmake -DEXE=<file.exe> -DOBJDUMP=<objdump> -P CheckWindowsExe.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var EXE OBJDUMP)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} not given")
    endif()
endforeach()

set(allowed d3d8.dll kernel32.dll user32.dll ole32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()

set(problems "")
if(NOT headers MATCHES "file format pei-i386")
    string(APPEND problems "  not a PE32 image for i386\n")
endif()
if(NOT headers MATCHES "Magic[ \t]+010b")
    string(APPEND problems "  optional header is not PE32\n")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000002")
    string(APPEND problems "  subsystem is not the Windows GUI\n")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
    string(APPEND problems "  no imports found\n")
endif()
set(names "")
foreach(line ${imports})
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    list(APPEND names ${dll})
    if(NOT dll IN_LIST allowed)
        string(APPEND problems "  imports ${dll}, which is not a system DLL\n")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "${EXE}:\n${problems}")
endif()
list(JOIN names ", " names)
message(STATUS "${EXE}: PE32 i386, Windows GUI, imports ${names}")
