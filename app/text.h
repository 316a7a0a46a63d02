// Every text of the application's own, in one place: its window's, and (Linux only) what it
// prints for --help, --version and a command line it does not understand. The device's error
// texts live in device_text.h. QUORVEL_VERSION_TEXT comes from the build (the release version).
#pragma once

inline constexpr const char ClassNameText[] = "QUORVELCLASS";
inline constexpr const char WindowTitleText[] = "Quorvel";

inline constexpr const char UsageText[] = "Usage: quorvel [-h | --help | -V | --version]\n";
inline constexpr const char HelpText[] =
    "Usage: quorvel [-h | --help | -V | --version]\n"
    "\n"
    "Opens a window and draws a triangle with a red, a green and a blue corner on\n"
    "black, frame after frame, until Escape, Alt+F4 or the window's close box ends\n"
    "it. It needs an X display and an OpenGL driver.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Exit status: 0 once the window is closed, 1 when Direct3D could not be brought\n"
    "up (a box and standard error say why), 2 for a command line not understood.\n"
    "The manual page, quorvel(1), lists the environment switches and what each\n"
    "error message means.\n";
inline constexpr const char VersionText[] =
    "Quorvel " QUORVEL_VERSION_TEXT "\n"
    "Copyright (c) 2026 The Quorvel developers. MIT License.\n";
// Printed to standard error before the argument and UsageText.
inline constexpr const char UnknownArgumentText[] = "quorvel: unrecognised argument: ";
inline constexpr const char CannotWriteText[] = "quorvel: cannot write to standard output: ";
