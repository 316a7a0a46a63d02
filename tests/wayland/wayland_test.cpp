// End-to-end checks of the program on headless Wayland compositors: natively on sway (its
// window, keys, close, idling on another workspace, output scale, resizing), through Xwayland
// when X11 is asked for, and on weston, which offers no seat.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "compositor.h"
#include "param_case.h"
#include "screenshots.h"

#include <X11/keysym.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;
using wltest::Compositor;
using wltest::CompositorOptions;

const std::string ProgramPath = QUORVEL_EXE;
const std::string ErrorLine = "Error: Unable to create a Direct3D interface\n";
const std::string AppId = "quorvel";

using Environment = std::vector<std::pair<std::string, std::string>>;

// The environment with each of the extra variables set, replacing any of the same name.
Environment With(Environment environment, const Environment& extra) {
    for (const auto& variable : extra) {
        std::erase_if(environment,
                      [&](const auto& entry) { return entry.first == variable.first; });
        environment.push_back(variable);
    }
    return environment;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text.append("  ").append(line).append("\n");
    }
    return text;
}

// A file path under the test's working directory, removed at the end.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& name)
        : path_(std::filesystem::absolute(name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove(path_);
    }
    ~TemporaryFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The program on a private sway, natively: no X display.
class OnSway : public ::testing::Test {
protected:
    void Start(const Environment& extra = {}, const CompositorOptions& options = {},
               const std::string& program = ProgramPath) {
        compositor_.emplace(options);
        Environment environment = With(
            compositor_->ProgramEnvironment(),
            {{"QUORVEL_PLATFORM_VERBOSE", "1"}, {"QUORVEL_PLATFORM_FRAME_LOG", frames_.Path()}});
        environment = With(environment, extra);
        program_.emplace(std::vector<std::string>{program}, environment,
                         std::vector<std::string>{"DISPLAY"});
        const auto rect = wltest::WaitForWindow(*compositor_, AppId, 30s);
        ASSERT_TRUE(rect.has_value()) << "no window with app id " << AppId << "; standard error:\n"
                                      << program_->CapturedStderr() << "compositor:\n"
                                      << compositor_->Log();
        rect_ = *rect;
    }

    void TearDown() override {
        if (program_ && program_->Running()) {
            ADD_FAILURE() << "the program was still running at the end of the test";
        }
    }

    // Waits until the window shows the scene at its current size: exactly, as
    // xharness::CheckTriangle with this edgeTolerance sees it; or, with stretched, as the back
    // buffer's exact scene stretched with filtering to that size.
    void ExpectTriangle(double edgeTolerance, int scale = 1, bool stretched = false) {
        xharness::Image image;
        std::vector<std::string> differences;
        xharness::WaitUntil(
            [&] {
                const auto rect = wltest::WindowRect(*compositor_, AppId);
                if (!rect) {
                    differences = {"the window is not shown"};
                    return false;
                }
                rect_ = *rect;
                image = wltest::Screenshot(*compositor_, rect_);
                if (image.width != rect_.width * scale || image.height != rect_.height * scale) {
                    differences = {"no screenshot of the window's size"};
                    return false;
                }
                differences = stretched
                                  ? xharness::CompareImages(
                                        image,
                                        xharness::Stretched(xharness::ExpectedTriangle(640, 480),
                                                            image.width, image.height),
                                        3)
                                  : xharness::CheckTriangle(image, edgeTolerance);
                return differences.empty();
            },
            10s);
        EXPECT_TRUE(differences.empty())
            << "the window does not show the scene:\n"
            << Join(differences)
            << (image.width > 0 ? testsupport::SaveFailedScreenshot(image) : std::string());
    }

    void PressEscape() { compositor_->Run("wtype -k Escape"); }

    void ExpectExitZero() { EXPECT_EQ(program_->WaitExit(30s), 0) << program_->CapturedStderr(); }

    int FrameCount() const { return wltest::LineCount(frames_.Path()); }

    std::optional<Compositor> compositor_;
    TemporaryFile frames_{"frames"};
    std::optional<xharness::ChildProcess> program_;
    wltest::Rect rect_;
};

struct PresentCase {
    const char* name;
    const char* present; // QUORVEL_PLATFORM_PRESENT
    const char* note;    // the verbose line that names the way
};

class NativeWindow : public OnSway, public ::testing::WithParamInterface<PresentCase> {};

// The scene exactly, at the window's own size, with the app id the desktop entry has (whatever
// the executable is called), on the desktop shell and not through Xwayland; in shared-memory
// buffers by default and through buffer swaps when asked for.
TEST_P(NativeWindow, ShowsTheExactTriangleWithTheDesktopEntrysAppId) {
    const PresentCase& c = GetParam();
    Environment extra;
    if (c.present != nullptr) {
        extra.emplace_back("QUORVEL_PLATFORM_PRESENT", c.present);
    }
    TemporaryFile renamed("renamed-program");
    std::error_code linked;
    std::filesystem::create_hard_link(ProgramPath, renamed.Path(), linked);
    if (linked) {
        std::filesystem::copy_file(ProgramPath, renamed.Path());
        std::filesystem::permissions(renamed.Path(), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    }
    ASSERT_NO_FATAL_FAILURE(Start(extra, {}, renamed.Path()));
    EXPECT_EQ(rect_.width, 640);
    EXPECT_EQ(rect_.height, 480);
    ExpectTriangle(0.0);
    const std::string node = wltest::WindowNode(*compositor_, AppId);
    EXPECT_NE(node.find("\"shell\":\"xdg_shell\""), std::string::npos) << node;
    EXPECT_NE(node.find("\"name\":\"Quorvel\""), std::string::npos) << node;
    PressEscape();
    ExpectExitZero();
    EXPECT_NE(program_->CapturedStderr().find(xharness::Concat("Present: ", c.note, "\n")),
              std::string::npos)
        << program_->CapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Paths, NativeWindow,
                         ::testing::Values(PresentCase{"Default", nullptr,
                                                       "shared-memory buffers (wl_shm)"},
                                           PresentCase{"BufferSwaps", "gl", "buffer swaps"}),
                         CaseName{});

struct CloseCase {
    const char* name;
    const char* command; // run as a client of the compositor
};

class Closing : public OnSway, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, EndsTheProgramWithExitCodeZero) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(xharness::WaitUntil([&] { return FrameCount() > 0; }, 10s));
    compositor_->Run(GetParam().command);
    ExpectExitZero();
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing,
                         ::testing::Values(CloseCase{"Escape", "wtype -k Escape"},
                                           CloseCase{"AltF4", "wtype -M alt -k F4 -m alt"},
                                           CloseCase{"CompositorsClose",
                                                     "swaymsg '[app_id=quorvel] kill'"}),
                         CaseName{});

// The compositor sends no frame callbacks to a window on a workspace it does not show: the
// program draws nothing and uses next to no processor time there, and draws at the output's
// pace again once the workspace is shown, in shared-memory buffers and through buffer swaps.
class Idling : public OnSway, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(Idling, OnAnotherWorkspaceAndResumesOnItsOwn) {
    const PresentCase& c = GetParam();
    Environment extra;
    if (c.present != nullptr) {
        extra.emplace_back("QUORVEL_PLATFORM_PRESENT", c.present);
    }
    ASSERT_NO_FATAL_FAILURE(Start(extra));
    // A second of frames first: by then the window shows the same frame over and over, whose
    // frame requests are not every frame's.
    ASSERT_TRUE(xharness::WaitUntil([&] { return FrameCount() > 60; }, 10s));
    compositor_->Run("swaymsg workspace 2");
    // Frames until the next frame request (twice a second), and one on its way, may still come.
    std::this_thread::sleep_for(1s);
    const int hidden = FrameCount();
    const long cpu = wltest::CpuMilliseconds(program_->Pid());
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(FrameCount(), hidden) << "frames drawn on a workspace nobody sees";
    // Drawing every frame here costs several times this; waiting costs nothing.
    EXPECT_LE(wltest::CpuMilliseconds(program_->Pid()) - cpu, 60) << "processor time in 2 s";

    compositor_->Run("swaymsg workspace 1");
    ASSERT_TRUE(xharness::WaitUntil([&] { return FrameCount() > hidden + 2; }, 10s))
        << "no frames once the workspace is shown again";
    const int shown = FrameCount();
    std::this_thread::sleep_for(1500ms);
    const int drawn = FrameCount() - shown;
    EXPECT_GE(drawn, 45) << "frames in 1.5 s at 60 Hz";
    EXPECT_LE(drawn, 135) << "frames in 1.5 s at 60 Hz";
    PressEscape();
    ExpectExitZero();
}

INSTANTIATE_TEST_SUITE_P(Paths, Idling,
                         ::testing::Values(PresentCase{"Default", nullptr,
                                                       "shared-memory buffers (wl_shm)"},
                                           PresentCase{"BufferSwaps", "gl", "buffer swaps"}),
                         CaseName{});

// At output scale 2 the window keeps its size in the output's units, and the compositor doubles
// its buffer: the scene, twice the size.
TEST_F(OnSway, ShowsTheTriangleAtOutputScaleTwo) {
    CompositorOptions options;
    options.scale = 2;
    ASSERT_NO_FATAL_FAILURE(Start({}, options));
    EXPECT_EQ(rect_.width, 640);
    ExpectTriangle(2.0, 2); // doubled by the compositor, not filtered
    PressEscape();
    ExpectExitZero();
}

// A new size, as the user or the compositor gives it, is filled with the scene stretched; so
// is the whole output when the window is made full-screen and when it is tiled.
TEST_F(OnSway, StretchesTheSceneToEverySizeTheCompositorGives) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectTriangle(0.0);
    const auto resized = [&](auto condition) {
        return xharness::WaitUntil(
            [&] {
                const auto rect = wltest::WindowRect(*compositor_, AppId);
                return rect && condition(*rect);
            },
            10s);
    };
    // The size given is the frame's, with sway's title bar and borders.
    compositor_->Run("swaymsg '[app_id=quorvel] resize set 900 500'");
    ASSERT_TRUE(resized([](const wltest::Rect& r) { return r.width > 640 && r.height < 480; }));
    ExpectTriangle(0.0, 1, true);
    compositor_->Run("swaymsg '[app_id=quorvel] fullscreen enable'");
    ASSERT_TRUE(resized([](const wltest::Rect& r) { return r.width == 1280 && r.height == 1024; }));
    ExpectTriangle(0.0, 1, true);
    compositor_->Run("swaymsg '[app_id=quorvel] fullscreen disable, floating disable'");
    ASSERT_TRUE(resized([](const wltest::Rect& r) { return r.width > 1200 && r.height > 900; }));
    ExpectTriangle(0.0, 1, true);
    PressEscape();
    ExpectExitZero();
}

// Xwayland under sway: a program asked for X11 runs there as on any X display, with the
// window manager class of the program; without the request, natively.
struct DriverCase {
    const char* name;
    const char* variable; // set to x11, or nothing
    const char* shell;    // what sway says the window is
};

class DriverChoice : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverChoice, FollowsTheSwitchWithXwaylandAtHand) {
    const DriverCase& c = GetParam();
    CompositorOptions options;
    options.xwayland = true;
    Compositor compositor(options);
    ASSERT_FALSE(compositor.XDisplay().empty()) << compositor.Log();
    Environment environment = compositor.ProgramEnvironment();
    environment.emplace_back("DISPLAY", compositor.XDisplay());
    if (c.variable != nullptr) {
        environment.emplace_back(c.variable, "x11");
    }
    xharness::ChildProcess program({ProgramPath}, environment);
    std::string node;
    ASSERT_TRUE(xharness::WaitUntil(
        [&] {
            node = compositor.Run("swaymsg -r -t get_tree | jq -c 'first(.. | objects | "
                                  "select(.name == \"Quorvel\" and .visible))' 2>/dev/null");
            return node.find("\"shell\"") != std::string::npos;
        },
        30s))
        << program.CapturedStderr() << compositor.Log();
    EXPECT_NE(node.find(xharness::Concat("\"shell\":\"", c.shell, "\"")), std::string::npos)
        << node;
    if (std::string(c.shell) == "xwayland") {
        Display* x = XOpenDisplay(compositor.XDisplay().c_str());
        ASSERT_NE(x, nullptr);
        const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 10s);
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(xharness::WindowClass(x, *window), "QUORVELCLASS");
        XCloseDisplay(x);
    } else {
        EXPECT_NE(node.find("\"app_id\":\"quorvel\""), std::string::npos) << node;
    }
    compositor.Run("swaymsg '[title=Quorvel] kill'");
    EXPECT_EQ(program.WaitExit(30s), 0) << program.CapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Switches, DriverChoice,
                         ::testing::Values(DriverCase{"Native", nullptr, "xdg_shell"},
                                           DriverCase{"PlatformSwitch", "QUORVEL_PLATFORM_VIDEO",
                                                      "xwayland"},
                                           DriverCase{"SdlSwitch", "SDL_VIDEODRIVER", "xwayland"}),
                         CaseName{});

// A failed start on Wayland: the error box on Xwayland where there is an X display, standard
// error alone where there is none; exit code 1 either way.
TEST(WaylandStartupFailure, ShowsTheBoxOnXwayland) {
    CompositorOptions options;
    options.xwayland = true;
    Compositor compositor(options);
    ASSERT_FALSE(compositor.XDisplay().empty()) << compositor.Log();
    Environment environment = compositor.ProgramEnvironment();
    environment.emplace_back("DISPLAY", compositor.XDisplay());
    environment.emplace_back("LIBGL_DRIVERS_PATH", "/nonexistent"); // no OpenGL driver to load
    xharness::ChildProcess program({ProgramPath}, environment);
    Display* x = XOpenDisplay(compositor.XDisplay().c_str());
    ASSERT_NE(x, nullptr);
    const auto box = xharness::WaitForMappedWindow(x, "Error", 30s);
    ASSERT_TRUE(box.has_value()) << program.CapturedStderr();
    EXPECT_FALSE(program.WaitExit(200ms).has_value()) << "the box did not wait for the user";
    XCloseDisplay(x);
    compositor.Run("swaymsg '[title=Error] kill'"); // the compositor's close
    EXPECT_EQ(program.WaitExit(30s), 1);
    EXPECT_NE(xharness::Concat("\n", program.CapturedStderr()).find("\n" + ErrorLine),
              std::string::npos)
        << program.CapturedStderr();
}

struct FailureCase {
    const char* name;
    CompositorOptions::Kind kind;
    Environment extra;
    const char* reason; // a part of the Reason line
};

class WaylandOnlyFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WaylandOnlyFailure, WritesTheMessageAndReasonAndExitsWithOne) {
    const FailureCase& c = GetParam();
    CompositorOptions options;
    options.kind = c.kind;
    Compositor compositor(options);
    const Environment environment = With(compositor.ProgramEnvironment(), c.extra);
    xharness::ChildProcess program({ProgramPath}, environment, {"DISPLAY"});
    EXPECT_EQ(program.WaitExit(30s), 1);
    const std::string text = xharness::Concat("\n", program.CapturedStderr());
    EXPECT_NE(text.find("\n" + ErrorLine), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WaylandOnlyFailure,
    ::testing::Values(
        // Weston's headless backend has no seat, which SDL 2.26 would crash on.
        FailureCase{"CompositorWithoutSeat",
                    CompositorOptions::Kind::Weston,
                    {},
                    "offers no wl_seat (keyboard and pointer)"},
        FailureCase{"NoOpenGL",
                    CompositorOptions::Kind::Sway,
                    {{"LIBGL_DRIVERS_PATH", "/nonexistent"}},
                    "Reason: no OpenGL"},
        FailureCase{"WaylandAskedForAndUnreachable",
                    CompositorOptions::Kind::Sway,
                    {{"QUORVEL_PLATFORM_VIDEO", "wayland"}, {"WAYLAND_DISPLAY", "nowhere"}},
                    "no Wayland compositor could be reached at WAYLAND_DISPLAY=nowhere"}),
    CaseName{});

// A compositor with a seat but without server-side decorations (weston, as GNOME): SDL draws the
// window's frame itself through libdecor's plugin, in subsurfaces of the window's surface; the
// program runs and closes there as on sway.
TEST(ClientSideDecorations, DrawnThroughLibdecorWhereTheCompositorDrawsNone) {
    CompositorOptions options;
    options.kind = CompositorOptions::Kind::NestedWeston;
    Compositor compositor(options);
    TemporaryFile frames("frames");
    const Environment environment =
        With(compositor.ProgramEnvironment(),
             {{"WAYLAND_DEBUG", "1"}, {"QUORVEL_PLATFORM_FRAME_LOG", frames.Path()}});
    xharness::ChildProcess program({ProgramPath}, environment, {"DISPLAY"});
    ASSERT_TRUE(xharness::WaitUntil([&] { return wltest::LineCount(frames.Path()) > 10; }, 30s))
        << compositor.Log();
    compositor.Run("wtype -k Escape");
    EXPECT_EQ(program.WaitExit(30s), 0);
    const std::string protocol = program.CapturedStderr();
    EXPECT_NE(protocol.find(".get_subsurface("), std::string::npos) << "no frame of libdecor's";
    EXPECT_EQ(protocol.find("zxdg_decoration_manager_v1@"), std::string::npos)
        << "weston offers no server-side decorations, yet the program asked for them";
}

// On a compositor without a seat, an X display at hand takes the window instead.
TEST(CompositorWithoutSeat, FallsBackToTheXDisplay) {
    CompositorOptions options;
    options.kind = CompositorOptions::Kind::Weston;
    Compositor compositor(options);
    xharness::VirtualDisplay display;
    Environment environment = compositor.ProgramEnvironment();
    environment.emplace_back("DISPLAY", display.Name());
    xharness::ChildProcess program({ProgramPath}, environment);
    const auto window = xharness::WaitForMappedWindow(display.Connection(), "Quorvel", 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    ASSERT_TRUE(xharness::FocusWindow(display.Connection(), *window));
    xharness::PressKey(display.Connection(), XK_Escape);
    EXPECT_EQ(program.WaitExit(30s), 0) << program.CapturedStderr();
}

} // namespace
