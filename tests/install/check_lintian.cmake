# Runs Debian's package checker on every .deb in a folder: any error or warning fails, and so do
# the informational tags of what the packaging promises: no compiler version strings
# (.comment) and no debugging sections left in what is packaged, and, for a hardened build
# (HARDENED=ON, the release preset), none of the hardening tags. Other informational tags are
# shown and pass.
# Usage: cmake -DLINTIAN=<lintian> -DDIR=<folder with the .deb files> [-DHARDENED=ON]
#              -P check_lintian.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT LINTIAN)
    message(FATAL_ERROR "lintian not found (Debian's lintian; bash scripts/deps.sh test)")
endif()
file(GLOB debs ${DIR}/*.deb)
if(NOT debs)
    message(FATAL_ERROR "no .deb in ${DIR}")
endif()
# --allow-root: the test run is often root (CI, containers); lintian only reads the packages.
execute_process(COMMAND ${LINTIAN} --allow-root --display-info --fail-on error,warning
                        ${debs}
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian reports errors or warnings (exit ${result}):\n${out}")
endif()
set(refused binary-has-unneeded-section unstripped-binary-or-object unstripped-static-library)
if(HARDENED)
    list(APPEND refused hardening-no-)
endif()
foreach(tag ${refused})
    string(FIND "${out}" ": ${tag}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "lintian reports ${tag}:\n${out}")
    endif()
endforeach()
message(STATUS "lintian: no errors or warnings on ${debs}\n${out}")
