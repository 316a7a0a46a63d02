// End-to-end checks of the Windows executable under Wine, on a private virtual display with a
// minimal window manager: the scene in the client area, Escape and the window manager's close
// request ending the process with 0, the error box when Direct3D cannot come up, and (when the
// native build is there) the same image from both builds.
#include <gtest/gtest.h>

#include "image_compare.h"
#include "running_program.h"
#include "screenshots.h"
#include "test_window_manager.h"
#include "xharness.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using xharness::ChildProcess;
using xharness::Image;
using xharness::VirtualDisplay;

// Set by the build: whether Wine is installed, the program (empty when the build names no
// Windows build tree), the Wine launcher and its prefix, and a library folder in which
// libGL.so.1 cannot load.
constexpr bool HaveWine = QUORVEL_HAVE_WINE;
const std::string WindowsExe = QUORVEL_WINDOWS_EXE;
const std::string WineRun = QUORVEL_WINE_RUN;
const std::string WinePrefix = QUORVEL_WINE_PREFIX;
const std::string NoGlLibraryDir = QUORVEL_NO_GL_DIR;

// The first launch may also create the Wine prefix, which takes a while.
constexpr auto LaunchTimeout = 120s;
constexpr auto FrameTimeout = 15s;
constexpr auto ExitTimeout = 15s;

// Why the checks cannot run on this machine, or nothing when they can.
std::optional<std::string> MissingPiece() {
    if (!HaveWine) {
        return "Wine is not installed (bash scripts/deps.sh test installs it)";
    }
    if (WindowsExe.empty()) {
        return "no Windows build tree given: configure with -DQUORVEL_WINDOWS_BUILD_DIR=<the "
               "windows preset's build folder> (the dev and release presets give build/windows)";
    }
    if (!std::filesystem::exists(WindowsExe)) {
        return xharness::Concat(WindowsExe, " is missing: build the windows preset first ",
                                "(cmake --workflow --preset windows)");
    }
    return std::nullopt;
}

class WineProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = MissingPiece()) {
            GTEST_SKIP() << *missing;
        }
        ASSERT_NO_FATAL_FAILURE(StartTestWindowManager(windowManager_, display_.Name()));
    }

    void TearDown() override {
        if (IsSkipped()) {
            return;
        }
        // Whatever the test left of Wine goes, before the display it is connected to, and the
        // next test starts with a server of its own.
        Wine({"wineserver", "-k"});
        Wine({"wineserver", "-w"});
    }

    // Runs a Wine tool of the prefix to its end; returns its exit code. It runs on the test's
    // display: a Wine server that it starts serves the program later, with that display.
    std::optional<int> Wine(std::vector<std::string> argv) {
        ChildProcess tool(
            std::move(argv),
            {{"WINEPREFIX", WinePrefix}, {"WINEDEBUG", "-all"}, {"DISPLAY", display_.Name()}});
        return tool.WaitExit(60s);
    }

    std::unique_ptr<ChildProcess>
    Launch(std::vector<std::pair<std::string, std::string>> env = {}) {
        env.emplace_back("DISPLAY", display_.Name());
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{WineRun, WinePrefix, WindowsExe}, std::move(env));
    }

    // Waits for the main window and for a frame in it that matches the expected scene; fails
    // the test (saving the screenshot) when none does.
    std::optional<Window> WaitForScene(ChildProcess& program, Image& shot) {
        Window window = 0;
        const auto found =
            testsupport::FindWindow(Connection(), "Quorvel", program, window, LaunchTimeout);
        EXPECT_TRUE(found);
        if (!found) {
            return std::nullopt;
        }
        const auto drawn = testsupport::WaitForTriangle(Connection(), window,
                                                        {.timeout = FrameTimeout, .shot = &shot});
        EXPECT_TRUE(drawn);
        if (!drawn) {
            return std::nullopt;
        }
        return window;
    }

    Display* Connection() { return display_.Connection(); }

    VirtualDisplay display_;
    std::optional<ChildProcess> windowManager_;
};

TEST_F(WineProgram, ShowsTheSceneAndEscapeEndsWithZero) {
    const auto start = std::chrono::steady_clock::now();
    auto program = Launch();
    Image shot;
    const auto window = WaitForScene(*program, shot);
    ASSERT_TRUE(window);
    const auto firstFrame = std::chrono::steady_clock::now() - start;
    // For the record only: launch to the first matching frame, prefix creation included on
    // the very first run.
    std::cout << "first frame "
              << std::chrono::duration_cast<std::chrono::milliseconds>(firstFrame).count()
              << " ms after launch, client area " << shot.width << "x" << shot.height << "\n";

    testsupport::EndWithEscape(Connection(), *window);
    EXPECT_TRUE(testsupport::ExitsWith(*program, 0, ExitTimeout));
}

TEST_F(WineProgram, CloseRequestEndsWithZero) {
    auto program = Launch();
    Image shot;
    const auto window = WaitForScene(*program, shot);
    ASSERT_TRUE(window);
    // A key other than Escape changes nothing: the window stays and keeps the scene.
    xharness::FocusWindow(Connection(), *window);
    xharness::PressKey(Connection(), XK_space);
    EXPECT_FALSE(program->WaitExit(500ms));
    EXPECT_TRUE(xharness::CheckTriangle(xharness::CaptureWindow(Connection(), *window)).empty());

    xharness::RequestClose(Connection(), *window);
    EXPECT_TRUE(testsupport::ExitsWith(*program, 0, ExitTimeout));
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(Connection(), "Quorvel"));
}

TEST_F(WineProgram, WithoutOpenGLShowsTheErrorBoxAndEndsWithOne) {
    // Trace only the message box call, so that +relay names its text without flooding.
    ASSERT_EQ(Wine({WineRun, WinePrefix, "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v",
                    "RelayInclude", "/d", "user32.MessageBoxA", "/f"}),
              0);
    auto program = Launch({{"LD_LIBRARY_PATH", NoGlLibraryDir}, {"WINEDEBUG", "+relay"}});

    bool sawMainWindow = false;
    std::optional<Window> box;
    xharness::WaitUntil(
        [&] {
            sawMainWindow =
                sawMainWindow || xharness::AnyMappedWindowTitled(Connection(), "Quorvel");
            box = xharness::WaitForMappedWindow(Connection(), "Error", 0ms);
            return box.has_value() || !program->Running();
        },
        LaunchTimeout);
    ASSERT_TRUE(box) << "no \"Error\" box appeared; Wine said:\n" << program->CapturedStderr();

    // The box carries the text of the step that failed: Direct3DCreate8 returns null without a
    // loadable OpenGL.
    const std::regex call("user32\\.MessageBoxA\\(00000000,[0-9a-f]+ \"([^\"]*)\","
                          "[0-9a-f]+ \"([^\"]*)\",00000000\\)");
    std::smatch match;
    std::string trace;
    xharness::WaitUntil(
        [&] {
            trace = program->CapturedStderr();
            return std::regex_search(trace, match, call);
        },
        5s);
    ASSERT_FALSE(match.empty()) << "no MessageBoxA call in the trace:\n" << trace;
    EXPECT_EQ(match[1].str(), "Unable to create a Direct3D interface");
    EXPECT_EQ(match[2].str(), "Error");

    // Dismissing the box ends the process with 1, and the main window never shows.
    xharness::FocusWindow(Connection(), *box);
    xharness::PressKey(Connection(), XK_Return);
    std::optional<int> code;
    xharness::WaitUntil(
        [&] {
            sawMainWindow =
                sawMainWindow || xharness::AnyMappedWindowTitled(Connection(), "Quorvel");
            code = program->WaitExit(0ms);
            return code.has_value();
        },
        ExitTimeout);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(sawMainWindow);
    EXPECT_FALSE(xharness::AnyMappedWindowTitled(Connection(), "Quorvel"));
}

#ifdef QUORVEL_NATIVE_EXE
TEST_F(WineProgram, ShowsTheSameImageAsTheNativeBuild) {
    Image wineShot;
    {
        auto program = Launch();
        const auto window = WaitForScene(*program, wineShot);
        ASSERT_TRUE(window);
        testsupport::EndWithEscape(Connection(), *window);
        ASSERT_TRUE(testsupport::ExitsWith(*program, 0, ExitTimeout));
    }
    Image nativeShot;
    {
        ChildProcess program({QUORVEL_NATIVE_EXE}, {{"DISPLAY", display_.Name()}});
        const auto window = WaitForScene(program, nativeShot);
        ASSERT_TRUE(window);
        testsupport::EndWithEscape(Connection(), *window);
        ASSERT_TRUE(testsupport::ExitsWith(program, 0, ExitTimeout));
    }

    const testsupport::SceneComparison comparison =
        testsupport::CompareScenes(wineShot, nativeShot);
    std::printf("Wine %dx%d, native %dx%d: %.3f%% of pixels differ, %.3f%% by more than %d, "
                "%d of those away from an edge\n",
                wineShot.width, wineShot.height, nativeShot.width, nativeShot.height,
                100.0 * comparison.differingShare, 100.0 * comparison.clearlyDifferingShare,
                testsupport::SceneComparison::Tolerance, comparison.awayFromEdges);
    EXPECT_EQ(comparison.awayFromEdges, 0)
        << "screenshots: " << testsupport::SaveScreenshot(wineShot, "-wine") << " and "
        << testsupport::SaveScreenshot(nativeShot, "-native");
}
#endif

} // namespace
