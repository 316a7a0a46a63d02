// End-to-end checks of the quorvel program under conditions a user meets: that it keeps
// drawing at the display's pace and idles while its window cannot be seen, that Alt+Escape is
// not Escape, that closed or broken standard streams do no harm, that a signal takes the
// message box with the program, and that a driver without the device's colour format and an
// unreachable display fail with the message and the reason.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "param_case.h"
#include "test_file.h"
#include "running_program.h"
#include "screenshots.h"
#include "xharness.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

const std::string ProgramPath = QUORVEL_EXE;
const std::string NoInterface = "Error: Unable to create a Direct3D interface\n";
const std::string NoDevice = "Error: Unable to create a Direct3D device\n";

// Xvfb reports no refresh rate, so the program paces itself to 60 Hz.
constexpr double RefreshRate = 60.0;

// The frames the program has presented so far: their times, in nanoseconds.
std::vector<long long> FramesLogged(const std::string& path) {
    std::vector<long long> frames;
    std::ifstream log(path);
    for (std::string line; std::getline(log, line);) {
        if (!line.empty()) {
            frames.push_back(std::stoll(line));
        }
    }
    return frames;
}

// CPU time the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream stat(xharness::Concat("/proc/", std::to_string(pid), "/stat"));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) { // utime, stime
            ticks += std::stol(field);
        }
    }
    return ticks;
}

// The program on its own display, with its frames logged.
class Running : public ::testing::Test {
protected:
    void Start(std::vector<std::pair<std::string, std::string>> extra = {},
               const xharness::DisplayOptions& options = {}) {
        display_.emplace(options);
        extra.emplace_back("DISPLAY", display_->Name());
        extra.emplace_back("QUORVEL_PLATFORM_FRAME_LOG", frames_.Path());
        program_.emplace(std::vector<std::string>{ProgramPath}, extra);
        ASSERT_TRUE(testsupport::FindWindow(Connection(), "Quorvel", *program_, window_));
    }

    void TearDown() override {
        if (program_ && program_->Running()) {
            EXPECT_TRUE(testsupport::EndWithEscape(Connection(), window_));
            EXPECT_TRUE(testsupport::ExitsWith(*program_, 0));
        }
    }

    Display* Connection() { return display_->Connection(); }
    std::size_t FrameCount() { return FramesLogged(frames_.Path()).size(); }

    // Waits until frames come again after the count given.
    bool DrawsAgainAfter(std::size_t count) {
        return xharness::WaitUntil([&] { return FrameCount() > count + 2; }, 10s);
    }

    std::optional<xharness::VirtualDisplay> display_;
    testsupport::TestFile frames_{"frames"};
    std::optional<xharness::ChildProcess> program_;
    Window window_ = 0;
};

// Lets the program draw for two seconds, then expects of the last 1.5 s, in three parts: a
// frame in every part, and in all no more than factor times as many as a display refreshing at
// the rate given shows.
void ExpectPacedAt(const std::string& frameLog, double rate, double factor) {
    std::this_thread::sleep_for(2s);
    const std::vector<long long> frames = FramesLogged(frameLog);
    ASSERT_FALSE(frames.empty());
    const long long end = frames.back();
    const long long part = 500'000'000;
    int perPart[3] = {0, 0, 0};
    for (long long frame : frames) {
        const long long before = end - frame;
        if (before < 3 * part) {
            ++perPart[2 - before / part];
        }
    }
    // The last part ends with the last frame, so it was drawn after the wait began.
    ASSERT_GE(end, frames.front() + 3 * part) << "the program stopped drawing early";
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(perPart[i], 0) << "no frame in part " << i << " of the last 1.5 s";
    }
    EXPECT_LE(perPart[0] + perPart[1] + perPart[2], factor * rate * 1.5) << "frames in 1.5 s";
}

TEST_F(Running, KeepsDrawingAtNoMoreThanTheDisplaysPace) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectPacedAt(frames_.Path(), RefreshRate, 1.5);
}

// On a desktop at 30 Hz (a display mode of Xorg's dummy driver, as a monitor's) the program
// draws at no more than that pace, where it would draw at 60 Hz if the rate were lost on the
// way to the device.
TEST_F(Running, PacesToTheDesktopsRefreshRate) {
    xharness::DisplayOptions options;
    options.refreshRate = 30;
    ASSERT_NO_FATAL_FAILURE(Start({}, options));
    ExpectPacedAt(frames_.Path(), options.refreshRate, 1.25);
}

// A window of another program over part of the screen, placed exactly where asked (no window
// manager moves it), and its removal.
Window Cover(Display* x, int left, int top, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    const Window cover =
        XCreateWindow(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    return cover;
}

// Ways the window stops being seen, as a window manager or the user would make them, and
// their undoing; under a compositing manager, which has every window drawn off-screen and tells
// none of them it is covered, too.
struct HidingCase {
    const char* name;
    void (*hide)(Display*, Window);
    void (*show)(Display*, Window);
    bool compositor = false;
    // False where a window manager keeps part of every window on the screen, as openbox does
    // with a window moved off it.
    bool underWindowManager = true;
};

class HiddenWindow : public Running, public ::testing::WithParamInterface<HidingCase> {};

TEST_P(HiddenWindow, DrawsNothingAndIdlesUntilShownAgain) {
    xharness::DisplayOptions options;
    options.compositor = GetParam().compositor;
    ASSERT_NO_FATAL_FAILURE(Start({}, options));
    if (display_->Managed() && !GetParam().underWindowManager) {
        GTEST_SKIP() << "the window manager keeps part of the window on the screen";
    }
    ASSERT_TRUE(DrawsAgainAfter(0));
    GetParam().hide(Connection(), window_);
    XSync(Connection(), False);
    std::this_thread::sleep_for(300ms); // for the frame in flight
    const std::size_t hidden = FrameCount();
    const long cpuBefore = CpuTicks(program_->Pid());
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(FrameCount(), hidden) << "frames drawn while hidden";
    // An idle process: far below the tenth of a second a busy one would use.
    EXPECT_LT(CpuTicks(program_->Pid()) - cpuBefore, sysconf(_SC_CLK_TCK) / 10);

    GetParam().show(Connection(), window_);
    XSync(Connection(), False);
    EXPECT_TRUE(DrawsAgainAfter(FrameCount())) << "not drawn again once shown";
}

void MoveOffScreen(Display* x, Window w) {
    XMoveWindow(x, w, -3000, -3000);
}
void MoveBack(Display* x, Window w) {
    XMoveWindow(x, w, 80, 80);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HiddenWindow,
    ::testing::Values(HidingCase{"Unmapped", [](Display* x, Window w) { XUnmapWindow(x, w); },
                                 [](Display* x, Window w) { XMapWindow(x, w); }},
                      HidingCase{"Minimised",
                                 [](Display* x, Window w) { xharness::Minimise(x, w); },
                                 [](Display* x, Window w) { xharness::Restore(x, w); }},
                      HidingCase{"OffScreen", MoveOffScreen, MoveBack, false, false},
                      HidingCase{"OffScreenUnderCompositor", MoveOffScreen, MoveBack, true, false}),
    CaseName{});

// Ways the window stays partly in sight: it keeps drawing, on a bare display and under a
// compositing manager alike.
struct PartlySeenCase {
    const char* name;
    void (*change)(Display*, Window);
    bool compositor = false;
};

class PartlySeenWindow : public Running, public ::testing::WithParamInterface<PartlySeenCase> {};

TEST_P(PartlySeenWindow, KeepsDrawing) {
    xharness::DisplayOptions options;
    options.compositor = GetParam().compositor;
    ASSERT_NO_FATAL_FAILURE(Start({}, options));
    ASSERT_TRUE(DrawsAgainAfter(0));
    GetParam().change(Connection(), window_);
    XSync(Connection(), False);
    std::this_thread::sleep_for(300ms); // for the display's notices to arrive
    EXPECT_TRUE(DrawsAgainAfter(FrameCount())) << "stopped drawing";
}

void CoverCorner(Display* x, Window w) {
    const auto [left, top] = xharness::OuterPosition(x, w);
    Cover(x, left + 400, top + 300, 400, 300);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PartlySeenWindow,
    ::testing::Values(PartlySeenCase{"CornerCovered", CoverCorner},
                      PartlySeenCase{"CornerCoveredUnderCompositor", CoverCorner, true},
                      PartlySeenCase{"HalfOffScreen",
                                     [](Display* x, Window w) { XMoveWindow(x, w, -320, 80); }}),
    CaseName{});

void PressWithModifier(Display* x, KeySym modifier, KeySym key) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, modifier), True, CurrentTime);
    xharness::PressKey(x, key);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, modifier), False, CurrentTime);
    XSync(x, False);
}

TEST_F(Running, AltEscapeIsNotEscapeButShiftEscapeIs) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(xharness::FocusWindow(Connection(), window_));
    PressWithModifier(Connection(), XK_Alt_L, XK_Escape);
    EXPECT_FALSE(program_->WaitExit(1s).has_value()) << "Alt+Escape closed the window";
    EXPECT_TRUE(DrawsAgainAfter(FrameCount()));
    PressWithModifier(Connection(), XK_Shift_L, XK_Escape);
    EXPECT_TRUE(testsupport::ExitsWith(*program_, 0));
}

TEST_F(Running, AltF4ClosesItAsOnThePlatform) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(xharness::FocusWindow(Connection(), window_));
    PressWithModifier(Connection(), XK_Alt_L, XK_F4);
    EXPECT_TRUE(testsupport::ExitsWith(*program_, 0));
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(Connection(), "Quorvel"));
}

// --- Standard streams ---

// The program started with its standard streams arranged as the test says, which the
// harness's child process cannot do. Killed and reaped at the end if still running.
class BareProcess {
public:
    enum class Streams { ErrorClosed, AllClosed, BrokenPipe, FullPipe };

    BareProcess(Streams streams, const std::vector<std::string>& environment) {
        int pipeFds[2] = {-1, -1};
        const bool piped = streams == Streams::BrokenPipe || streams == Streams::FullPipe;
        if (piped) {
            EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        }
        if (streams == Streams::FullPipe) {
            // Filled without blocking, then blocking again: the program gets a pipe as it
            // would find it behind a reader that has stopped.
            fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
            const std::string chunk(4096, 'x');
            while (write(pipeFds[1], chunk.data(), chunk.size()) > 0) {
            }
            fcntl(pipeFds[1], F_SETFL, 0);
            full_ = pipeFds[0];
        }
        std::vector<char*> envp;
        std::vector<std::string> entries;
        for (char** e = environ; *e != nullptr; ++e) {
            entries.emplace_back(*e);
        }
        entries.insert(entries.end(), environment.begin(), environment.end());
        for (auto& e : entries) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(ProgramPath.c_str()), nullptr};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);
            }
            if (streams == Streams::AllClosed) {
                close(0);
                close(1);
            }
            if (piped) {
                dup2(pipeFds[1], 2);
            } else {
                close(2);
            }
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        if (piped) {
            close(pipeFds[1]);
            if (streams == Streams::BrokenPipe) {
                close(pipeFds[0]); // nobody reads: a write gets EPIPE, or SIGPIPE
            }
        }
    }

    ~BareProcess() {
        if (!exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (full_ >= 0) {
            close(full_);
        }
    }

    std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
        xharness::WaitUntil(
            [&] {
                int status = 0;
                if (!exitCode_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return exitCode_.has_value();
            },
            timeout);
        return exitCode_;
    }

private:
    pid_t pid_ = -1;
    int full_ = -1;
    std::optional<int> exitCode_;
};

struct ClosedStreamsCase {
    const char* name;
    BareProcess::Streams streams;
};

class ClosedStandardStreams : public ::testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(ClosedStandardStreams, StillGiveTheWindowAndAnOrdinaryExit) {
    xharness::VirtualDisplay display;
    // vblank_mode=0 makes Mesa warn on standard error at once: into the display connection,
    // were that the first descriptor free.
    BareProcess program(GetParam().streams,
                        {xharness::Concat("DISPLAY=", display.Name()), "vblank_mode=0"});
    Window window = 0;
    ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Quorvel", program, window, 20s));
    EXPECT_TRUE(testsupport::EndWithEscape(display.Connection(), window));
    EXPECT_TRUE(testsupport::ExitsWith(program, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedStandardStreams,
    ::testing::Values(ClosedStreamsCase{"ErrorClosed", BareProcess::Streams::ErrorClosed},
                      ClosedStreamsCase{"AllClosed", BareProcess::Streams::AllClosed}),
    CaseName{});

struct BrokenStreamCase {
    const char* name;
    BareProcess::Streams streams;
    bool withDisplay; // a display without OpenGL: the box appears; else no display at all
};

class BrokenStandardError : public ::testing::TestWithParam<BrokenStreamCase> {};

TEST_P(BrokenStandardError, NeitherKillsNorStopsTheProgramAtAStartupFailure) {
    const auto& [name, streams, withDisplay] = GetParam();
    std::optional<xharness::VirtualDisplay> display;
    std::vector<std::string> environment = {"DISPLAY=:65000"}; // no such display
    if (withDisplay) {
        display.emplace();
        environment = {xharness::Concat("DISPLAY=", display->Name()),
                       "LIBGL_DRIVERS_PATH=/nonexistent"};
    }
    BareProcess program(streams, environment);
    if (withDisplay) {
        Window box = 0;
        ASSERT_TRUE(testsupport::FindWindow(display->Connection(), "Error", program, box, 20s));
        xharness::RequestClose(display->Connection(), box);
    }
    EXPECT_TRUE(testsupport::ExitsWith(program, 1, 20s));
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, BrokenStandardError,
    ::testing::Values(BrokenStreamCase{"BrokenNoDisplay", BareProcess::Streams::BrokenPipe, false},
                      BrokenStreamCase{"BrokenWithBox", BareProcess::Streams::BrokenPipe, true},
                      BrokenStreamCase{"FullNoDisplay", BareProcess::Streams::FullPipe, false},
                      BrokenStreamCase{"FullWithBox", BareProcess::Streams::FullPipe, true}),
    CaseName{});

// --- The message box and signals ---

// The processes the program has started (the box's among them).
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::ifstream list(xharness::Concat("/proc/", std::to_string(pid), "/task/",
                                        std::to_string(pid), "/children"));
    std::vector<pid_t> children;
    for (pid_t child; list >> child;) {
        children.push_back(child);
    }
    return children;
}

// Gone, or ended and only waiting to be reaped.
bool Ended(pid_t pid) {
    std::ifstream stat(xharness::Concat("/proc/", std::to_string(pid), "/stat"));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    return text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z";
}

struct SignalCase {
    const char* name;
    int signal;
};

class SignalWithBox : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalWithBox, TakesTheBoxWithTheProgram) {
    xharness::VirtualDisplay display;
    xharness::ChildProcess program(
        {ProgramPath}, {{"DISPLAY", display.Name()}, {"LIBGL_DRIVERS_PATH", "/nonexistent"}});
    Window box = 0;
    ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Error", program, box));
    const std::vector<pid_t> children = ChildrenOf(program.Pid());
    kill(program.Pid(), GetParam().signal);
    EXPECT_TRUE(testsupport::ExitsWith(program, 128 + GetParam().signal, 10s));
    EXPECT_TRUE(xharness::WaitUntil(
        [&] { return !xharness::AnyMappedWindowTitled(display.Connection(), "Error"); }, 10s))
        << "the box stayed on the display";
    for (pid_t child : children) {
        EXPECT_TRUE(xharness::WaitUntil([&] { return Ended(child); }, 10s))
            << "process " << child << " outlived the program";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWithBox,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         CaseName{});

// --- Start-up failures: the message, then the platform's reason ---

// The standard error's lines from the message on, Mesa's own warnings before it left out.
std::string FromMessageOn(const std::string& text, const std::string& message) {
    const std::size_t at = xharness::Concat("\n", text).find(xharness::Concat("\n", message));
    return at == std::string::npos ? text : text.substr(at);
}

struct ColourFormatCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> driver;
    bool drawn;
};

class DriverColourFormat : public ::testing::TestWithParam<ColourFormatCase> {};

TEST_P(DriverColourFormat, IsRequiredOfTheDevice) {
    xharness::VirtualDisplay display;
    auto environment = GetParam().driver;
    environment.emplace_back("DISPLAY", display.Name());
    xharness::ChildProcess program({ProgramPath}, environment);
    if (GetParam().drawn) {
        Window window = 0;
        ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Quorvel", program, window));
        EXPECT_TRUE(
            testsupport::WaitForTriangle(display.Connection(), window, {.edgeTolerance = 0.0}));
        EXPECT_TRUE(testsupport::EndWithEscape(display.Connection(), window));
        EXPECT_TRUE(testsupport::ExitsWith(program, 0));
        return;
    }
    Window box = 0;
    ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Error", program, box));
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(display.Connection(), "Quorvel"));
    xharness::RequestClose(display.Connection(), box);
    EXPECT_TRUE(testsupport::ExitsWith(program, 1));
    const std::string text = FromMessageOn(program.CapturedStderr(), NoDevice);
    EXPECT_EQ(text.substr(0, NoDevice.size() + 8), NoDevice + "Reason: ") << text;
    EXPECT_NE(text.find("BGRA"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverColourFormat,
    ::testing::Values(ColourFormatCase{"WithoutTheExtension",
                                       {{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_vertex_array_bgra"}},
                                       false},
                      ColourFormatCase{"ClaimingVersion33WithoutIt",
                                       {{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_vertex_array_bgra"},
                                        {"MESA_GL_VERSION_OVERRIDE", "3.3COMPAT"}},
                                       false},
                      ColourFormatCase{"Version31WithTheExtension",
                                       {{"MESA_GL_VERSION_OVERRIDE", "3.1COMPAT"}},
                                       true}),
    CaseName{});

struct ReasonCase {
    const char* name;
    int depth;            // of the virtual display; 0: no display at all
    const char* display;  // DISPLAY when there is no virtual display; null: unset
    const char* variable; // one more variable for the program, or null
    std::string message;  // the line of the message
    std::string reason;   // how the reason line begins
};

class StartupFailureReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(StartupFailureReason, FollowsTheMessageOnALineOfItsOwn) {
    const ReasonCase& c = GetParam();
    std::optional<xharness::VirtualDisplay> display;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> unset = {"WAYLAND_DISPLAY"};
    if (c.depth != 0) {
        display.emplace(1280, 1024, c.depth);
        environment.emplace_back("DISPLAY", display->Name());
    } else if (c.display != nullptr) {
        environment.emplace_back("DISPLAY", c.display);
    } else {
        unset.emplace_back("DISPLAY");
    }
    if (c.variable != nullptr) {
        const std::string variable = c.variable;
        environment.emplace_back(variable.substr(0, variable.find('=')),
                                 variable.substr(variable.find('=') + 1));
    }
    xharness::ChildProcess program({ProgramPath}, environment, unset);
    if (display) {
        Window box = 0;
        ASSERT_TRUE(testsupport::FindWindow(display->Connection(), "Error", program, box));
        xharness::RequestClose(display->Connection(), box);
    }
    EXPECT_TRUE(testsupport::ExitsWith(program, 1));
    const std::string text = FromMessageOn(program.CapturedStderr(), c.message);
    const std::string expected = c.message + "Reason: " + c.reason;
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    if (!display) { // nothing else writes there: the message and the reason are all
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartupFailureReason,
    ::testing::Values(
        ReasonCase{"DisplayNotSet", 0, nullptr, nullptr, NoInterface,
                   "no X display could be opened: DISPLAY is not set"},
        ReasonCase{"NoSuchDisplay", 0, ":65000", nullptr, NoInterface,
                   "no X display could be opened at DISPLAY=:65000"},
        ReasonCase{"NoOpenGLDriver", 24, nullptr, "LIBGL_DRIVERS_PATH=/nonexistent", NoInterface,
                   "no OpenGL window could be made on the display"},
        // A driver of OpenGL 2.1 has no framebuffer objects in its core: refused at the start,
        // never a half-working device.
        ReasonCase{"OpenGL21", 24, nullptr, "MESA_GL_VERSION_OVERRIDE=2.1", NoInterface,
                   "OpenGL 3.0 or later is needed (framebuffer objects); the driver gives OpenGL "
                   "2.1"},
        ReasonCase{"Desktop15Bits", 15, nullptr, nullptr, NoDevice,
                   "the desktop's pixel format (15 bits a pixel) is not one the device can draw "
                   "in"}),
    CaseName{});

} // namespace
