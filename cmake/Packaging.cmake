# What `cmake --install` puts where, and the packages `--target package` makes.
# Windows: Quorvel-<version>-win32.zip with quorvel.exe, the README, the release notes and the
#   licence at its top, and the installer quorvel-<version>-win32-setup.exe (`cmake --build
#   --preset windows --target package`).
# Linux: the usual layout (bin/quorvel, the desktop entry, icons, the README, the release notes
#   and the copyright file with the licence under share/doc/quorvel, and the math package from
#   cmake/MathPackage.cmake with its README and an example under
#   share/doc/libquorvel-math-dev), packaged as
#   quorvel_<version>_<arch>.deb (the program), libquorvel-math-dev_<version>_<arch>.deb (the math
#   library) and Quorvel-<version>-Linux.tar.gz (both) (`cmake --build --preset release --target
#   package`).
# Source: quorvel-<version>.tar.xz, exactly the files git tracks (`--target package_source`;
#   see CPackProjectConfig.cmake).
if(NOT TARGET quorvel)
    return()
endif()

# cpack reads CPackProjectConfig.cmake before each package: it sets what differs between them.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
set(CPACK_QUORVEL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_QUORVEL_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION})

set(CPACK_PACKAGE_NAME Quorvel)
set(CPACK_PACKAGE_VENDOR "${QUORVEL_PUBLISHER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUORVEL_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The program ships without the debugging sections that the static runtime libraries bring.
set(CPACK_STRIP_FILES ON)
# Archive entries sit in one folder named like the archive.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

if(WIN32)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
    install(TARGETS quorvel RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md
                  ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32")
    # The installer needs NSIS's compiler; without it the package target makes the ZIP alone.
    find_program(QUORVEL_MAKENSIS makensis)
    if(QUORVEL_MAKENSIS)
        list(APPEND CPACK_GENERATOR NSIS)
    else()
        message(STATUS "makensis not found (Debian's nsis): the package target makes no installer")
    endif()

    # The installer (makensis, Debian's nsis): C:\Program Files\Quorvel (the 32-bit folder on
    # 64-bit Windows), a Start-menu folder "Quorvel" with the program and the uninstaller, and
    # the uninstaller in Apps & features under the publisher's name, with the README, the release
    # notes and the licence beside the program. It asks for elevation, as installers into
    # Program Files do; /S installs silently, /D=<folder> elsewhere.
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvel)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvel)
    set(CPACK_NSIS_PACKAGE_NAME Quorvel)
    set(CPACK_NSIS_DISPLAY_NAME Quorvel)
    set(CPACK_PACKAGE_EXECUTABLES quorvel Quorvel)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_INSTALLED_ICON_NAME quorvel.exe)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/dist/windows/quorvel.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/dist/windows/quorvel.ico)
    # The installer's own steps (dist/windows/installer.nsh): an installed copy of this or an
    # older version is uninstalled first, a newer one kept unless the user says otherwise, both
    # versions named; the uninstall entry gets its size, folder and quiet uninstall command.
    # (NSIS takes single quotes too, which CPack passes through as they are.)
    set(CPACK_NSIS_DEFINES "!include '${PROJECT_SOURCE_DIR}/dist/windows/installer.nsh'")
    set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "Call QuorvelReplaceInstalled")
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "Call QuorvelWriteUninstallEntry")
    set(CPACK_NSIS_URL_INFO_ABOUT "${QUORVEL_HOMEPAGE}")
    # The finish page offers to start the program.
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN quorvel.exe)
    # The installer records its folder under Software\<publisher>\Quorvel (vendor, then key);
    # CPack's uninstaller removes that key but leaves the vendor's key behind, empty. (Four
    # backslashes make one in the installer's script.)
    string(CONCAT CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
           "DeleteRegKey SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}\\\\Quorvel'\n"
           "  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'")
    include(CPack)
    return()
endif()

set(dist ${PROJECT_SOURCE_DIR}/dist/linux)
set(debian ${PROJECT_SOURCE_DIR}/dist/debian)
set(generated ${PROJECT_BINARY_DIR}/dist)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/quorvel)
set(math_docdir ${CMAKE_INSTALL_DATADIR}/doc/libquorvel-math-dev)
# Software centres know the program by this ID (reverse domain name). The project has no
# domain of its own: "invalid" is reserved never to be anyone's.
set(QUORVEL_APPSTREAM_ID invalid.quorvel.quorvel)

# The manual page and the Debian changelog are installed compressed, as Debian has them:
# gzip -n leaves the name and time out, so that the same sources give the same packages.
find_program(QUORVEL_GZIP gzip REQUIRED)
set(compressed "")
foreach(pair ${dist}/quorvel.1:quorvel.1 ${debian}/changelog:changelog)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 source)
    list(GET pair 1 name)
    add_custom_command(OUTPUT ${generated}/${name}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${generated}/${name}
                       COMMAND ${QUORVEL_GZIP} -9nf ${generated}/${name}
                       DEPENDS ${source} VERBATIM)
    list(APPEND compressed ${generated}/${name}.gz)
endforeach()
add_custom_target(quorvel_compressed_docs ALL DEPENDS ${compressed})
include(${PROJECT_SOURCE_DIR}/cmake/ReleaseNotes.cmake)
set(QUORVEL_SCREENSHOT_URL "${QUORVEL_HOMEPAGE}docs/screenshot.png")
configure_file(${dist}/quorvel.metainfo.xml.in
               ${generated}/${QUORVEL_APPSTREAM_ID}.metainfo.xml @ONLY)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${generated}/quorvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT program)
install(FILES ${dist}/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT program)
install(FILES ${generated}/${QUORVEL_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
install(DIRECTORY ${dist}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT program)
# The licence is in the copyright file below, as Debian has it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md DESTINATION ${docdir}
        COMPONENT program)
# The README shows the screenshot from here.
install(FILES ${PROJECT_SOURCE_DIR}/docs/screenshot.png DESTINATION ${docdir}/docs
        COMPONENT program)
# The math library's documentation and an example of its use.
install(FILES ${PROJECT_SOURCE_DIR}/math/README.md DESTINATION ${math_docdir} COMPONENT math)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/math-example/ DESTINATION ${math_docdir}/examples
        COMPONENT math)
# Each package's copyright (machine-readable) and changelog, in its own documentation folder.
# The packages are native ones (see cmake/ReleaseVersion.cmake), whose Debian changelog is
# changelog.gz.
foreach(component_dir program:${docdir} math:${math_docdir})
    string(REPLACE ":" ";" component_dir ${component_dir})
    list(GET component_dir 0 component)
    list(GET component_dir 1 dir)
    install(FILES ${debian}/copyright ${generated}/changelog.gz DESTINATION ${dir}
            COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB TGZ)
# No compiler version strings (.comment) in the packages' files.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackRemoveComments.cmake)
# Whoever builds and distributes the packages is their maintainer, and says so at configure
# time. The default names no one: the address lies under "invalid", which no mail reaches.
set(QUORVEL_PACKAGE_MAINTAINER "Unofficial Quorvel build <maintainer-unset@quorvel.invalid>"
    CACHE STRING "The Debian packages' maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")

# One Debian package per component, named and filed as Debian names and files its own.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
# Depends lists the packages of the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quorvel)
# SDL opens EGL and OpenGL at run time, which dpkg-shlibdeps cannot see: libegl1 (with Mesa's
# EGL), libgl1 (with Mesa's GLX) and the Mesa drivers that EGL loads too (libgl1-mesa-dri: Mesa's
# EGL does not depend on them, only its GLX does).
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libegl1, libgl1, libgl1-mesa-dri")
# On a Wayland compositor without server-side decorations (GNOME, weston), SDL draws the
# window's frame through libdecor, whose frames come from a plugin that SDL's dependency only
# recommends.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION graphics)
# Each Debian package brings its own summary (the first line) and description. CPack would put
# the common summary in front of both unless it is CPack's own default, so it is set to that.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "window with one coloured triangle, drawn with Direct3D 8 calls
Quorvel opens one window and draws a triangle with a red, a green and a blue
corner on black through Direct3D 8's fixed-function pipeline, until Escape or
the close box ends it. On Linux its Direct3D 8 calls are served by a small
stand-in on SDL2 and OpenGL.")
set(CPACK_DEBIAN_MATH_PACKAGE_NAME libquorvel-math-dev)
set(CPACK_DEBIAN_MATH_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_MATH_DESCRIPTION "3D math library of Quorvel: matrices and vectors (static)
Matrix builders (translation, rotations, products, left- and right-handed
perspective) and vector operations with look-at views in Direct3D's
row-vector convention, with a CMake package (find_package(Quorvel), target
Quorvel::math) and a pkg-config file (quorvel-math).")

set(CPACK_COMPONENTS_ALL program math)
set(CPACK_COMPONENT_PROGRAM_DISPLAY_NAME "Quorvel")
set(CPACK_COMPONENT_MATH_DISPLAY_NAME "Quorvel math library")
include(CPack)
