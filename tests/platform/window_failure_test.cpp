// A window the stand-in cannot make says why, for the message that reports the failure: here
// SDL cannot load the EGL library the window's OpenGL needs. Its own program, since the
// failure stays for the rest of the process.
#include <gtest/gtest.h>

#include "private_display.h"

#include <windows.h>

#include <cstdlib>

#include "reason.h"

namespace {

testsupport::PrivateDisplay& Screen = testsupport::UsePrivateDisplay(640, 480);

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(WindowFailure, IsReportedAsItsOwnReason) {
    setenv("SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so.1", 1);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "FAILURETEST";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    EXPECT_EQ(CreateWindowExA(0, "FAILURETEST", "Failure", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                              NULL, NULL, NULL, NULL),
              nullptr);
    const std::string reason = platform::TakeFailureReason();
    const std::string expected = "the program's window could not be made on the display (";
    EXPECT_EQ(reason.substr(0, expected.size()), expected) << reason;
}

} // namespace
