# Checks that the math library runs on a processor without FMA or AVX: the objects of the SSE2
# kernel and the rest contain no VEX-encoded (AVX) instruction, and the object of the FMA kernel
# defines no symbol but its builders (detail/kernel.h), so that nothing in it, compiled for FMA and
# AVX, can stand in at link time for code that such a processor runs.
# Usage: cmake -DOBJDUMP=<objdump> -DNM=<nm> "-DOBJECTS=<object;...>" -P check_instruction_sets.cmake
cmake_minimum_required(VERSION 3.25)

set(problems "")
foreach(object ${OBJECTS})
    get_filename_component(name ${object} NAME)
    if(name MATCHES "^matrix_fma\\.")
        execute_process(COMMAND ${NM} -C --defined-only --extern-only ${object}
                        OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${NM} ${object} failed")
        endif()
        string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
        foreach(line ${lines})
            if(NOT line MATCHES "quorvel::math::detail::Fma[A-Za-z]+\\(")
                string(APPEND problems "${name} defines ${line}\n")
            endif()
        endforeach()
    else()
        execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${object}
                        OUTPUT_VARIABLE code RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${OBJDUMP} ${object} failed")
        endif()
        string(REGEX MATCHALL "\tv[a-z0-9]+[ \t][^\n]*" vex "${code}")
        list(LENGTH vex count)
        if(count GREATER 0)
            list(GET vex 0 first)
            string(STRIP "${first}" first)
            string(APPEND problems "${name} has ${count} AVX instructions, the first: ${first}\n")
        endif()
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "The library would not run without FMA and AVX:\n${problems}")
endif()
list(LENGTH OBJECTS count)
message(STATUS "${count} objects: AVX in the FMA kernel's builders only")
