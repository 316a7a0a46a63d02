/*
 * Turns a message number into its symbolic name through a switch, with hexadecimal text as the
 * fallback.
 */
#include "message_names.h"

#include <cstdio>

namespace testsupport {

std::string MessageName(UINT message) {
    switch (message) {
    case WM_CREATE:
        return "WM_CREATE";
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_SIZE:
        return "WM_SIZE";
    case WM_PAINT:
        return "WM_PAINT";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_QUIT:
        return "WM_QUIT";
    case WM_SHOWWINDOW:
        return "WM_SHOWWINDOW";
    case WM_NCCREATE:
        return "WM_NCCREATE";
    case WM_NCDESTROY:
        return "WM_NCDESTROY";
    case WM_NCHITTEST:
        return "WM_NCHITTEST";
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    case WM_KEYUP:
        return "WM_KEYUP";
    case WM_CHAR:
        return "WM_CHAR";
    case WM_SYSKEYDOWN:
        return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP:
        return "WM_SYSKEYUP";
    case WM_SYSCOMMAND:
        return "WM_SYSCOMMAND";
    default: {
        // Room for the longest result: "0x", eight digits of a 32-bit UINT and the terminator take
        // 11 bytes. The format pads to four digits but does not cut longer numbers, and the return
        // copies the text into a string.
        char number[16];
        std::snprintf(number, sizeof number, "0x%04X", message);
        return number;
    }
    }
}

} // namespace testsupport
