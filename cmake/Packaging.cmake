# What `cmake --install` puts where, and the packages `--target package` makes.
# Windows: Quorvel-<version>-win32.zip with quorvel.exe and the README at its top
#   (`cmake --build --preset windows --target package`).
# Linux: the usual layout (bin/quorvel, the desktop entry, icons, README and licence under
#   share/doc/quorvel, and the math package from cmake/MathPackage.cmake), packaged as
#   quorvel_<version>_<arch>.deb (the program), libquorvel-math-dev_<version>_<arch>.deb (the math
#   library) and Quorvel-<version>-Linux.tar.gz (both) (`cmake --build --preset release --target
#   package`).
if(NOT TARGET quorvel)
    return()
endif()

set(CPACK_PACKAGE_NAME Quorvel)
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The program ships without the debugging sections that the static runtime libraries bring.
set(CPACK_STRIP_FILES ON)
# Archive entries sit in one folder named like the archive.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

if(WIN32)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
    install(TARGETS quorvel RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32")
    include(CPack)
    return()
endif()

set(dist ${PROJECT_SOURCE_DIR}/dist/linux)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/quorvel)
install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${dist}/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT program)
install(DIRECTORY ${dist}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docdir}
        COMPONENT program)
# The README shows the screenshot from here.
install(FILES ${PROJECT_SOURCE_DIR}/docs/screenshot.png DESTINATION ${docdir}/docs
        COMPONENT program)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_CONTACT "The Quorvel developers <quorvel@example.org>")

# One Debian package per component, named and filed as Debian names and files its own.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Depends lists the packages of the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quorvel)
# SDL loads OpenGL at run time, so dpkg-shlibdeps cannot see it: libgl1 brings the driver.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS libgl1)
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
