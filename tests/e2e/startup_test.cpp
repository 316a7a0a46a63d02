// End-to-end checks of the program's start and end on displays as sessions leave them: a
// server that resets when its last client goes, an EGL_PLATFORM exported for another kind of
// display, a refused authorisation; and of what ends it from outside: its window destroyed by
// another client, the server gone. Also that its window takes the keys back when it is mapped
// again with no window manager.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "param_case.h"
#include "test_file.h"
#include "xharness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;
using testsupport::TestFile;

const std::string ProgramPath = QUORVEL_EXE;
const std::string NoInterface = "Error: Unable to create a Direct3D interface\n";

// True once the program has presented a frame (its frame log has a line).
bool Presented(const std::string& frameLog) {
    std::ifstream log(frameLog);
    std::string line;
    return std::getline(log, line) && !line.empty();
}

// The standard error's lines from the first "Error: " on, Mesa's own warnings before it left out.
std::string FromErrorOn(const std::string& text) {
    const std::size_t at = xharness::Concat("\n", text).find("\nError: ");
    return at == std::string::npos ? text : text.substr(at);
}

// One processor this process may run on, for the server, the program and a busy loop to share.
int SharedProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        last = CPU_ISSET(cpu, &allowed) ? cpu : last;
    }
    return last;
}

// Xvfb's default, which xvfb-run and xinit keep: the server resets once its last client has
// gone. The program as the first and only client of a fresh one, on a processor that a busy
// loop keeps busy, must come up every time: nothing of its own may connect and leave before
// SDL's connection is there.
TEST(ResettingServer, TakesTheProgramAsItsOnlyClientEveryTime) {
    const std::string processor = std::to_string(SharedProcessor());
    xharness::ChildProcess busy({"taskset", "-c", processor, "sh", "-c", "while :; do :; done"},
                                {});
    for (int start = 0; start < 12; ++start) {
        xharness::DisplayOptions options;
        options.reset = true;
        options.connect = false;
        options.launcher = {"taskset", "-c", processor};
        xharness::VirtualDisplay display(options);
        TestFile frames("frames");
        xharness::ChildProcess program(
            {"taskset", "-c", processor, ProgramPath},
            {{"DISPLAY", display.Name()}, {"QUORVEL_PLATFORM_FRAME_LOG", frames.Path()}});
        const bool up = xharness::WaitUntil(
            [&] {
                return Presented(frames.Path()) || !program.Running() ||
                       program.CapturedStderr().find("Error: ") != std::string::npos;
            },
            60s);
        ASSERT_TRUE(up && Presented(frames.Path()))
            << "start " << start << ": " << program.CapturedStderr();
        kill(program.Pid(), SIGTERM);
        EXPECT_EQ(program.WaitExit(30s), 128 + SIGTERM);
        EXPECT_EQ(program.CapturedStderr().find("Error"), std::string::npos)
            << program.CapturedStderr();
    }
}

struct EglPlatformCase {
    const char* name;
    const char* value;
};

class SessionEglPlatform : public ::testing::TestWithParam<EglPlatformCase> {};

// A session may export EGL_PLATFORM for displays of another kind (a Wayland session's
// programs, a console's): on an X display the program still draws there.
TEST_P(SessionEglPlatform, LeavesTheProgramOnX11) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program(
        {ProgramPath}, {{"DISPLAY", display.Name()}, {"EGL_PLATFORM", GetParam().value}});
    const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 30s);
    ASSERT_TRUE(window.has_value())
        << "exit " << program.WaitExit(0ms).value_or(-1) << "; " << program.CapturedStderr();
    std::vector<std::string> differences;
    xharness::WaitUntil(
        [&] {
            differences = xharness::CheckTriangle(xharness::CaptureWindow(x, *window), 0.0);
            return differences.empty();
        },
        10s);
    EXPECT_TRUE(differences.empty()) << differences.front();
    EXPECT_TRUE(xharness::FocusWindow(x, *window));
    xharness::PressKey(x, XK_Escape);
    EXPECT_EQ(program.WaitExit(30s), 0) << program.CapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Platforms, SessionEglPlatform,
                         ::testing::Values(EglPlatformCase{"Wayland", "wayland"},
                                           EglPlatformCase{"Drm", "drm"},
                                           EglPlatformCase{"Gbm", "gbm"},
                                           EglPlatformCase{"Surfaceless", "surfaceless"},
                                           EglPlatformCase{"Device", "device"}),
                         CaseName{});

// A server that wants an authorisation the program does not have: the message and one reason,
// with the server's own words in it, and nothing of Xlib's, however often it connects.
TEST(RefusedAuthorisation, IsReportedOnceInTheProgramsWords) {
    TestFile cookies("cookies");
    xharness::ChildProcess xauth(
        {"xauth", "-f", cookies.Path(), "add", ":0", ".", "00112233445566778899aabbccddeeff"}, {});
    ASSERT_EQ(xauth.WaitExit(10s), 0) << xauth.CapturedStderr();
    xharness::DisplayOptions options;
    options.serverOptions = {"-auth", cookies.Path()};
    options.connect = false;
    xharness::VirtualDisplay display(options);
    xharness::ChildProcess program({ProgramPath},
                                   {{"DISPLAY", display.Name()}, {"XAUTHORITY", "/nonexistent"}});
    EXPECT_EQ(program.WaitExit(30s), 1);
    const std::string text = program.CapturedStderr();
    const std::string reason =
        xharness::Concat("Reason: no X display could be opened at DISPLAY=", display.Name(),
                         " (the display refused the connection: ");
    EXPECT_EQ(text.substr(0, NoInterface.size() + reason.size()), NoInterface + reason) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// What ends the running program from outside: its window destroyed by another client, or the
// server gone. Either is written once, as a message and a reason, and the exit code is 1.
enum class Loss { Window, Server };

struct LossCase {
    const char* name;
    Loss loss;
    std::string expected;
};

class LostFromOutside : public ::testing::TestWithParam<LossCase> {};

TEST_P(LostFromOutside, EndsTheProgramWithItsReason) {
    const bool window = GetParam().loss == Loss::Window;
    xharness::DisplayOptions options;
    // The harness's connection would end the test process with the server.
    options.connect = window;
    xharness::VirtualDisplay display(options);
    TestFile frames("frames");
    xharness::ChildProcess program({ProgramPath}, {{"DISPLAY", display.Name()},
                                                   {"QUORVEL_PLATFORM_FRAME_LOG", frames.Path()}});
    ASSERT_TRUE(xharness::WaitUntil([&] { return Presented(frames.Path()); }, 30s))
        << program.CapturedStderr();
    if (window) {
        Display* x = display.Connection();
        const auto shown = xharness::WaitForMappedWindow(x, "Quorvel", 10s);
        ASSERT_TRUE(shown.has_value());
        XDestroyWindow(x, *shown);
        XSync(x, False);
    } else {
        kill(display.ServerPid(), SIGKILL);
    }
    EXPECT_EQ(program.WaitExit(30s), 1);
    const std::string text = FromErrorOn(program.CapturedStderr());
    EXPECT_EQ(text.substr(0, GetParam().expected.size()), GetParam().expected) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Losses, LostFromOutside,
    ::testing::Values(LossCase{"WindowDestroyed", Loss::Window,
                               "Error: The program's window is gone\nReason: another program "
                               "destroyed it on the X display\n"},
                      LossCase{"ServerGone", Loss::Server,
                               "Error: The connection to the X display was lost\nReason: the "
                               "X display at DISPLAY=:"}),
    CaseName{});

// With no window manager, the window that another client unmaps and maps again takes the
// keyboard focus back, as it has it at the start: Escape still ends the program.
TEST(NoWindowManager, GivesTheFocusBackToTheWindowMappedAgain) {
    xharness::DisplayOptions options;
    options.windowManager = false;
    xharness::VirtualDisplay display(options);
    Display* x = display.Connection();
    xharness::ChildProcess program({ProgramPath}, {{"DISPLAY", display.Name()}});
    const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    EXPECT_TRUE(xharness::WaitUntil([&] { return xharness::HasFocus(x, *window); }, 5s))
        << "no focus at the start";
    XUnmapWindow(x, *window);
    XSync(x, False);
    ASSERT_TRUE(
        xharness::WaitUntil([&] { return !xharness::AnyMappedWindowTitled(x, "Quorvel"); }, 5s));
    XMapWindow(x, *window);
    XSync(x, False);
    EXPECT_TRUE(xharness::WaitUntil([&] { return xharness::HasFocus(x, *window); }, 5s))
        << "no focus once mapped again";
    xharness::PressKey(x, XK_Escape);
    EXPECT_EQ(program.WaitExit(30s), 0) << program.CapturedStderr();
}

} // namespace
