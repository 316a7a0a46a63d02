// End-to-end checks of the quorvel program, each on a private virtual X display.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "param_case.h"
#include "running_program.h"
#include "screenshots.h"
#include "xharness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace std::chrono_literals;

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

const std::string ProgramPath = QUORVEL_EXE;
const std::string ErrorLine = "Error: Unable to create a Direct3D interface\n";

// The program inherits the test's environment, with the leak checker's list of third-party
// leaks that the test presets set.
std::vector<std::pair<std::string, std::string>> Environment(const std::string& display) {
    return {{"DISPLAY", display}};
}

// The program running on its own display, with its window found.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        display_.emplace(1280, 1024, depth_);
        auto environment = Environment(display_->Name());
        environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
        program_.emplace(std::vector<std::string>{ProgramPath}, environment);
        ASSERT_TRUE(testsupport::FindWindow(Connection(), "Quorvel", *program_, window_));
    }

    void TearDown() override {
        if (program_ && program_->Running()) {
            ADD_FAILURE() << "the program was still running at the end of the test";
        }
    }

    Display* Connection() { return display_->Connection(); }

    // Waits until the window shows the image given, within tolerance levels in each channel.
    void ExpectImage(const xharness::Image& expected, int tolerance) {
        EXPECT_TRUE(testsupport::WaitForImage(Connection(), window_, expected, tolerance));
    }

    // Waits until the window shows the expected image at its current size.
    void ExpectTriangle(double edgeTolerance) {
        EXPECT_TRUE(
            testsupport::WaitForTriangle(Connection(), window_, {.edgeTolerance = edgeTolerance}));
    }

    void ExpectExitZeroAndWindowGone() {
        EXPECT_TRUE(testsupport::ExitsWith(*program_, 0));
        EXPECT_FALSE(xharness::AnyMappedWindowTitled(Connection(), "Quorvel"));
    }

    std::vector<std::pair<std::string, std::string>> extraEnvironment_;
    int depth_ = 24;
    std::optional<xharness::VirtualDisplay> display_;
    std::optional<xharness::ChildProcess> program_;
    Window window_ = 0;
};

TEST_F(Program, ShowsTheTriangleInItsOwnWindowAndEscapeEndsIt) {
    EXPECT_EQ(xharness::WindowTitle(Connection(), window_), "Quorvel");
    EXPECT_EQ(xharness::WindowClass(Connection(), window_), "QUORVELCLASS");
    EXPECT_EQ(xharness::WindowSize(Connection(), window_), std::make_pair(640, 480));
    // Where the program asked: the window manager's frame, where there is one, as on Windows.
    EXPECT_EQ(xharness::OuterPosition(Connection(), window_), std::make_pair(80, 80));

    // At the size the back buffer was made with, coverage follows Direct3D's rules exactly.
    ExpectTriangle(0.0);

    // A window manager gives a new window the keyboard focus, and Escape then works at once; on
    // a bare display the test gives it the focus.
    if (display_->Managed()) {
        EXPECT_TRUE(
            xharness::WaitUntil([&] { return xharness::HasFocus(Connection(), window_); }, 10s))
            << "no focus at start";
    } else {
        EXPECT_TRUE(xharness::FocusWindow(Connection(), window_));
    }
    xharness::PressKey(Connection(), XK_Escape);
    ExpectExitZeroAndWindowGone();
}

// The window manager's maximise stretches the image over the screen's work area; giving the
// window its size back brings back the exact image.
TEST_F(Program, MaximisedAndRestoredByTheWindowManager) {
    if (!display_->Managed()) {
        xharness::RequestClose(Connection(), window_);
        ExpectExitZeroAndWindowGone();
        GTEST_SKIP() << "no window manager on the display (XHARNESS_WINDOW_MANAGER)";
    }
    ExpectTriangle(0.0);
    xharness::Maximise(Connection(), window_, true);
    std::pair<int, int> size;
    ASSERT_TRUE(xharness::WaitUntil(
        [&] {
            size = xharness::WindowSize(Connection(), window_);
            return size.first > 1000 && size.second > 800;
        },
        10s))
        << "not maximised: " << size.first << "x" << size.second;
    ExpectImage(xharness::Stretched(xharness::ExpectedTriangle(640, 480), size.first, size.second),
                3);
    xharness::Maximise(Connection(), window_, false);
    ASSERT_TRUE(xharness::WaitUntil(
        [&] { return xharness::WindowSize(Connection(), window_) == std::pair(640, 480); }, 10s));
    ExpectTriangle(0.0);
    EXPECT_TRUE(testsupport::EndWithEscape(Connection(), window_));
    ExpectExitZeroAndWindowGone();
}

TEST_F(Program, OtherKeysChangeNothing) {
    EXPECT_TRUE(xharness::FocusWindow(Connection(), window_));
    for (KeySym key : {XK_a, XK_Return, XK_space, XK_q, XK_F4}) {
        xharness::PressKey(Connection(), key);
    }
    // Long enough for the keys to have been handled many frames over.
    EXPECT_FALSE(program_->WaitExit(1s).has_value());
    EXPECT_TRUE(xharness::AnyMappedWindowTitled(Connection(), "Quorvel"));
    ExpectTriangle(0.0);

    xharness::PressKey(Connection(), XK_Escape);
    ExpectExitZeroAndWindowGone();
}

TEST_F(Program, CloseRequestEndsItLikeEscape) {
    xharness::RequestClose(Connection(), window_);
    ExpectExitZeroAndWindowGone();
    EXPECT_EQ(program_->CapturedStderr(), "");
}

// Resizing the window stretches the 640 x 480 back buffer onto the new client area with linear
// filtering, as the platform's runtime does: each step of a case is one resize, compared with
// the expected image stretched in the same way (a new size only shows if drawing went on).
// Every way of presenting stretches on its own: as images (QUORVEL_PLATFORM_PRESENT shm or
// putimage) or through buffer swaps (gl), on 24- and 16-bit desktops; odd widths give 16-bit
// images rows padded beyond the pixels.
struct ResizeStep {
    const char* what;
    int width;
    int height;
};

struct ResizeCase {
    const char* name;
    int depth;
    const char* present; // QUORVEL_PLATFORM_PRESENT
    std::vector<ResizeStep> steps;
};

class ResizedProgram : public Program, public ::testing::WithParamInterface<ResizeCase> {
protected:
    void SetUp() override {
        depth_ = GetParam().depth;
        extraEnvironment_ = {{"QUORVEL_PLATFORM_PRESENT", GetParam().present}};
        Program::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(
    Presents, ResizedProgram,
    ::testing::Values(
        ResizeCase{"SharedImages",
                   24,
                   "shm",
                   {{"width only", 900, 480},
                    {"height only", 900, 700},
                    {"both, odd", 641, 481},
                    {"both, smaller", 320, 240}}},
        ResizeCase{"PlainImages", 24, "putimage", {{"both, odd", 643, 300}}},
        ResizeCase{"BufferSwaps", 24, "gl", {{"both", 900, 300}, {"height only", 900, 600}}},
        ResizeCase{"SharedImages16Bits",
                   16,
                   "shm",
                   {{"odd width only", 641, 480}, {"height only", 641, 700}, {"both", 900, 301}}},
        ResizeCase{"PlainImages16Bits", 16, "putimage", {{"both, odd", 641, 481}}}),
    CaseName{});

TEST_P(ResizedProgram, ShowsTheBackBufferStretchedToEachNewSize) {
    ExpectTriangle(0.0);
    const xharness::Image backBuffer = xharness::ExpectedTriangle(640, 480);
    // Rounding: measured within 1 level at 24 bits; a 16-bit desktop rounds each channel to 5 or
    // 6 bits before and after the stretch (measured within 9). A pixel filtered another way, or
    // from the wrong place, is tens of levels off.
    const int tolerance = GetParam().depth == 16 ? 12 : 3;
    for (const ResizeStep& step : GetParam().steps) {
        const int width = step.width;
        const int height = step.height;
        SCOPED_TRACE(
            xharness::Concat(step.what, ": ", std::to_string(width), "x", std::to_string(height)));
        xharness::ResizeWindow(Connection(), window_, width, height);
        ASSERT_TRUE(xharness::WaitUntil(
            [&] { return xharness::WindowSize(Connection(), window_) == std::pair(width, height); },
            10s));
        ExpectImage(xharness::Stretched(backBuffer, width, height), tolerance);
    }
    // Back at the back buffer's size, the exact image again.
    xharness::ResizeWindow(Connection(), window_, 640, 480);
    ExpectTriangle(0.0);
    EXPECT_TRUE(testsupport::EndWithEscape(Connection(), window_));
    ExpectExitZeroAndWindowGone();
}

// Ways the display loses what the window shows, and their undoing. An unchanged frame is not
// put on the window again unless the display may have lost it: each of these must bring the
// image back.
struct LossCase {
    const char* name;
    void (*lose)(Display*, Window program, Window cover);
    void (*restore)(Display*, Window program, Window cover);
};

const LossCase LossCases[] = {
    // Another window over the triangle's middle: the program keeps drawing meanwhile.
    {"PartlyCovered",
     [](Display* x, Window, Window cover) {
         XMoveResizeWindow(x, cover, 280, 230, 240, 180);
         XMapRaised(x, cover);
     },
     [](Display* x, Window, Window cover) { XUnmapWindow(x, cover); }},
    // Covered whole: the program idles until it can be seen again.
    {"FullyCovered",
     [](Display* x, Window, Window cover) {
         XMoveResizeWindow(x, cover, 40, 40, 720, 560);
         XMapRaised(x, cover);
     },
     [](Display* x, Window, Window cover) { XUnmapWindow(x, cover); }},
    {"Unmapped", [](Display* x, Window program, Window) { XUnmapWindow(x, program); },
     [](Display* x, Window program, Window) { XMapWindow(x, program); }},
    {"MovedOffScreen",
     [](Display* x, Window program, Window) { XMoveWindow(x, program, -3000, 0); },
     [](Display* x, Window program, Window) { XMoveWindow(x, program, 80, 80); }},
    {"HalfOffScreen", [](Display* x, Window program, Window) { XMoveWindow(x, program, -320, 80); },
     [](Display* x, Window program, Window) { XMoveWindow(x, program, 80, 80); }},
};

class LostImage : public Program, public ::testing::WithParamInterface<LossCase> {
protected:
    void LoseAndGetBack() {
        ExpectTriangle(0.0);
        Display* x = Connection();
        const int screen = DefaultScreen(x);
        const Window cover = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, 1, 1, 0,
                                                 WhitePixel(x, screen), WhitePixel(x, screen));
        GetParam().lose(x, window_, cover);
        XSync(x, False);
        std::this_thread::sleep_for(300ms); // frames go on meanwhile where they can be seen
        GetParam().restore(x, window_, cover);
        XSync(x, False);
        ExpectTriangle(0.0);
        XDestroyWindow(x, cover);
        testsupport::EndWithEscape(x, window_);
        ExpectExitZeroAndWindowGone();
    }
};

TEST_P(LostImage, ComesBackOnceTheWindowCanBeSeenAgain) {
    LoseAndGetBack();
}

INSTANTIATE_TEST_SUITE_P(Ways, LostImage, ::testing::ValuesIn(LossCases), CaseName{});

// The same through buffer swaps, which keep unchanged frames off the window as images do.
class LostImageOnSwaps : public LostImage {
protected:
    void SetUp() override {
        extraEnvironment_ = {{"QUORVEL_PLATFORM_PRESENT", "gl"}};
        Program::SetUp();
    }
};

TEST_P(LostImageOnSwaps, ComesBackOnceTheWindowCanBeSeenAgain) {
    LoseAndGetBack();
}

INSTANTIATE_TEST_SUITE_P(Ways, LostImageOnSwaps, ::testing::ValuesIn(LossCases), CaseName{});

// Mesa's software rasteriser threads ("llvmpipe-N") in the process.
int RasteriserThreads(pid_t pid) {
    int count = 0;
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.starts_with("llvmpipe-") ? 1 : 0;
    }
    return count;
}

// One triangle a frame is drawn on the program's own thread unless the user's LP_NUM_THREADS
// asks for rasteriser threads, which it then gets.
TEST(RasteriserThreads, NoneUnlessTheUserAsks) {
    for (const auto& [setting, threads] : {std::pair{"", 0}, std::pair{"3", 3}}) {
        SCOPED_TRACE(xharness::Concat("LP_NUM_THREADS=", setting));
        xharness::VirtualDisplay display;
        auto environment = Environment(display.Name());
        std::vector<std::string> unset;
        if (*setting != '\0') {
            environment.emplace_back("LP_NUM_THREADS", setting);
        } else {
            unset.emplace_back("LP_NUM_THREADS");
        }
        xharness::ChildProcess program({ProgramPath}, environment, unset);
        Window window = 0;
        ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Quorvel", program, window));
        EXPECT_TRUE(testsupport::WaitForTriangle(display.Connection(), window));
        EXPECT_EQ(RasteriserThreads(program.Pid()), threads);
        xharness::RequestClose(display.Connection(), window);
        EXPECT_TRUE(testsupport::ExitsWith(program, 0));
    }
}

// Every desktop depth the program can draw on, each with every way the stand-in can present
// (QUORVEL_PLATFORM_PRESENT, and the way it chooses itself), and the way the stand-in reports it
// used. Buffer swaps are refused where the window does not have eight bits a channel. Every way
// must show the exact coverage, and the same pixels as the first way of its depth (at 24 bits
// the buffer swaps, which is how frames were first shown).
struct DepthCase {
    const char* name;
    int depth;
    std::vector<std::pair<std::string, std::string>> presents; // asked for, used
    std::vector<std::string> serverOptions = {};
};

class DesktopDepth : public ::testing::TestWithParam<DepthCase> {};

const std::string Shared = "shared-memory images";
const std::string Plain = "images through the connection";
const std::string Swaps = "buffer swaps";

TEST_P(DesktopDepth, EveryPresentShowsTheSameExactTriangle) {
    xharness::VirtualDisplay display(1280, 1024, GetParam().depth, GetParam().serverOptions);
    std::optional<xharness::Image> first;
    for (const auto& [asked, used] : GetParam().presents) {
        SCOPED_TRACE(xharness::Concat("QUORVEL_PLATFORM_PRESENT=", asked));
        auto environment = Environment(display.Name());
        environment.emplace_back("QUORVEL_PLATFORM_PRESENT", asked);
        environment.emplace_back("QUORVEL_PLATFORM_VERBOSE", "1");
        xharness::ChildProcess program({ProgramPath}, environment);
        Window window = 0;
        ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Quorvel", program, window));
        xharness::Image image;
        EXPECT_TRUE(testsupport::WaitForTriangle(
            display.Connection(), window,
            {.edgeTolerance = 0.0, .suffix = xharness::Concat("-", asked), .shot = &image}));
        if (first) {
            EXPECT_TRUE(image.pixels == first->pixels) << "differs from the first way's image";
        } else {
            first = image;
        }
        EXPECT_TRUE(testsupport::EndWithEscape(display.Connection(), window));
        EXPECT_TRUE(testsupport::ExitsWith(program, 0));
        EXPECT_NE(program.CapturedStderr().find(xharness::Concat("Present: ", used, "\n")),
                  std::string::npos)
            << program.CapturedStderr();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DesktopDepth,
    ::testing::Values(
        DepthCase{
            "Bits24", 24, {{"gl", Swaps}, {"", Shared}, {"shm", Shared}, {"putimage", Plain}}},
        DepthCase{"Bits16", 16, {{"", Shared}, {"putimage", Plain}, {"gl", Shared}}},
        DepthCase{"Bits30", 30, {{"", Shared}, {"putimage", Plain}, {"gl", Shared}}},
        // A display without shared memory, as a remote one is: images through the connection.
        DepthCase{"Bits16WithoutSharedMemory",
                  16,
                  {{"", Plain}, {"shm", Plain}},
                  {"-extension", "MIT-SHM"}}),
    CaseName{});

// Desktops the program cannot draw on: a palette (8 bits) or 15 bits. As under the real
// runtime, the device cannot be had: the box, then exit 1, and never the main window.
struct UnusableDepthCase {
    const char* name;
    int depth;
    const char* message;
};

class UnusableDesktopDepth : public ::testing::TestWithParam<UnusableDepthCase> {};

TEST_P(UnusableDesktopDepth, ShowsTheMessageAndExitsWithOne) {
    const auto& [name, depth, message] = GetParam();
    xharness::VirtualDisplay display(1280, 1024, depth);
    xharness::ChildProcess program({ProgramPath}, Environment(display.Name()));
    Window box = 0;
    ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Error", program, box));
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(display.Connection(), "Quorvel"));
    xharness::RequestClose(display.Connection(), box);
    EXPECT_TRUE(testsupport::ExitsWith(program, 1));
    EXPECT_NE(program.CapturedStderr().find(xharness::Concat("Error: ", message, "\n")),
              std::string::npos)
        << program.CapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(
    Depths, UnusableDesktopDepth,
    ::testing::Values(UnusableDepthCase{"Bits8", 8, "Unable to create a Direct3D interface"},
                      UnusableDepthCase{"Bits15", 15, "Unable to create a Direct3D device"}),
    CaseName{});

TEST(StartupFailure, NoDisplayPrintsTheMessageAndExitsWithOne) {
    // No display at all: no box can be shown, so standard error carries the message (and
    // after it the platform's reason).
    xharness::ChildProcess program({ProgramPath}, Environment(""), {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_TRUE(testsupport::ExitsWith(program, 1));
    EXPECT_EQ(program.CapturedStderr().substr(0, ErrorLine.size()), ErrorLine);
}

TEST(StartupFailure, NoOpenGLShowsTheMessageBoxButNeverTheWindow) {
    xharness::VirtualDisplay display;
    auto environment = Environment(display.Name());
    environment.emplace_back("LIBGL_DRIVERS_PATH", "/nonexistent"); // no OpenGL driver to load
    xharness::ChildProcess program({ProgramPath}, environment);

    // The modal box, titled with the caption, waits for the user.
    Window box = 0;
    ASSERT_TRUE(testsupport::FindWindow(display.Connection(), "Error", program, box));
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(display.Connection(), "Quorvel"));
    EXPECT_FALSE(program.WaitExit(200ms).has_value()) << "the box did not wait for the user";
    xharness::RequestClose(display.Connection(), box);

    EXPECT_TRUE(testsupport::ExitsWith(program, 1));
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(display.Connection(), "Quorvel"));
    // Mesa may add its own warnings about the missing driver; the message is a line of its own.
    EXPECT_NE(
        xharness::Concat("\n", program.CapturedStderr()).find(xharness::Concat("\n", ErrorLine)),
        std::string::npos)
        << program.CapturedStderr();
}

} // namespace
