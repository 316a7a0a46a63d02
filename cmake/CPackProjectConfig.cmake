# Read by cpack before each package it makes (CPACK_PROJECT_CONFIG_FILE, set in Packaging.cmake).
#
# The source release (`--target package_source`): exactly the files git tracks, as the working
# tree has them, in quorvel-<version>/. cpack packs the folder it is given, so the tracked files
# are put in one first: git archive of a commit of the working tree's tracked changes (`git
# stash create`, which touches neither the tree nor the stash), or of HEAD when there are none.
# Build trees, untracked and ignored files stay out.
if(CPACK_INSTALLED_DIRECTORIES)
    set(source ${CPACK_QUORVEL_SOURCE_DIR})
    find_program(QUORVEL_GIT git)
    if(NOT QUORVEL_GIT OR NOT EXISTS ${source}/.git)
        message(FATAL_ERROR "The source release is made from a git checkout of the sources, and "
                            "${source} is none (or git is not installed)")
    endif()
    execute_process(COMMAND ${QUORVEL_GIT} -C ${source} stash create
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "git stash create failed in ${source}")
    endif()
    if(commit STREQUAL "")
        set(commit HEAD)
    else()
        message(STATUS "The working tree has changes not committed: they are in the archive")
    endif()
    set(stage ${CPACK_QUORVEL_BINARY_DIR}/source-release)
    file(REMOVE_RECURSE ${stage})
    file(MAKE_DIRECTORY ${stage}/tree)
    execute_process(COMMAND ${QUORVEL_GIT} -C ${source} archive --format=tar
                            -o ${stage}/tracked.tar ${commit}
                    RESULT_VARIABLE result)
    if(result EQUAL 0)
        execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${stage}/tracked.tar
                        WORKING_DIRECTORY ${stage}/tree RESULT_VARIABLE result)
    endif()
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Could not take the tracked files of ${source} with git archive")
    endif()
    set(CPACK_INSTALLED_DIRECTORIES "${stage}/tree;/")
    set(CPACK_IGNORE_FILES "")
endif()

# The Linux tarball is installed into its staging folder as into a prefix of /, so that what it
# holds names no folder of the build tree: the math library's pkg-config file then names the
# prefix as "", which `pkg-config --define-variable=prefix=<folder>` sets to where the tarball
# was unpacked.
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_SET_DESTDIR ON)
    set(CPACK_INSTALL_PREFIX /)
endif()

# The Windows installer is quorvel-<version>-win32-setup.exe, beside the ZIP, and has no top
# folder of its own.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "quorvel-${CPACK_PACKAGE_VERSION}-win32-setup")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
