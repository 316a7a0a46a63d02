/*
 * Presses Escape even when the window did not take the focus; the result reports focus alone.
 */
#include <gtest/gtest.h>

#include "running_program.h"

#include <X11/keysym.h>

namespace testsupport {

bool EndWithEscape(Display* display, Window window) {
    const bool focused = xharness::FocusWindow(display, window);
    xharness::PressKey(display, XK_Escape);
    return focused;
}

} // namespace testsupport
