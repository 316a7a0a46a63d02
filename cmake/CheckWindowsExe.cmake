# Checks that a Windows executable is what the project ships: PE32 for i386, the GUI subsystem
# (no console window), address-space randomisation (with the relocations it needs) and data
# execution prevention, imports from system DLLs only, so that it runs on a Windows machine with
# nothing else installed, and its resources: the icon Explorer shows, the version information of
# its properties page with the publisher's name, and the manifest that selects the current
# control style, requires no elevation, declares the program not DPI-aware and declares the
# Windows versions it supports.
# Usage: cmake -DEXE=<file.exe> -DOBJDUMP=<objdump> -DWINDRES=<windres> -DVERSION=<x.y.z>
#              -DPUBLISHER=<name> -P CheckWindowsExe.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var EXE OBJDUMP WINDRES VERSION PUBLISHER)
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

# DllCharacteristics lists its flags by name, one a line.
foreach(flag DYNAMIC_BASE NX_COMPAT)
    if(NOT headers MATCHES "DllCharacteristics[ \t]+[0-9a-fA-F]+\n([ \t]+[A-Z_]+\n)*[ \t]+${flag}\n")
        string(APPEND problems "  DllCharacteristics lacks ${flag}\n")
    endif()
endforeach()
if(headers MATCHES "relocations stripped")
    string(APPEND problems "  the relocations are stripped: the image cannot move\n")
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

# The resources, listed as resource-compiler source.
execute_process(COMMAND ${WINDRES} -J coff -O rc -i ${EXE} OUTPUT_VARIABLE resources
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${WINDRES} -J coff -O rc -i ${EXE} failed")
endif()

if(NOT resources MATCHES "RT_GROUP_ICON \\*/\nBEGIN\n[ \t]*0, 1, ([0-9]+),")
    string(APPEND problems "  no icon group\n")
elseif(CMAKE_MATCH_1 LESS 1)
    string(APPEND problems "  the icon group has no images\n")
endif()
# Explorer's views use the 16, 32 and 48 pixels images (listed with width and height in octal).
foreach(size 16:020 32:040 48:060)
    string(REPLACE ":" ";" size "${size}")
    list(GET size 0 pixels)
    list(GET size 1 octal)
    string(FIND "${resources}" "\"\\${octal}\\${octal}\\000\\000\", 1, 32," at)
    if(at EQUAL -1)
        string(APPEND problems "  the icon group has no 32-bit ${pixels} x ${pixels} image\n")
    endif()
endforeach()

if(NOT resources MATCHES "VS_VERSION_INFO|Type: version")
    string(APPEND problems "  no version information\n")
endif()
string(REPLACE "." ", " version_commas "${VERSION}")
foreach(expected
        "FILEVERSION ${version_commas}, 0"
        "PRODUCTVERSION ${version_commas}, 0"
        "VALUE \"ProductName\", \"Quorvel\""
        "VALUE \"CompanyName\", \"${PUBLISHER}\""
        "VALUE \"FileVersion\", \"${VERSION}\""
        "VALUE \"ProductVersion\", \"${VERSION}\""
        "VALUE \"FileDescription\", \""
        "VALUE \"LegalCopyright\", \"Copyright")
    string(FIND "${resources}" "${expected}" at)
    if(at EQUAL -1)
        string(APPEND problems "  version information lacks ${expected}\n")
    endif()
endforeach()

# The manifest is listed as quoted lines: join them into its text without quotes.
string(FIND "${resources}" "1 24 /* RT_MANIFEST */" at)
if(at EQUAL -1)
    string(APPEND problems "  no application manifest\n")
else()
    string(SUBSTRING "${resources}" ${at} -1 manifest)
    string(FIND "${manifest}" "\nEND" end)
    string(SUBSTRING "${manifest}" 0 ${end} manifest)
    string(REPLACE "\"" "" manifest "${manifest}")
    string(REPLACE "\\n" " " manifest "${manifest}")
    string(REGEX REPLACE "[ \t]*\n[ \t]*" "" manifest "${manifest}")
    string(REGEX REPLACE "[ \t]+" " " manifest "${manifest}")
    foreach(expected
            # Common Controls 6
            "name=Microsoft.Windows.Common-Controls version=6.0.0.0"
            "level=asInvoker"
            # Not DPI-aware
            "false</dpiAware>"
            "unaware</dpiAwareness>"
            # Windows 7, 8, 8.1, 10 and 11
            "supportedOS Id={35138b9a-5d96-4fbd-8e2d-a2440225f93a}"
            "supportedOS Id={4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"
            "supportedOS Id={1f676c76-80e1-4239-95bb-83d0f6d0da78}"
            "supportedOS Id={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")
        string(FIND "${manifest}" "${expected}" found)
        if(found EQUAL -1)
            string(APPEND problems "  the manifest lacks ${expected}\n")
        endif()
    endforeach()
endif()

if(problems)
    message(FATAL_ERROR "${EXE}:\n${problems}")
endif()
list(JOIN names ", " names)
message(STATUS "${EXE}: PE32 i386, Windows GUI, ASLR and DEP, imports ${names}; icon, "
               "version ${VERSION} of ${PUBLISHER}, manifest")
