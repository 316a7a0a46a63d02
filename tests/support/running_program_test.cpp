// The steps the end-to-end checks are made of, against windows and processes of the test's
// own: each passes on what it waits for and fails, saying why, on anything else.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "running_program.h"
#include "screenshots.h"
#include "xharness.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <filesystem>

using namespace std::chrono_literals;

namespace {

// A display of its own without a window manager: the windows are where and as big as made.
xharness::DisplayOptions Bare() {
    xharness::DisplayOptions options;
    options.windowManager = false;
    return options;
}

// A mapped, titled window of the harness's own whose background, painted by the server, is
// the image.
Window ShowImage(Display* x, const xharness::Image& image, const char* title) {
    const int screen = DefaultScreen(x);
    const Window window =
        XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(image.width),
                            static_cast<unsigned>(image.height), 0, 0, 0);
    const Pixmap background =
        XCreatePixmap(x, window, static_cast<unsigned>(image.width),
                      static_cast<unsigned>(image.height), DefaultDepth(x, screen));
    // A copy, because XCreateImage takes a writable pointer and the image is const; it has to live
    // until XPutImage has read it.
    std::vector<std::uint32_t> pixels = image.pixels;
    // Zero bytes per line lets Xlib work out the row length from the width and the 32-bit padding:
    // at 32 bits a pixel, a 64-pixel row is 256 bytes, as the vector is packed.
    XImage* upload =
        XCreateImage(x, DefaultVisual(x, screen), DefaultDepth(x, screen), ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(image.width),
                     static_cast<unsigned>(image.height), 32, 0);
    XPutImage(x, background, DefaultGC(x, screen), upload, 0, 0, 0, 0,
              static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
    upload->data = nullptr; // the pixels are the vector's
    // XDestroyImage frees the data it points to as well as the structure, so the vector's memory
    // must be detached first.
    XDestroyImage(upload);
    // The server keeps the pixmap for as long as it is the window's background, so the client's
    // handle can be freed straight after.
    XSetWindowBackgroundPixmap(x, window, background);
    XFreePixmap(x, background);
    XStoreName(x, window, title);
    XMapWindow(x, window);
    // Waits until the server has handled the requests above, so that a caller may look for the
    // window or capture it at once.
    XSync(x, False);
    return window;
}

bool Saved(const std::string& name) {
    return std::filesystem::is_regular_file(std::filesystem::current_path() / "screenshots" / name);
}

TEST(ProgramSteps, WaitForTriangleTakesTheSceneAndSavesAnythingElseBesideIt) {
    xharness::VirtualDisplay display(Bare());
    Display* x = display.Connection();
    const xharness::Image scene = xharness::ExpectedTriangle(64, 48);
    const Window drawn = ShowImage(x, scene, "Scene");
    xharness::Image shot;
    // No edge tolerance is needed here: the window is exactly as large as the image, so nothing is
    // stretched.
    EXPECT_TRUE(testsupport::WaitForTriangle(x, drawn, {.edgeTolerance = 0.0, .shot = &shot}));
    EXPECT_TRUE(shot.pixels == scene.pixels);
    EXPECT_TRUE(testsupport::WaitForImage(x, drawn, scene, 0));

    // One pixel to the right: within the default edge tolerance, not the exact coverage.
    xharness::Image moved = scene;
    for (std::size_t i = 0; i < moved.pixels.size(); ++i) {
        // The first column of each row turns black and every other pixel takes its left neighbour:
        // pixel 65 takes 64, while pixel 64 becomes 0 instead of taking 63, the end of the row
        // above.
        moved.pixels[i] = i % 64 == 0 ? 0 : scene.pixels[i - 1];
    }
    const Window shifted = ShowImage(x, moved, "Shifted");
    EXPECT_TRUE(testsupport::WaitForTriangle(x, shifted));
    // A wait that is meant to fail lasts its whole timeout, hence 200 ms and not the default ten
    // seconds.
    EXPECT_FALSE(
        testsupport::WaitForTriangle(x, shifted, {.edgeTolerance = 0.0, .timeout = 200ms}));

    xharness::Image black{64, 48, std::vector<std::uint32_t>(64 * 48, 0)};
    const Window empty = ShowImage(x, black, "Black");
    // The suffix gives this failure file names of its own, apart from those of the other failing
    // waits in this test.
    const auto missing = testsupport::WaitForTriangle(x, empty, {.timeout = 200ms, .suffix = "-b"});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("(64x48) does not show the triangle"),
              std::string::npos)
        << missing.message();
    // Must match the suite and test name above, since the saved files are named after the running
    // test.
    const std::string base =
        "ProgramSteps.WaitForTriangleTakesTheSceneAndSavesAnythingElseBesideIt";
    EXPECT_TRUE(Saved(base + "-b.png"));
    EXPECT_TRUE(Saved(base + "-b.expected.png"));
    // WaitForImage takes no suffix, so its files go under the bare test name.
    EXPECT_FALSE(testsupport::WaitForImage(x, empty, scene, 8, 200ms));
    EXPECT_TRUE(Saved(base + ".expected.png"));
}

TEST(ProgramSteps, FindWindowGivesTheWindowOrSaysWhatBecameOfTheProgram) {
    xharness::VirtualDisplay display(Bare());
    Display* x = display.Connection();
    // Ends by itself without opening a window, leaving an exit code and a line on standard error
    // for the message to quote.
    xharness::ChildProcess program({"sh", "-c", "echo no display for me >&2; exit 4"}, {});
    Window window = 0;
    // FindWindow does not stop early when the program ends: it waits the full 500 ms and only then
    // asks for the exit code.
    const auto none = testsupport::FindWindow(x, "Quorvel", program, window, 500ms);
    EXPECT_FALSE(none);
    const std::string message = none.message();
    for (const char* part : {"\"Quorvel\"", "exited with 4", "no display for me"}) {
        EXPECT_NE(message.find(part), std::string::npos) << part << " not in: " << message;
    }

    // The window belongs to the test and not to the program, which has ended: FindWindow goes by
    // the title and uses the program only to word a failure.
    const Window shown = ShowImage(x, xharness::ExpectedTriangle(32, 24), "Quorvel");
    EXPECT_TRUE(testsupport::FindWindow(x, "Quorvel", program, window, 10s));
    EXPECT_EQ(window, shown);
}

TEST(ProgramSteps, ExitsWithExpectsThatCodeWithinTheTime) {
    xharness::ChildProcess ending({"sh", "-c", "echo bye >&2; exit 3"}, {});
    EXPECT_TRUE(testsupport::ExitsWith(ending, 3));
    // The same ended program is asked again, by ExitsWith and then by Fate for the message, so its
    // exit code must stay available after the first call.
    const auto other = testsupport::ExitsWith(ending, 0);
    EXPECT_FALSE(other);
    const std::string message = other.message();
    EXPECT_NE(message.find("exited with 3"), std::string::npos) << message;
    EXPECT_NE(message.find("bye"), std::string::npos) << message;

    // Far outlasts the 100 ms allowed, so WaitExit gives no code, and an empty optional equals no
    // expected code, not even 0.
    xharness::ChildProcess running({"sleep", "100"}, {});
    const auto late = testsupport::ExitsWith(running, 0, 100ms);
    EXPECT_FALSE(late);
    EXPECT_NE(std::string(late.message()).find("still running"), std::string::npos)
        << late.message();
}

TEST(ProgramSteps, EndWithEscapeFocusesTheWindowAndPressesEscape) {
    xharness::VirtualDisplay display(Bare());
    Display* x = display.Connection();
    const Window window = ShowImage(x, xharness::ExpectedTriangle(32, 24), "Keys");
    // The server sends key events only to clients that asked for them, so the mask has to be in
    // place before the key is pressed.
    XSelectInput(x, window, KeyPressMask);
    XSync(x, False);
    EXPECT_TRUE(testsupport::EndWithEscape(x, window));
    XEvent event{};
    // XCheckTypedWindowEvent returns at once when no event is there, so the wait can time out; a
    // blocking XNextEvent would hang if the key went elsewhere.
    ASSERT_TRUE(xharness::WaitUntil(
        [&] { return XCheckTypedWindowEvent(x, window, KeyPress, &event) == True; }, 5s))
        << "no key reached the window";
    // Compares the keysym, as keycodes depend on the keyboard map; index 0 is the key without
    // Shift.
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_Escape));
}

} // namespace
