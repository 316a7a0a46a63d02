// End-to-end checks of how frames reach the window over a run: an exposure alone brings the
// image back, every shape of resize shows the scene at the new size on both ways of putting
// images, many resizes leave no descriptor or memory behind, shared memory refused at a later
// size falls back to the connection, the pace is the desktop's full rate, and the user's
// SDL_VIDEO_X11_WMCLASS names the program's windows.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "param_case.h"
#include "running_program.h"
#include "xharness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

const std::string ProgramPath = QUORVEL_EXE;

// The environment of a program under test: the display, and for a build with the address
// sanitizer, freed memory handed back at once, so that what it holds is what it uses.
std::vector<std::pair<std::string, std::string>> On(const std::string& display,
                                                    const char* present = nullptr) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::pair<std::string, std::string>> environment = {
        {"DISPLAY", display},
        {"ASAN_OPTIONS", xharness::Concat(asan != nullptr ? asan : "", asan != nullptr ? ":" : "",
                                          "quarantine_size_mb=0")}};
    if (present != nullptr) {
        environment.emplace_back("QUORVEL_PLATFORM_PRESENT", present);
    }
    return environment;
}

// Waits until the window has this size and shows the scene stretched to it.
bool ShowsTheSceneAt(Display* x, Window window, int width, int height) {
    return xharness::WaitUntil(
        [&] {
            return xharness::WindowSize(x, window) == std::pair(width, height) &&
                   xharness::CheckTriangle(xharness::CaptureWindow(x, window), 2.0).empty();
        },
        10s);
}

// Ends the program as a user does and expects an ordinary exit.
void EndAsAUserDoes(Display* x, Window window, xharness::ChildProcess& program) {
    EXPECT_TRUE(testsupport::EndWithEscape(x, window));
    EXPECT_TRUE(testsupport::ExitsWith(program, 0));
}

Window OverrideRedirect(Display* x, int left, int top, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    const Window w = XCreateWindow(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, w);
    XSync(x, False);
    return w;
}

// The pixels of a rectangle of the image.
std::vector<std::uint32_t> Part(const xharness::Image& image, int left, int top, int width,
                                int height) {
    std::vector<std::uint32_t> pixels;
    for (int y = top; y < top + height && y < image.height; ++y) {
        for (int x = left; x < left + width && x < image.width; ++x) {
            pixels.push_back(image.At(x, y));
        }
    }
    return pixels;
}

// A window partly covered already is told nothing new of its visibility when another window
// crosses it: only the exposure says that part of it must be drawn again.
TEST(Exposure, AloneBringsTheImageBack) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program({ProgramPath}, On(display.Name()));
    const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    ASSERT_TRUE(ShowsTheSceneAt(x, *window, 640, 480));
    int windowLeft = 0; // the window's inside, on the screen
    int windowTop = 0;
    Window child = 0;
    XTranslateCoordinates(x, *window, DefaultRootWindow(x), 0, 0, &windowLeft, &windowTop, &child);
    OverrideRedirect(x, windowLeft + 400, windowTop + 300, 400, 300); // stays: partly covered
    std::this_thread::sleep_for(500ms);
    const auto before = Part(xharness::CaptureWindow(x, *window), 0, 0, 300, 240);

    const Window crossing = OverrideRedirect(x, windowLeft, windowTop, 300, 240);
    std::this_thread::sleep_for(300ms);
    XDestroyWindow(x, crossing);
    XSync(x, False);
    EXPECT_TRUE(xharness::WaitUntil(
        [&] { return Part(xharness::CaptureWindow(x, *window), 0, 0, 300, 240) == before; }, 10s))
        << "the part the crossing window left is not drawn again";
    EndAsAUserDoes(x, *window, program);
}

struct PathCase {
    const char* name;
    const char* present;
};

const PathCase Paths[] = {{"SharedMemory", "shm"}, {"Connection", "putimage"}};

class EveryPath : public ::testing::TestWithParam<PathCase> {};

// A change of height alone and of width alone, growing and shrinking, each shows the scene
// stretched to the new size.
TEST_P(EveryPath, ShowsTheSceneAtEveryShapeOfResize) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program({ProgramPath}, On(display.Name(), GetParam().present));
    const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    ASSERT_TRUE(ShowsTheSceneAt(x, *window, 640, 480));
    const std::pair<int, int> sizes[] = {{640, 600}, {800, 600}, {800, 400}, {500, 400}};
    for (const auto& [width, height] : sizes) {
        xharness::ResizeWindow(x, *window, width, height);
        EXPECT_TRUE(ShowsTheSceneAt(x, *window, width, height)) << width << "x" << height;
    }
    EndAsAUserDoes(x, *window, program);
}

// What /proc says the process holds: open descriptors, and resident memory in kilobytes, all of
// it and the shared part (its frame memory among it).
struct Held {
    long descriptors = 0;
    long residentKb = 0;
    long sharedKb = 0;
};

Held HeldBy(pid_t pid) {
    Held held;
    const std::string proc = xharness::Concat("/proc/", std::to_string(pid));
    for ([[maybe_unused]] const auto& fd :
         std::filesystem::directory_iterator(xharness::Concat(proc, "/fd"))) {
        ++held.descriptors;
    }
    std::ifstream status(xharness::Concat(proc, "/status"));
    for (std::string line; std::getline(status, line);) {
        const std::string value = line.substr(line.find(':') + 1);
        if (line.starts_with("VmRSS:")) {
            held.residentKb = std::atol(value.c_str());
        } else if (line.starts_with("RssShmem:")) {
            held.sharedKb = std::atol(value.c_str());
        }
    }
    return held;
}

// Forty resizes hold no more descriptors and no more memory than the first few: each size's
// image, shared or plain, goes when the next is made.
TEST_P(EveryPath, ManyResizesLeaveNoDescriptorOrMemoryBehind) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::ChildProcess program({ProgramPath}, On(display.Name(), GetParam().present));
    const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    ASSERT_TRUE(ShowsTheSceneAt(x, *window, 640, 480));
    Held settled;
    for (int i = 0; i < 40; ++i) {
        const int width = 600 + 31 * (i % 7);
        const int height = 450 + 23 * (i % 5);
        xharness::ResizeWindow(x, *window, width, height);
        ASSERT_TRUE(ShowsTheSceneAt(x, *window, width, height)) << "resize " << i;
        if (i == 4) {
            settled = HeldBy(program.Pid());
        }
    }
    const Held after = HeldBy(program.Pid());
    EXPECT_EQ(after.descriptors, settled.descriptors);
    // One image is at most 1.4 MiB: a leak of one a resize is 40 MiB more.
    EXPECT_LE(after.sharedKb, settled.sharedKb + 4 * 1024);
    EXPECT_LE(after.residentKb, settled.residentKb + 16 * 1024);
    EndAsAUserDoes(x, *window, program);
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryPath, ::testing::ValuesIn(Paths), CaseName{});

// Shared memory the server took at the first size and refuses at a later one (the program is
// now behind a relay that drops descriptors): the frames go through the connection from then
// on, and the window shows them.
TEST(SharedMemoryRefused, AtALaterSizeFallsBackToTheConnection) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    xharness::DisplayRelay relay(display.Name(), true);
    auto environment = On(relay.Name(), "shm");
    environment.emplace_back("QUORVEL_PLATFORM_VERBOSE", "1");
    xharness::ChildProcess program({ProgramPath}, environment);
    const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    ASSERT_TRUE(ShowsTheSceneAt(x, *window, 640, 480));
    ASSERT_NE(program.CapturedStderr().find("Present: shared-memory images\n"), std::string::npos)
        << program.CapturedStderr();
    relay.DropDescriptors();
    xharness::ResizeWindow(x, *window, 720, 520);
    EXPECT_TRUE(ShowsTheSceneAt(x, *window, 720, 520));
    EXPECT_NE(program.CapturedStderr().find("Present: images through the connection\n"),
              std::string::npos)
        << program.CapturedStderr();
    EndAsAUserDoes(x, *window, program);
}

// On a desktop at 60 Hz (a display mode of Xorg's dummy driver) the program draws at that
// rate: not more, and not half of it either.
TEST(Pace, IsTheDesktopsFullRate) {
    xharness::DisplayOptions options;
    options.refreshRate = 60;
    xharness::VirtualDisplay display(options);
    Display* x = display.Connection();
    const std::string log =
        (std::filesystem::current_path() / xharness::Concat("frames-", std::to_string(getpid())))
            .string();
    auto environment = On(display.Name());
    environment.emplace_back("QUORVEL_PLATFORM_FRAME_LOG", log);
    xharness::ChildProcess program({ProgramPath}, environment);
    const auto window = xharness::WaitForMappedWindow(x, "Quorvel", 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    std::this_thread::sleep_for(3s);
    std::vector<long long> frames;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        frames.push_back(std::stoll(line));
    }
    std::filesystem::remove(log);
    ASSERT_GT(frames.size(), 2u);
    // The last two seconds' frames.
    const long long end = frames.back();
    const auto counted = std::count_if(frames.begin(), frames.end(),
                                       [&](long long t) { return end - t < 2'000'000'000; });
    EXPECT_GE(counted, 100) << "frames in 2 s at 60 Hz";
    EXPECT_LE(counted, 140) << "frames in 2 s at 60 Hz";
    EndAsAUserDoes(x, *window, program);
}

struct ClassCase {
    const char* name;
    const char* title;
    bool box; // the error box, shown for want of an OpenGL driver
};

class UsersWindowClass : public ::testing::TestWithParam<ClassCase> {};

// SDL_VIDEO_X11_WMCLASS is the instance name the user gives the program's windows, the box's
// too.
TEST_P(UsersWindowClass, NamesTheWindow) {
    xharness::VirtualDisplay display;
    Display* x = display.Connection();
    auto environment = On(display.Name());
    environment.emplace_back("SDL_VIDEO_X11_WMCLASS", "users-instance");
    if (GetParam().box) {
        environment.emplace_back("LIBGL_DRIVERS_PATH", "/nonexistent");
    }
    xharness::ChildProcess program({ProgramPath}, environment);
    const auto window = xharness::WaitForMappedWindow(x, GetParam().title, 30s);
    ASSERT_TRUE(window.has_value()) << program.CapturedStderr();
    EXPECT_EQ(xharness::WindowInstanceName(x, *window), "users-instance");
    xharness::RequestClose(x, *window);
    EXPECT_EQ(program.WaitExit(30s), GetParam().box ? 1 : 0) << program.CapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Windows, UsersWindowClass,
                         ::testing::Values(ClassCase{"MainWindow", "Quorvel", false},
                                           ClassCase{"ErrorBox", "Error", true}),
                         CaseName{});

} // namespace
