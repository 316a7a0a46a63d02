// End-to-end checks of the quorvel program on desktops set up as users have them: what its
// windows tell the window manager and task bars, shared memory that reaches the X server only
// as the program's own and never outlives it, displays reached through another IPC namespace,
// a relay or TCP, the screen saver, and a second X screen.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "desktop_entry.h"
#include "param_case.h"
#include "running_program.h"
#include "screenshots.h"
#include "xharness.h"

#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

const std::string ProgramPath = QUORVEL_EXE;
const std::string DesktopEntry = QUORVEL_DESKTOP_ENTRY;
const std::string SegmentMaker = QUORVEL_SEGMENT_MAKER;

// The scene exactly, as the program draws it at its back buffer's size.
const testsupport::TriangleWait Exactly = {.edgeTolerance = 0.0};

// --- What the windows tell the window manager ---

// Each of the program's windows carries its title, WM_CLASS (the instance the executable's
// name, the class what the desktop entry's StartupWMClass says, so that task bars match both the
// window and the box to the entry), the process identifier, and size limits: the main window
// can be resized and maximised (its overlapped style has a thick frame), the box cannot.
struct IdentityCase {
    const char* name;
    const char* title;
    std::vector<std::pair<std::string, std::string>> environment;
    bool resizable;
};

class WindowIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(WindowIdentity, TellsTheWindowManagerWhoseItIs) {
    const IdentityCase& c = GetParam();
    xharness::VirtualDisplay display;
    auto environment = c.environment;
    environment.emplace_back("DISPLAY", display.Name());
    xharness::ChildProcess program({ProgramPath}, environment);
    Display* x = display.Connection();
    Window window = 0;
    ASSERT_TRUE(testsupport::FindWindow(x, c.title, program, window));

    const std::string startupClass = testsupport::DesktopEntryValue(DesktopEntry, "StartupWMClass");
    EXPECT_FALSE(startupClass.empty()) << DesktopEntry << " has no StartupWMClass";
    EXPECT_EQ(xharness::WindowClass(x, window), startupClass);
    EXPECT_EQ(xharness::WindowInstanceName(x, window), "quorvel");
    EXPECT_EQ(xharness::WindowPid(x, window), program.Pid());
    const xharness::SizeLimits limits = xharness::WindowSizeLimits(x, window);
    const auto [width, height] = xharness::WindowSize(x, window);
    const bool fixed = limits.minWidth == width && limits.maxWidth == width &&
                       limits.minHeight == height && limits.maxHeight == height;
    EXPECT_EQ(!fixed, c.resizable) << "limits " << limits.minWidth << "x" << limits.minHeight
                                   << " to " << limits.maxWidth << "x" << limits.maxHeight;
    if (c.resizable) {
        EXPECT_EQ(xharness::OuterPosition(x, window), std::pair(80, 80));
    }
    xharness::RequestClose(x, window);
    EXPECT_TRUE(testsupport::ExitsWith(program, c.resizable ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowIdentity,
                         ::testing::Values(IdentityCase{"MainWindow", "Quorvel", {}, true},
                                           IdentityCase{"ErrorBox",
                                                        "Error",
                                                        {{"LIBGL_DRIVERS_PATH", "/nonexistent"}},
                                                        false}),
                         CaseName{});

// The error box waits for the user, whom other keys do not dismiss, and goes with Enter, Space,
// Escape, a click on its OK button or the window manager's close; the program then ends with 1.
struct DismissalCase {
    const char* name;
    void (*dismiss)(Display*, Window);
};

class ErrorBox : public ::testing::TestWithParam<DismissalCase> {};

TEST_P(ErrorBox, GoesAsTheUserDismissesIt) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program(
        {ProgramPath}, {{"DISPLAY", display.Name()}, {"LIBGL_DRIVERS_PATH", "/nonexistent"}});
    Window box = 0;
    ASSERT_TRUE(testsupport::FindWindow(x, "Error", program, box));
    EXPECT_TRUE(xharness::FocusWindow(x, box));
    xharness::PressKey(x, XK_a);
    EXPECT_FALSE(program.WaitExit(300ms).has_value()) << "another key dismissed the box";
    GetParam().dismiss(x, box);
    EXPECT_TRUE(testsupport::ExitsWith(program, 1));
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(x, "Error"));
}

INSTANTIATE_TEST_SUITE_P(
    Dismissals, ErrorBox,
    ::testing::Values(
        DismissalCase{"Enter", [](Display* x, Window) { xharness::PressKey(x, XK_Return); }},
        DismissalCase{"Space", [](Display* x, Window) { xharness::PressKey(x, XK_space); }},
        DismissalCase{"Escape", [](Display* x, Window) { xharness::PressKey(x, XK_Escape); }},
        DismissalCase{"ClickOnOk",
                      [](Display* x, Window w) {
                          // The button: centred, a margin above the bottom edge.
                          const auto [width, height] = xharness::WindowSize(x, w);
                          xharness::Click(x, w, width / 2, height - 20);
                      }},
        DismissalCase{"CloseRequest", xharness::RequestClose}),
    CaseName{});

// --- Shared memory ---

// The System V shared-memory segments on the machine (what ipcs -m lists) that the process
// made, by identifier.
std::vector<std::string> SegmentsMadeBy(pid_t pid) {
    std::ifstream list("/proc/sysvipc/shm");
    std::string header;
    std::getline(list, header);
    std::vector<std::string> made;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string key;
        std::string id;
        std::string permissions;
        std::string size;
        pid_t creator = 0;
        fields >> key >> id >> permissions >> size >> creator;
        if (creator == pid) {
            made.push_back(id);
        }
    }
    return made;
}

// How many mappings of the program's frame memory a process holds.
int FrameMappings(pid_t pid) {
    std::ifstream maps(xharness::Concat("/proc/", std::to_string(pid), "/maps"));
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        count += line.find("/memfd:quorvel-frame") != std::string::npos ? 1 : 0;
    }
    return count;
}

// However the program ends, and however often its window was resized, the X server holds one
// piece of the program's memory at a time, none once it has gone, and no segment of the
// program's is left behind on the machine.
struct EndingCase {
    const char* name;
    int signal; // 0: Escape
};

class SharedMemoryLifetime : public ::testing::TestWithParam<EndingCase> {};

TEST_P(SharedMemoryLifetime, NothingOutlivesTheProgramOrAResize) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program(
        {ProgramPath}, {{"DISPLAY", display.Name()}, {"QUORVEL_PLATFORM_PRESENT", "shm"}});
    Window window = 0;
    ASSERT_TRUE(testsupport::FindWindow(x, "Quorvel", program, window));
    ASSERT_TRUE(testsupport::WaitForTriangle(x, window, Exactly));
    for (int i = 0; i < 8; ++i) {
        const int width = 500 + 37 * i;
        const int height = 400 + 23 * i;
        xharness::ResizeWindow(x, window, width, height);
        ASSERT_TRUE(xharness::WaitUntil(
            [&] {
                return xharness::WindowSize(x, window) == std::pair(width, height) &&
                       xharness::CheckTriangle(xharness::CaptureWindow(x, window), 2.0).empty();
            },
            10s))
            << "resize " << i;
        EXPECT_EQ(FrameMappings(display.ServerPid()), 1) << "the server's, after resize " << i;
        EXPECT_EQ(FrameMappings(program.Pid()), 1) << "the program's, after resize " << i;
    }
    if (GetParam().signal == 0) {
        EXPECT_TRUE(testsupport::EndWithEscape(x, window));
        EXPECT_TRUE(testsupport::ExitsWith(program, 0));
    } else {
        kill(program.Pid(), GetParam().signal);
        EXPECT_TRUE(testsupport::ExitsWith(program, 128 + GetParam().signal));
    }
    EXPECT_TRUE(xharness::WaitUntil([&] { return FrameMappings(display.ServerPid()) == 0; }, 10s))
        << "the server still holds the program's memory";
    EXPECT_EQ(SegmentsMadeBy(program.Pid()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Endings, SharedMemoryLifetime,
                         ::testing::Values(EndingCase{"Escape", 0}, EndingCase{"Term", SIGTERM},
                                           EndingCase{"Kill", SIGKILL}, EndingCase{"Int", SIGINT},
                                           EndingCase{"Hup", SIGHUP}, EndingCase{"Quit", SIGQUIT}),
                         CaseName{});

// True when this machine lets a process have an IPC namespace of its own.
bool CanUnshareIpc() {
    xharness::ChildProcess probe({"unshare", "--ipc", "true"}, {});
    return probe.WaitExit(10s) == 0;
}

// Ways a display is reached, and how frames must then reach it: in shared memory wherever the
// server can map the program's own memory, whatever IPC namespace either is in; through the
// connection where descriptors cannot pass (a relay of bytes, TCP). Never with another
// process's memory: a server in another namespace holds a segment of its own, filled with grey,
// under the identifier the program's first System V segment would get.
enum class Reach { OwnIpcNamespace, ServerWithForeignSegment, RelayOfBytes, Tcp };

struct ReachCase {
    const char* name;
    Reach reach;
    std::string used; // the verbose log's "Present: " line
};

class SharedMemoryReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(SharedMemoryReach, ShowsTheProgramsOwnFrames) {
    const Reach reach = GetParam().reach;
    const bool namespaces =
        reach == Reach::OwnIpcNamespace || reach == Reach::ServerWithForeignSegment;
    if (namespaces && !CanUnshareIpc()) {
        GTEST_SKIP() << "unshare --ipc is not permitted here";
    }
    xharness::DisplayOptions options;
    if (reach == Reach::ServerWithForeignSegment) {
        options.launcher = {
            "unshare",   "--ipc", "sh", "-c", "\"$0\" 4194304 >/dev/null && exec \"$@\"",
            SegmentMaker};
    }
    options.tcp = reach == Reach::Tcp;
    xharness::VirtualDisplay display(options);
    std::optional<xharness::DisplayRelay> relay;
    std::string name = display.Name();
    if (reach == Reach::RelayOfBytes) {
        relay.emplace(display.Name());
        name = relay->Name();
    } else if (reach == Reach::Tcp) {
        name = xharness::Concat("localhost", display.Name());
    }
    std::vector<std::string> argv = {ProgramPath};
    if (namespaces) {
        argv.insert(argv.begin(), {"unshare", "--ipc"});
    }
    xharness::ChildProcess program(argv, {{"DISPLAY", name}, {"QUORVEL_PLATFORM_VERBOSE", "1"}});
    Display* x = display.Connection();
    Window window = 0;
    ASSERT_TRUE(testsupport::FindWindow(x, "Quorvel", program, window));
    EXPECT_TRUE(testsupport::WaitForTriangle(x, window, Exactly));
    EXPECT_TRUE(testsupport::EndWithEscape(x, window));
    EXPECT_TRUE(testsupport::ExitsWith(program, 0));
    EXPECT_NE(program.CapturedStderr().find(xharness::Concat("Present: ", GetParam().used, "\n")),
              std::string::npos)
        << program.CapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, SharedMemoryReach,
    ::testing::Values(ReachCase{"ProgramInItsOwnIpcNamespace", Reach::OwnIpcNamespace,
                                "shared-memory images"},
                      ReachCase{"ServerHoldingAForeignSegment", Reach::ServerWithForeignSegment,
                                "shared-memory images"},
                      ReachCase{"RelayThatDropsDescriptors", Reach::RelayOfBytes,
                                "images through the connection"},
                      ReachCase{"OverTcp", Reach::Tcp, "images through the connection"}),
    CaseName{});

// --- The screen saver ---

// The screen-saver extension's state of the screen.
int ScreenSaverState(Display* x) {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(x, DefaultRootWindow(x), info);
    const int state = info->state;
    XFree(info);
    return state;
}

// A windowed program that does not ask otherwise lets the screen saver start when the desktop
// has been idle for its time: set to a second here with xset.
TEST(ScreenSaver, StartsWhileTheProgramRuns) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program({ProgramPath}, {{"DISPLAY", display.Name()}});
    Window window = 0;
    ASSERT_TRUE(testsupport::FindWindow(x, "Quorvel", program, window));
    ASSERT_TRUE(testsupport::WaitForTriangle(x, window, Exactly));
    xharness::ChildProcess xset({"xset", "s", "1", "0"}, {{"DISPLAY", display.Name()}});
    ASSERT_EQ(xset.WaitExit(10s), 0) << xset.CapturedStderr();
    XResetScreenSaver(x);
    EXPECT_TRUE(xharness::WaitUntil([&] { return ScreenSaverState(x) == ScreenSaverOn; }, 10s))
        << "the screen saver did not start (state " << ScreenSaverState(x) << ")";
    EXPECT_TRUE(program.Running());
    XResetScreenSaver(x);
    EXPECT_TRUE(testsupport::EndWithEscape(x, window));
    EXPECT_TRUE(testsupport::ExitsWith(program, 0));
}

// --- A second X screen ---

// DISPLAY=:N.1 names screen 1: the window goes there, and the desktop's format is that
// screen's, even with a screen 0 of 8 bits a pixel that the device could not draw on.
TEST(SecondScreen, HasTheWindowAndGivesTheDesktopFormat) {
    xharness::DisplayOptions options;
    options.screens = {{800, 600, 8}, {1024, 768, 24}};
    xharness::VirtualDisplay display(options);
    const std::string second = xharness::Concat(display.Name(), ".1");
    Display* x = XOpenDisplay(second.c_str());
    ASSERT_NE(x, nullptr);
    xharness::ChildProcess program({ProgramPath}, {{"DISPLAY", second}});
    Window window = 0;
    ASSERT_TRUE(testsupport::FindWindow(x, "Quorvel", program, window)) << "on screen 1";
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(display.Connection(), "Quorvel"));
    EXPECT_TRUE(testsupport::WaitForTriangle(x, window, Exactly));
    EXPECT_TRUE(testsupport::EndWithEscape(x, window));
    EXPECT_TRUE(testsupport::ExitsWith(program, 0));
    XCloseDisplay(x);
}

} // namespace
