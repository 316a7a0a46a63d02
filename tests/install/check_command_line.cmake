# The Linux program's command line, on a machine without a display: --help and --version, and
# their short forms -h and -V, print to standard output and exit 0 without starting anything
# that needs one; anything else is
# refused on standard error with exit 2; a help that cannot be written fails with 1; and without
# arguments the program does start (and, without a display, fails as it always has).
# Usage: cmake -DPROGRAM=<quorvel> -DVERSION=<x.y.z> -P check_command_line.cmake
cmake_minimum_required(VERSION 3.25)

set(usage "Usage: quorvel \\[-h \\| --help \\| -V \\| --version\\]\n")
set(problems "")

# Runs the program with ARGS, without a display; checks its exit code and that standard output
# and error match the patterns. OUTPUT_FILE sends standard output to that file instead.
function(check name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "CODE;OUT;ERR;OUTPUT_FILE" "ARGS")
    set(redirect "")
    if(arg_OUTPUT_FILE)
        set(redirect OUTPUT_FILE ${arg_OUTPUT_FILE})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                            ${PROGRAM} ${arg_ARGS}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err ${redirect}
                    RESULT_VARIABLE result TIMEOUT 30)
    if(NOT result STREQUAL arg_CODE)
        string(APPEND problems "  ${name}: exit ${result}, expected ${arg_CODE}\n")
    endif()
    if(NOT out MATCHES "${arg_OUT}")
        string(APPEND problems "  ${name}: standard output does not match '${arg_OUT}':\n${out}\n")
    endif()
    if(NOT err MATCHES "${arg_ERR}")
        string(APPEND problems "  ${name}: standard error does not match '${arg_ERR}':\n${err}\n")
    endif()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()

foreach(option --help -h)
    check("help (${option})" ARGS ${option} CODE 0
          OUT "^${usage}\n.*-V, --version +print the version" ERR "^$")
endforeach()
foreach(option --version -V)
    check("version (${option})" ARGS ${option} CODE 0 OUT "^Quorvel ${VERSION}\nCopyright" ERR "^$")
endforeach()
check("unknown option" ARGS --frobnicate CODE 2 OUT "^$"
      ERR "^quorvel: unrecognised argument: --frobnicate\n${usage}$")
check("plain argument" ARGS file.txt CODE 2 OUT "^$"
      ERR "^quorvel: unrecognised argument: file.txt\n${usage}$")
check("argument after --help" ARGS --help extra CODE 2 OUT "^$"
      ERR "^quorvel: unrecognised argument: extra\n${usage}$")
check("argument after -V" ARGS -V extra CODE 2 OUT "^$"
      ERR "^quorvel: unrecognised argument: extra\n${usage}$")
# Short options are not bundled or spelt otherwise.
check("unknown short option" ARGS -v CODE 2 OUT "^$"
      ERR "^quorvel: unrecognised argument: -v\n${usage}$")
check("help on a full disk" ARGS --help OUTPUT_FILE /dev/full CODE 1 OUT "^$"
      ERR "^quorvel: cannot write to standard output: .+\n$")
check("no arguments" CODE 1 OUT "^$"
      ERR "Error: Unable to create a Direct3D interface\nReason: [^\n]*DISPLAY")

if(problems)
    message(FATAL_ERROR "${PROGRAM}:\n${problems}")
endif()
message(STATUS "${PROGRAM}: --help, --version, refused arguments and a failed write as expected")
