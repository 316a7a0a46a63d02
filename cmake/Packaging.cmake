# The distributable archive: the program and the README. For the Windows build,
# `cmake --build --preset windows --target package` makes Quorvel-<version>-win32.zip.
if(NOT TARGET quorvel)
    return()
endif()

install(TARGETS quorvel RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_PACKAGE_NAME Quorvel)
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32")
else()
    set(CPACK_GENERATOR TGZ)
endif()
# The program ships without the debugging sections that the static runtime libraries bring.
set(CPACK_STRIP_FILES ON)
# Archive entries sit in one folder named like the archive.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
