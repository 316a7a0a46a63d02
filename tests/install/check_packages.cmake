# Makes the Linux packages with CPack, as `--target package` does, and checks them: the
# program's .deb (version, section, the maintainer the build was configured with, description,
# Depends naming the SDL2, EGL and OpenGL runtimes, its files), the math library's .deb and the
# .tar.gz with both, whose pkg-config file leaves the prefix to its user.
# Usage: cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DOUT=<dir> -DVERSION=<x.y.z>
#              -DLIBDIR=<lib> -P check_packages.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${OUT} OUTPUT_VARIABLE out
                ERROR_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${out}")
endif()

find_program(DPKG_DEB dpkg-deb REQUIRED)
set(problems "")
function(check_listing label listing)
    foreach(entry ${ARGN})
        string(FIND "${listing}" " ${entry}\n" at)
        if(at EQUAL -1)
            string(APPEND problems "  ${label} lacks ${entry}\n")
        endif()
    endforeach()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()

file(GLOB program_deb ${OUT}/quorvel_${VERSION}_*.deb)
file(GLOB math_deb ${OUT}/libquorvel-math-dev_${VERSION}_*.deb)
file(GLOB archive ${OUT}/Quorvel-${VERSION}-*.tar.gz)
foreach(var program_deb math_deb archive)
    if(NOT ${var})
        string(APPEND problems "  no ${var} in ${OUT}\n")
    endif()
endforeach()

if(program_deb)
    execute_process(COMMAND ${DPKG_DEB} --field ${program_deb} Package Version Section
                            Maintainer Depends Description
                    OUTPUT_VARIABLE fields)
    foreach(expected
            "Package: quorvel\n" "Version: ${VERSION}\n" "Section: graphics\n"
            "Depends:[^\n]* libsdl2-2.0-0 " "Depends:[^\n]* libegl1[,\n]"
            "Depends:[^\n]* libgl1[,\n]" "Description: [^\n]+\n [^\n]+")
        if(NOT fields MATCHES "${expected}")
            string(APPEND problems "  the program's package control has no match for "
                                   "'${expected}':\n${fields}")
        endif()
    endforeach()
    file(STRINGS ${CONFIG} configured REGEX "^set\\(CPACK_DEBIAN_PACKAGE_MAINTAINER ")
    string(REGEX REPLACE "^set\\(CPACK_DEBIAN_PACKAGE_MAINTAINER \"(.*)\"\\)$" "\\1" configured
                         "${configured}")
    string(REGEX MATCH "Maintainer: [^\n]*" maintainer "${fields}")
    if(NOT configured OR NOT maintainer STREQUAL "Maintainer: ${configured}")
        string(APPEND problems "  the maintainer is not the configured '${configured}': "
                               "${maintainer}\n")
    endif()
    execute_process(COMMAND ${DPKG_DEB} --contents ${program_deb} OUTPUT_VARIABLE listing)
    check_listing(${program_deb} "${listing}" ./usr/bin/quorvel
                  ./usr/share/man/man1/quorvel.1.gz
                  ./usr/share/applications/quorvel.desktop
                  ./usr/share/icons/hicolor/48x48/apps/quorvel.png
                  ./usr/share/doc/quorvel/copyright ./usr/share/doc/quorvel/changelog.gz)
    if(NOT listing MATCHES " \\./usr/share/metainfo/[^/\n]+\\.metainfo\\.xml\n")
        string(APPEND problems "  the program's package has no AppStream metainfo\n")
    endif()
    if(listing MATCHES "/include/")
        string(APPEND problems "  the program's package carries headers\n")
    endif()
endif()
if(math_deb)
    execute_process(COMMAND ${DPKG_DEB} --field ${math_deb} Section OUTPUT_VARIABLE section)
    if(NOT section MATCHES "^libdevel")
        string(APPEND problems "  the math package's section is ${section}\n")
    endif()
    execute_process(COMMAND ${DPKG_DEB} --contents ${math_deb} OUTPUT_VARIABLE listing)
    check_listing(${math_deb} "${listing}" ./usr/include/quorvel/math/matrix.h
                  ./usr/include/quorvel/math/vector.h ./usr/${LIBDIR}/libquorvel_math.a
                  ./usr/${LIBDIR}/cmake/Quorvel/QuorvelConfig.cmake
                  ./usr/${LIBDIR}/pkgconfig/quorvel-math.pc
                  ./usr/share/doc/libquorvel-math-dev/copyright
                  ./usr/share/doc/libquorvel-math-dev/changelog.gz)
    if(listing MATCHES "/bin/")
        string(APPEND problems "  the math package carries the program\n")
    endif()
endif()
if(archive)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tzf ${archive} OUTPUT_VARIABLE listing)
    get_filename_component(top ${archive} NAME)
    string(REGEX REPLACE "\\.tar\\.gz$" "" top ${top})
    string(PREPEND listing " ")
    string(REPLACE "\n" "\n " listing "${listing}")
    check_listing(${archive} "${listing}" ${top}/bin/quorvel
                  ${top}/share/applications/quorvel.desktop
                  ${top}/include/quorvel/math/vector.h ${top}/${LIBDIR}/libquorvel_math.a)
    # The tarball unpacks anywhere: its pkg-config file leaves the prefix to the user
    # (--define-variable=prefix=<folder>) and names no folder of the build.
    set(unpacked ${OUT}/unpacked)
    file(MAKE_DIRECTORY ${unpacked})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${archive} WORKING_DIRECTORY ${unpacked})
    set(pc ${unpacked}/${top}/${LIBDIR}/pkgconfig/quorvel-math.pc)
    if(EXISTS ${pc})
        file(READ ${pc} text)
        if(NOT text MATCHES "^prefix=\n" OR NOT text MATCHES "\nincludedir=\\\${prefix}/include\n")
            string(APPEND problems "  the tarball's quorvel-math.pc does not leave the prefix to "
                                   "its user:\n${text}")
        endif()
    else()
        string(APPEND problems "  the tarball has no ${LIBDIR}/pkgconfig/quorvel-math.pc\n")
    endif()
endif()

if(problems)
    message(FATAL_ERROR "${problems}")
endif()
message(STATUS "Packages: ${program_deb} ${math_deb} ${archive}")
