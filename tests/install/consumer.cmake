# Builds and runs the consumer project against an installed tree, found the way another project
# finds it: with find_package (MODE cmake) or with pkg-config (MODE pkgconfig). Either way the
# project is C++11, links the static math library into a shared object of its own and into a
# program that has a Vector3 of its own, and runs the program.
# Usage: cmake -DMODE=cmake|pkgconfig -DPREFIX=<installed tree> -DLIBDIR=<lib> -DWORK=<dir>
#              -DSOURCE=<consumer folder> -DCXX=<compiler> [-DFLAGS=<extra flags>]
#              [-DGENERATOR=<generator>] -P consumer.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed:\n${out}")
    endif()
    message(STATUS "${out}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
if(MODE STREQUAL cmake)
    run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
    run(${CMAKE_COMMAND} --build ${WORK})
elseif(MODE STREQUAL pkgconfig)
    find_program(PKG_CONFIG pkg-config REQUIRED)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig
                            ${PKG_CONFIG} --cflags --libs quorvel-math
                    OUTPUT_VARIABLE pc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "pkg-config does not find quorvel-math in ${PREFIX}")
    endif()
    separate_arguments(pc UNIX_COMMAND "${pc}")
    run(${CXX} -std=c++11 ${flags} -fPIC -shared ${SOURCE}/view.cpp ${pc}
        -o ${WORK}/libconsumer_view.so)
    run(${CXX} -std=c++11 ${flags} ${SOURCE}/consumer.cpp -L${WORK} -lconsumer_view
        -Wl,-rpath,${WORK} ${pc} -o ${WORK}/consumer)
else()
    message(FATAL_ERROR "MODE must be cmake or pkgconfig")
endif()
run(${WORK}/consumer)
