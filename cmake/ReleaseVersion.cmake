# The release version has one source: the newest entry of the Debian changelog,
# dist/debian/changelog, whose first line reads "quorvel (X.Y.Z) ...". That is the version of the
# program and its libraries on every platform and of the Debian packages (QUORVEL_VERSION); the
# packages are native ones, made by the project from its own tree, so the version has no Debian
# revision. The entry's date is the release date (QUORVEL_RELEASE_DATE, YYYY-MM-DD, for the
# AppStream metainfo). Included before project().
set(quorvel_changelog ${CMAKE_CURRENT_LIST_DIR}/../dist/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quorvel_changelog})

# (file(STRINGS) gives the line's semicolon escaped.)
file(STRINGS ${quorvel_changelog} quorvel_line LIMIT_COUNT 1)
if(NOT quorvel_line MATCHES "^quorvel \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) [a-z-]+\\\\?; urgency=")
    message(FATAL_ERROR "${quorvel_changelog}: the first line is not "
                        "\"quorvel (X.Y.Z) distribution; urgency=...\": ${quorvel_line}")
endif()
set(QUORVEL_VERSION ${CMAKE_MATCH_1})

# Each entry ends with a trailer line " -- Name <address>  Day, D Mon YYYY HH:MM:SS zone"; the
# first one is the newest entry's.
file(STRINGS ${quorvel_changelog} quorvel_line REGEX "^ -- " LIMIT_COUNT 1)
set(quorvel_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(quorvel_line MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(quorvel_day ${CMAKE_MATCH_1})
    set(quorvel_year ${CMAKE_MATCH_3})
    list(FIND quorvel_months ${CMAKE_MATCH_2} quorvel_month)
endif()
if(NOT DEFINED quorvel_month OR quorvel_month EQUAL -1)
    message(FATAL_ERROR "${quorvel_changelog}: the newest entry has no trailer line with a date "
                        "(\" -- Name <address>  Tue, 22 Dec 2026 07:16:44 +0000\")")
endif()
math(EXPR quorvel_month "${quorvel_month} + 1" OUTPUT_FORMAT DECIMAL)
string(REGEX REPLACE "^0" "" quorvel_day ${quorvel_day})
foreach(part quorvel_month quorvel_day)
    if(${part} LESS 10)
        set(${part} 0${${part}})
    endif()
endforeach()
set(QUORVEL_RELEASE_DATE ${quorvel_year}-${quorvel_month}-${quorvel_day})
