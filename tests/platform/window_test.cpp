// What the stand-in's windows tell the window manager, from the style and the class they are
// made with: whether they can be resized, whether they have a frame, and their WM_CLASS.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "param_case.h"
#include "private_display.h"
#include "xharness.h"

#include <windows.h>

#include <X11/Xatom.h>

using namespace std::chrono_literals;

namespace {

using testsupport::PrintTo;

testsupport::PrivateDisplay& Screen = testsupport::UsePrivateDisplay(640, 480);

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void Register(const char* name) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
}

// Whether the window asks the window manager for no decorations (_MOTIF_WM_HINTS).
bool Undecorated(Display* x, Window window) {
    const auto fields = xharness::LongsProperty(x, window, "_MOTIF_WM_HINTS", AnyPropertyType, 5);
    // flags, functions, decorations: decorations given, and none.
    return fields.size() >= 3 && (fields[0] & 2) != 0 && fields[2] == 0;
}

struct StyleCase {
    const char* name;
    DWORD style;
    bool resizable; // a thick frame: the window manager may resize and maximise it
    bool framed;    // a caption: the window manager decorates it
};

class WindowStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(WindowStyle, GivesTheWindowManagerItsSizeLimitsAndFrame) {
    const StyleCase& c = GetParam();
    Register("STYLETEST");
    const std::string title = xharness::Concat("Style ", c.name);
    HWND window = CreateWindowExA(0, "STYLETEST", title.c_str(), c.style, 10, 10, 200, 100, NULL,
                                  NULL, NULL, NULL);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    Display* x = Screen.Server().Connection();
    const auto native = xharness::WaitForMappedWindow(x, title, 10s);
    ASSERT_TRUE(native.has_value());
    const xharness::SizeLimits limits = xharness::WindowSizeLimits(x, *native);
    const bool fixed = limits.minWidth == 200 && limits.maxWidth == 200 &&
                       limits.minHeight == 100 && limits.maxHeight == 100;
    EXPECT_EQ(!fixed, c.resizable) << "limits " << limits.minWidth << "x" << limits.minHeight
                                   << " to " << limits.maxWidth << "x" << limits.maxHeight;
    EXPECT_EQ(!Undecorated(x, *native), c.framed);
    DefWindowProcA(window, WM_CLOSE, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WindowStyle,
    ::testing::Values(StyleCase{"Overlapped", WS_OVERLAPPEDWINDOW, true, true},
                      StyleCase{"OverlappedWithoutThickFrame",
                                WS_OVERLAPPEDWINDOW & ~static_cast<DWORD>(WS_THICKFRAME), false,
                                true},
                      StyleCase{"WithoutCaption",
                                WS_OVERLAPPEDWINDOW & ~static_cast<DWORD>(WS_CAPTION), true,
                                false}),
    testsupport::CaseName{});

// Each window's WM_CLASS has the class it was made with (as the program registered it, in its
// own case), after the executable's name.
TEST(WindowClass, IsTheRegisteredClassOfEachWindow) {
    Register("FirstClass");
    Register("SECONDCLASS");
    Display* x = Screen.Server().Connection();
    for (const char* name : {"FirstClass", "SECONDCLASS"}) {
        SCOPED_TRACE(name);
        const std::string title = xharness::Concat("Class ", name);
        HWND window = CreateWindowExA(0, name, title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 100, 100,
                                      NULL, NULL, NULL, NULL);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        const auto native = xharness::WaitForMappedWindow(x, title, 10s);
        ASSERT_TRUE(native.has_value());
        EXPECT_EQ(xharness::WindowClass(x, *native), name);
        EXPECT_EQ(xharness::WindowInstanceName(x, *native), "quorvel_window_tests");
        DefWindowProcA(window, WM_CLOSE, 0, 0);
    }
}

} // namespace
