# Checks that a program is hardened as distributions build theirs: hardening-check (Debian's
# devscripts) finds it position-independent, with stack protector, fortified C library calls and
# read-only relocations bound at start; and its own code is built for control-flow protection
# (endbr64 landing pads; x86-64). hardening-check's own control-flow line is not asked for: it
# reads the property note of the whole program, which stays unset while Debian 12's C library
# start files (crt1.o, crti.o) carry none, as for every program built there (/usr/bin/ls too).
# Usage: cmake -DPROGRAM=<program> -DHARDENING_CHECK=<hardening-check> -DOBJDUMP=<objdump>
#              [-DCF_PROTECTION=ON] -P check_hardening.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT HARDENING_CHECK)
    message(FATAL_ERROR "hardening-check not found (Debian's devscripts; bash scripts/deps.sh test)")
endif()
execute_process(COMMAND ${HARDENING_CHECK} --nocfprotection ${PROGRAM} OUTPUT_VARIABLE out
                ERROR_VARIABLE out RESULT_VARIABLE result)
message(STATUS "${out}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "hardening-check fails on ${PROGRAM}")
endif()
if(CF_PROTECTION)
    execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${PROGRAM} OUTPUT_VARIABLE code
                    RESULT_VARIABLE result)
    string(REGEX MATCHALL "\tendbr64" pads "${code}")
    list(LENGTH pads count)
    if(NOT result EQUAL 0 OR count EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} has no endbr64 landing pads: not built with -fcf-protection")
    endif()
    message(STATUS "${count} endbr64 landing pads")
endif()
