# Configures the project as a packager does, with its install folders given on the command line
# in one of four forms, typed (-DCMAKE_INSTALL_LIBDIR:PATH=...) or untyped (-DCMAKE_INSTALL_LIBDIR=...,
# as Debian's debhelper passes it), relative to the prefix or absolute; builds it without tests,
# installs it, and checks that every file lands in the folder given, that the cache keeps the
# folders as given, that the pkg-config file names them, and that another project finds the
# library through the installed CMake package.
# Usage: cmake -DSOURCE_DIR=<source> -DWORK=<dir> -DGENERATOR=<generator> -DCXX=<compiler>
#              -DTYPED=ON|OFF -DABSOLUTE=ON|OFF -P check_install_dirs.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed:\n${out}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(build ${WORK}/build)
set(prefix ${WORK}/prefix)
# Folders that no default has, so that a value that is not taken shows. The absolute form puts
# the library outside the prefix, where only an absolute folder can put it.
set(dirs BINDIR:games INCLUDEDIR:inc LIBDIR:lib64 DATADIR:share/data MANDIR:share/manual)
if(ABSOLUTE)
    set(dirs BINDIR:${prefix}/games INCLUDEDIR:${prefix}/inc LIBDIR:${WORK}/elsewhere/lib64
             DATADIR:${prefix}/share/data MANDIR:${prefix}/share/manual)
endif()
set(options "")
foreach(pair ${dirs})
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 name)
    list(GET pair 1 value)
    set(given_${name} ${value})
    if(IS_ABSOLUTE ${value})
        set(full_${name} ${value})
    else()
        set(full_${name} ${prefix}/${value})
    endif()
    if(TYPED)
        list(APPEND options "-DCMAKE_INSTALL_${name}:PATH=${value}")
    else()
        list(APPEND options "-DCMAKE_INSTALL_${name}=${value}")
    endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX} -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=${prefix} ${options})
set(problems "")
foreach(pair ${dirs})
    string(REGEX REPLACE ":.*" "" name ${pair})
    file(STRINGS ${build}/CMakeCache.txt cached REGEX "^CMAKE_INSTALL_${name}:")
    string(REGEX REPLACE "^[^=]*=" "" cached "${cached}")
    if(NOT cached STREQUAL given_${name})
        string(APPEND problems "  the cache holds CMAKE_INSTALL_${name}=${cached}, "
                               "not the ${given_${name}} given\n")
    endif()
endforeach()
run(${CMAKE_COMMAND} --build ${build})
run(${CMAKE_COMMAND} --install ${build})

foreach(file ${full_BINDIR}/quorvel ${full_MANDIR}/man1/quorvel.1.gz
        ${full_DATADIR}/applications/quorvel.desktop ${full_INCLUDEDIR}/quorvel/math/matrix.h
        ${full_LIBDIR}/libquorvel_math.a ${full_LIBDIR}/pkgconfig/quorvel-math.pc
        ${full_LIBDIR}/cmake/Quorvel/QuorvelConfig.cmake)
    if(NOT EXISTS ${file})
        string(APPEND problems "  ${file} was not installed\n")
    endif()
endforeach()
file(GLOB_RECURSE stray LIST_DIRECTORIES false RELATIVE ${WORK} ${build}/*/quorvel-math.pc
     ${build}/*/libquorvel_math.a)
list(FILTER stray EXCLUDE REGEX "^build/(math|pkgconfig)/")
if(stray)
    string(APPEND problems "  installed into the build tree: ${stray}\n")
endif()

# pkg-config gives the folders as installed.
find_program(PKG_CONFIG pkg-config REQUIRED)
foreach(var libdir:LIBDIR includedir:INCLUDEDIR)
    string(REPLACE ":" ";" var ${var})
    list(GET var 0 pc_var)
    list(GET var 1 name)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${full_LIBDIR}/pkgconfig
                            ${PKG_CONFIG} --variable=${pc_var} quorvel-math
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT value STREQUAL full_${name})
        string(APPEND problems "  pkg-config's ${pc_var} is '${value}', not ${full_${name}}\n")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "Install folders given ${options}:\n${problems}")
endif()

# Another project links the library through the CMake package: its include folder and archive
# are where the package says.
set(user ${WORK}/user)
file(WRITE ${user}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(User LANGUAGES CXX)\n"
     "find_package(Quorvel CONFIG REQUIRED)\n"
     "add_executable(user user.cpp)\ntarget_link_libraries(user PRIVATE Quorvel::math)\n")
file(WRITE ${user}/user.cpp "#include <quorvel/math/matrix.h>\n#include <quorvel/math/vector.h>\n"
                            "int main() { return 0; }\n")
run(${CMAKE_COMMAND} -S ${user} -B ${user}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DQuorvel_DIR=${full_LIBDIR}/cmake/Quorvel)
run(${CMAKE_COMMAND} --build ${user}/build)
message(STATUS "Installed as given: ${options}")
