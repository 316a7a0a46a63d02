// The choice of video driver from the environment, and what a compositor's globals lack.
#include <gtest/gtest.h>

#include "param_case.h"
#include "wayland_probe.h"

namespace {

using platform::DriverRequest;
using testsupport::CaseName;
using testsupport::PrintTo;

// One row of the driver table. A null pointer stands for a variable that is not set, and request
// is the driver the pair must lead to.
struct RequestCase {
    const char* name;
    const char* platformVideo;  // QUORVEL_PLATFORM_VIDEO
    const char* sdlVideoDriver; // SDL_VIDEODRIVER
    DriverRequest request;
};

class RequestedDriver : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestedDriver, FollowsTheStandInsSwitchFirstThenSdls) {
    const RequestCase& c = GetParam();
    EXPECT_EQ(platform::RequestedDriver(c.platformVideo, c.sdlVideoDriver), c.request);
}

// The rows fix the order of precedence: with "wayland" and "x11" both set, the first wins, while
// "kms" is passed over and "x11" counts. Matching is exact, so "X11" in capitals is as good as
// unset and, with nothing from SDL, ends as Automatic.
INSTANTIATE_TEST_SUITE_P(
    Switches, RequestedDriver,
    ::testing::Values(RequestCase{"Neither", nullptr, nullptr, DriverRequest::Automatic},
                      RequestCase{"PlatformX11", "x11", nullptr, DriverRequest::X11},
                      RequestCase{"PlatformWayland", "wayland", nullptr, DriverRequest::Wayland},
                      RequestCase{"SdlX11", nullptr, "x11", DriverRequest::X11},
                      RequestCase{"PlatformWinsOverSdl", "wayland", "x11", DriverRequest::Wayland},
                      // A value of neither kind is no request; SDL's then counts.
                      RequestCase{"UnknownPlatformValue", "kms", "x11", DriverRequest::X11},
                      RequestCase{"UnknownSdlValue", nullptr, "dummy", DriverRequest::Automatic},
                      RequestCase{"CaseMatters", "X11", nullptr, DriverRequest::Automatic}),
    CaseName{});

// An empty result means that nothing is lacking; otherwise the text is a reason fit to show the
// user.
TEST(MissingGlobals, NamesEachGlobalTheWindowNeedsAndTheCompositorLacks) {
    const std::vector<std::string> sway = {
        "wl_compositor", "wl_subcompositor",          "wl_shm", "xdg_wm_base", "wl_output",
        "wl_seat",       "zxdg_decoration_manager_v1"};
    EXPECT_EQ(platform::MissingGlobals(sway), "");

    std::vector<std::string> noSeat = sway;
    std::erase(noSeat, std::string("wl_seat"));
    const std::string reason = platform::MissingGlobals(noSeat);
    // The failure cases in wayland_test.cpp look for this same wording in the program's standard
    // error, so a change to it has to be made in both places.
    EXPECT_NE(reason.find("offers no wl_seat (keyboard and pointer)"), std::string::npos) << reason;

    // With nothing on offer the reason has to list every global checked here, not stop at the
    // first one lacking. The loop leaves out wl_subcompositor and zxdg_decoration_manager_v1, so
    // this test does not settle whether their absence is reported.
    const std::string none = platform::MissingGlobals({});
    for (const char* global : {"wl_compositor", "wl_shm", "xdg_wm_base", "wl_output", "wl_seat"}) {
        EXPECT_NE(none.find(global), std::string::npos) << none;
    }
}

// An unset WAYLAND_DISPLAY is no obstacle by itself, since libwayland then falls back to wayland-0
// in the runtime folder. An empty runtime folder counts like an unset one.
TEST(SocketObstacle, IsSaidOnlyWhenNoSocketCanBeNamed) {
    struct {
        const char* waylandDisplay;
        const char* runtimeDir;
        const char* waylandSocket;
        bool obstacle;
    } const cases[] = {
        {"wayland-1", "/run/user/1000", nullptr, false},
        {nullptr, "/run/user/1000", nullptr, false},
        {"/tmp/sway/wayland-1", nullptr, nullptr, false}, // a path needs no runtime folder
        {nullptr, nullptr, "5", false},                   // a connection handed over
        {"wayland-1", nullptr, nullptr, true},
        {"wayland-1", "", nullptr, true},
        {nullptr, nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        const std::string reason =
            platform::SocketObstacle(c.waylandDisplay, c.runtimeDir, c.waylandSocket);
        // Null pointers are replaced before printing, because streaming a null char pointer is
        // undefined.
        EXPECT_EQ(!reason.empty(), c.obstacle)
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " in "
            << (c.runtimeDir ? c.runtimeDir : "(unset)") << ": " << reason;
        if (c.obstacle) {
            EXPECT_NE(reason.find("XDG_RUNTIME_DIR"), std::string::npos) << reason;
        }
    }
}

} // namespace
