# Installs a build tree into a fresh prefix and checks the layout a Linux user and another
# project expect: the program and its manual page, its desktop entry and AppStream metainfo
# (valid, naming the installed program, icon and entry), the icons, README, release notes,
# copyright file with the licence and changelog, and the math package with its README and an
# example, with nothing in it that points back into the source or build tree or carries the
# project's own warning flags. The manual page must name every
# environment switch the stand-in reads and every error text the device shows; the copyright
# file must carry the licence of LICENSE.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<dir> -DSOURCE_DIR=<source> -DLIBDIR=<lib>
#              [-DDESKTOP_FILE_VALIDATE=<program>] [-DAPPSTREAMCLI=<program>]
#              -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed")
endif()

set(problems "")
set(expected
    bin/quorvel
    share/man/man1/quorvel.1.gz
    share/applications/quorvel.desktop
    share/doc/quorvel/README.md
    share/doc/quorvel/NEWS.md
    share/doc/quorvel/copyright
    share/doc/quorvel/changelog.gz
    share/doc/libquorvel-math-dev/copyright
    share/doc/libquorvel-math-dev/changelog.gz
    share/doc/libquorvel-math-dev/README.md
    share/doc/libquorvel-math-dev/examples/CMakeLists.txt
    share/doc/libquorvel-math-dev/examples/example.cpp
    include/quorvel/math/matrix.h
    include/quorvel/math/vector.h
    ${LIBDIR}/libquorvel_math.a
    ${LIBDIR}/cmake/Quorvel/QuorvelConfig.cmake
    ${LIBDIR}/cmake/Quorvel/QuorvelConfigVersion.cmake
    ${LIBDIR}/pkgconfig/quorvel-math.pc)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/quorvel.png)
endforeach()
foreach(file ${expected})
    if(NOT EXISTS ${PREFIX}/${file})
        string(APPEND problems "  ${file} is missing\n")
    endif()
endforeach()
if(EXISTS ${PREFIX}/quorvel OR EXISTS ${PREFIX}/README.md)
    string(APPEND problems "  files at the top of the prefix\n")
endif()
# The licence is the copyright file's, as Debian has it: no second copy beside it.
file(GLOB licences ${PREFIX}/share/doc/*/LICENSE*)
if(licences)
    string(APPEND problems "  a licence file beside the copyright file: ${licences}\n")
endif()

# The desktop entry: valid, and what it starts and shows is what was installed.
set(desktop ${PREFIX}/share/applications/quorvel.desktop)
if(EXISTS ${desktop})
    if(NOT DESKTOP_FILE_VALIDATE)
        string(APPEND problems "  desktop-file-validate not found (Debian's desktop-file-utils)\n")
    else()
        execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop} OUTPUT_VARIABLE out
                        ERROR_VARIABLE out RESULT_VARIABLE result)
        if(NOT result EQUAL 0 OR out MATCHES "error")
            string(APPEND problems "  the desktop entry is not valid:\n${out}")
        endif()
    endif()
    file(STRINGS ${desktop} exec REGEX "^Exec=")
    file(STRINGS ${desktop} icon REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
    string(REGEX REPLACE "^Icon=" "" icon "${icon}")
    if(NOT exec OR NOT EXISTS ${PREFIX}/bin/${exec})
        string(APPEND problems "  the desktop entry starts '${exec}', which is not in bin/\n")
    endif()
    if(NOT icon OR NOT EXISTS ${PREFIX}/share/icons/hicolor/48x48/apps/${icon}.png)
        string(APPEND problems "  the desktop entry's icon '${icon}' is not installed\n")
    endif()
endif()

# The AppStream metainfo: valid, and what it launches is the installed desktop entry
# (validate-tree checks the whole installed tree, the entry included).
file(GLOB metainfo RELATIVE ${PREFIX}/share/metainfo ${PREFIX}/share/metainfo/*.metainfo.xml)
if(NOT metainfo)
    string(APPEND problems "  no AppStream metainfo in share/metainfo\n")
elseif(NOT APPSTREAMCLI)
    string(APPEND problems "  appstreamcli not found (Debian's appstream)\n")
else()
    execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --explain ${PREFIX}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        string(APPEND problems "  appstreamcli validate-tree fails:\n${out}")
    endif()
endif()

# The manual page documents what a user can meet: the stand-in's switches and the error texts.
file(READ ${SOURCE_DIR}/dist/linux/quorvel.1 manpage)
file(GLOB_RECURSE platform_sources ${SOURCE_DIR}/platform/src/*.cpp)
set(switches "")
foreach(source ${platform_sources})
    file(STRINGS ${source} lines REGEX "getenv\\(\"QUORVEL_[A-Z_]+\"\\)")
    string(REGEX MATCHALL "QUORVEL_[A-Z_]+" found "${lines}")
    list(APPEND switches ${found})
endforeach()
file(STRINGS ${SOURCE_DIR}/device/device_text.h texts REGEX "Text\\[\\] = \"")
list(TRANSFORM texts REPLACE ".*Text\\[\\] = \"([^\"]*)\";.*" "\\1")
list(REMOVE_DUPLICATES switches)
if(NOT switches OR NOT texts)
    string(APPEND problems "  found no switches or error texts in the sources to look for\n")
endif()
foreach(text ${switches} ${texts})
    string(FIND "${manpage}" "${text}" at)
    if(at EQUAL -1)
        string(APPEND problems "  the manual page does not mention ${text}\n")
    endif()
endforeach()

# The copyright file's licence is LICENSE's, word for word.
file(READ ${SOURCE_DIR}/LICENSE licence)
file(READ ${PREFIX}/share/doc/quorvel/copyright copyright)
foreach(var licence copyright)
    string(FIND "${${var}}" "Permission is hereby granted" at)
    string(SUBSTRING "${${var}}" ${at} -1 ${var})
    string(REGEX REPLACE "\n \\.\n" "\n" ${var} "${${var}}")
    string(REGEX REPLACE "[ \t\n]+" " " ${var} "${${var}}")
    string(STRIP "${${var}}" ${var})
endforeach()
if(NOT copyright STREQUAL licence)
    string(APPEND problems "  the copyright file's licence text differs from LICENSE\n")
endif()

# The package files: free of the project's private build settings; the CMake package finds its
# prefix from its own place, and the pkg-config file names the prefix it was installed under.
set(pc_file ${PREFIX}/${LIBDIR}/pkgconfig/quorvel-math.pc)
file(GLOB package_files ${PREFIX}/${LIBDIR}/cmake/Quorvel/*.cmake ${pc_file})
get_filename_component(build_real ${BUILD_DIR} REALPATH)
foreach(file ${package_files})
    file(READ ${file} text)
    if(file STREQUAL pc_file)
        # (The test's prefix lies in the build tree.)
        string(REPLACE "${PREFIX}" "" text "${text}")
    endif()
    foreach(bad ${SOURCE_DIR} ${build_real} ${PREFIX} quorvel_warnings -Werror)
        string(FIND "${text}" "${bad}" at)
        if(NOT at EQUAL -1)
            string(APPEND problems "  ${file} mentions ${bad}\n")
        endif()
    endforeach()
endforeach()
if(EXISTS ${pc_file})
    file(READ ${pc_file} pc)
    if(NOT pc MATCHES "^prefix=${PREFIX}\n" OR pc MATCHES "\\.\\.")
        string(APPEND problems "  ${pc_file} does not name the prefix plainly:\n${pc}")
    endif()
endif()

if(problems)
    message(FATAL_ERROR "After installing into ${PREFIX}:\n${problems}")
endif()
message(STATUS "Installed into ${PREFIX}: program, manual page, desktop entry, metainfo, "
               "icons, docs, math package")
