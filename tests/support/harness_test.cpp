// Checks of the harness itself, so that a failing end-to-end test points at the program.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "xharness.h"

#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

TEST(Harness, ExpectedCoverageFollowsDirect3DRules) {
    // Hand-computed Direct3D coverage of the scene at the program's own size.
    EXPECT_EQ(xharness::ExpectedCoverage(640, 480), 33541);
}

TEST(Harness, ChildProcessReportsExitCodeAndStandardError) {
    xharness::ChildProcess child({"sh", "-c", "echo \"$GREETING\" >&2; exit 3"},
                                 {{"GREETING", "hello from the child"}});
    EXPECT_EQ(child.WaitExit(10s), 3);
    EXPECT_EQ(child.CapturedStderr(), "hello from the child\n");
}

TEST(Harness, ChildProcessStillRunningIsKilledAtDestruction) {
    pid_t pid = 0;
    {
        xharness::ChildProcess child({"sleep", "100"}, {});
        pid = child.Pid();
        EXPECT_FALSE(child.WaitExit(50ms).has_value());
    }
    EXPECT_NE(kill(pid, 0), 0); // reaped: the pid no longer names a process of ours
}

TEST(Harness, ChildProcessCanUnsetVariables) {
    xharness::ChildProcess child({"sh", "-c", "test -z \"${HOME+set}\""}, {}, {"HOME"});
    EXPECT_EQ(child.WaitExit(10s), 0);
}

TEST(Harness, VirtualDisplaysAreIndependentAndShowMappedWindows) {
    xharness::VirtualDisplay first;
    xharness::VirtualDisplay second(320, 240);
    ASSERT_NE(first.Connection(), nullptr);
    EXPECT_NE(first.Name(), second.Name());

    Display* display = first.Connection();
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 64, 48, 0, 0, 0x00FF8000);
    XStoreName(display, window, "Harness window");
    XClassHint hint{const_cast<char*>("harness"), const_cast<char*>("HARNESSCLASS")};
    XSetClassHint(display, window, &hint);
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(display, "Harness window"));
    XMapWindow(display, window);
    const auto found = xharness::WaitForMappedWindow(display, "Harness window", 10s);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, window);
    EXPECT_EQ(xharness::WindowClass(display, window), "HARNESSCLASS");
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(second.Connection(), "Harness window"));

    xharness::ResizeWindow(display, window, 80, 60);
    EXPECT_EQ(xharness::WindowSize(display, window), std::make_pair(80, 60));
    // The background colour, painted by the server, comes back as 0x00RRGGBB.
    EXPECT_TRUE(xharness::WaitUntil(
        [&] {
            const auto image = xharness::CaptureWindow(display, window);
            return image.width == 80 && image.At(40, 30) == 0x00FF8000u;
        },
        5s));
    const auto image = xharness::CaptureWindow(display, window);
    EXPECT_FALSE(xharness::CheckTriangle(image).empty());
}

} // namespace
