# Checks that tools/sincos_coefficients.py prints exactly the polynomial coefficients that
# math/detail/sincos.h uses, in the same order.
# Usage: cmake -DPYTHON=<python3> -DSOURCE_DIR=<source tree> -P check_coefficients.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/tools/sincos_coefficients.py
                OUTPUT_VARIABLE printed ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "tools/sincos_coefficients.py failed (it needs python3-mpmath):\n${error}")
endif()
set(number "-?0x1\\.[0-9a-f]+p[-+][0-9]+")
string(REGEX MATCHALL "${number}" printed "${printed}")

file(READ ${SOURCE_DIR}/math/detail/sincos.h header)
set(used "")
foreach(name SinCoefficients CosCoefficients)
    string(REGEX MATCH "${name}\\[6\\] = {[^}]*}" array "${header}")
    string(REGEX MATCHALL "${number}" numbers "${array}")
    list(APPEND used ${numbers})
endforeach()

list(LENGTH used count)
if(NOT count EQUAL 12 OR NOT printed STREQUAL used)
    message(FATAL_ERROR "math/detail/sincos.h uses\n  ${used}\nbut the tool prints\n  ${printed}")
endif()
message(STATUS "The tool prints the ${count} coefficients that math/detail/sincos.h uses.")
