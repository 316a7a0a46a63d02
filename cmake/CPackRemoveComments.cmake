# Run by cpack on the staged files of each Linux package (CPACK_PRE_BUILD_SCRIPTS): removes the
# .comment sections, the compilers' version strings, that the program and the static library
# carry (the C++ start files bring one even where the project's own objects have none), and the
# static library's debugging sections, as Debian's packages have them. CPack's stripping leaves
# both.
file(GLOB_RECURSE quorvel_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(quorvel_file ${quorvel_files})
    if(IS_SYMLINK "${quorvel_file}")
        continue()
    endif()
    file(READ "${quorvel_file}" quorvel_magic LIMIT 8 HEX)
    # ELF files start 7f 'E' 'L' 'F'; archives "!<arch>\n".
    set(quorvel_options "")
    if(quorvel_magic STREQUAL "213c617263683e0a")
        set(quorvel_options --strip-debug --enable-deterministic-archives)
    endif()
    if(quorvel_magic MATCHES "^7f454c46" OR quorvel_options)
        execute_process(COMMAND "${CPACK_OBJCOPY_EXECUTABLE}" --remove-section=.comment
                                ${quorvel_options} "${quorvel_file}"
                        RESULT_VARIABLE quorvel_result)
        if(NOT quorvel_result EQUAL 0)
            message(FATAL_ERROR "objcopy could not remove .comment from ${quorvel_file}")
        endif()
    endif()
endforeach()
