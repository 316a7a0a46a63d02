// Device setup and teardown against the recording double.
#include <cstring>
#include <map>

#include "program_test.h"

using platform_double::Arg;
using platform_double::CallsNamed;
using platform_double::Names;
using platform_double::Script;
using platform_double::Trace;
using Strings = std::vector<std::string>;

namespace {

// Tests based on this call the set-up and shutdown functions directly on a window of their own,
// without a message loop.
class DeviceTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        window = MakeWindow();
    }

    int InitWindowed() { return InitDirect3D(window, 640, 480, 32, FALSE); }

    // The formats CheckDeviceFormat was asked about, in order.
    static std::vector<std::int64_t> ProbedFormats() {
        std::vector<std::int64_t> formats;
        for (const auto& call : CallsNamed("IDirect3D8::CheckDeviceFormat")) {
            // Argument 5 is the format being tested; the ones before it are the same for each
            // probe of a run.
            formats.push_back(call.args[5]);
        }
        return formats;
    }

    static std::vector<std::int64_t> CreateDeviceFlags() {
        std::vector<std::int64_t> flags;
        for (const auto& call : CallsNamed("IDirect3D8::CreateDevice")) {
            flags.push_back(call.args[3]);
        }
        return flags;
    }

    HWND window = NULL;
};

TEST_F(DeviceTest, WindowedStartOnAD32HardwareAdapterMakesOnlyTheSixSetupCallsInOrder) {
    // With D32 accepted at once the probe makes a single call, so the trace is six calls long and
    // each can be checked by its position.
    Script().depthFormats = {{D3DFMT_D32, D3D_OK}};

    ASSERT_EQ(InitWindowed(), 1);

    ASSERT_EQ(Names(), (Strings{"CoInitialize", "Direct3DCreate8",
                                "IDirect3D8::GetAdapterDisplayMode", "GetClientRect",
                                "IDirect3D8::CheckDeviceFormat", "IDirect3D8::CreateDevice"}));
    const auto& trace = Trace();
    EXPECT_EQ(trace[0].args, Args({0}));
    EXPECT_EQ(trace[1].args, Args({220}));
    EXPECT_EQ(trace[2].args, Args({0, Arg(&DisplayMode)}));
    EXPECT_EQ(trace[3].args[0], Arg(window));
    EXPECT_EQ(trace[4].args, Args({0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 2, 1, D3DFMT_D32}));
    // The device is created straight into the global Device, from the global PresentParams.
    // ShutdownDirect3D later releases what Device points to.
    EXPECT_EQ(trace[5].args,
              Args({0, D3DDEVTYPE_HAL, Arg(window), 0x40, Arg(&PresentParams), Arg(&Device)}));

    EXPECT_EQ(Arg(Direct3D), trace[1].result);
    ASSERT_NE(Device, nullptr);
    // One reference on each object, so that the single Release in ShutdownDirect3D brings its
    // count to 0.
    EXPECT_EQ(platform_double::References(Device), 1u);
    EXPECT_EQ(platform_double::References(Direct3D), 1u);
}

struct DepthCase {
    const char* name;
    // A format missing from the map is refused, so an empty map stands for an adapter without a
    // usable depth format.
    std::map<D3DFORMAT, HRESULT> answers;
    std::vector<std::int64_t> probed;
    BOOL depthBuffer;
    D3DFORMAT depthFormat;
};

class DepthProbe : public DeviceTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthProbe, OnlyAnExactOkWinsAndTheProbeStopsThere) {
    const DepthCase& c = GetParam();
    Script().depthFormats = c.answers;
    // Differs from the X8R8G8B8 the double reports when unscripted, so the probes must use the
    // format of the display mode that was read, not a fixed one.
    Script().desktopMode.Format = D3DFMT_R5G6B5;

    ASSERT_EQ(InitWindowed(), 1);

    EXPECT_EQ(ProbedFormats(), c.probed);
    for (const auto& probe : CallsNamed("IDirect3D8::CheckDeviceFormat")) {
        EXPECT_EQ(
            std::vector(probe.args.begin(), probe.args.begin() + 5),
            Args({0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE}));
    }
    // A device is created whether or not a depth format was found, after the whole probe.
    auto names = Names();
    ASSERT_EQ(names.back(), "IDirect3D8::CreateDevice");
    auto handed = CallsNamed("IDirect3D8::CreateDevice").at(0).As<D3DPRESENT_PARAMETERS>();
    // Both fields follow from one outcome: when no format is found the flag is FALSE and the
    // format unknown, so the device is asked for no depth buffer.
    EXPECT_EQ(handed.EnableAutoDepthStencil, c.depthBuffer);
    EXPECT_EQ(handed.AutoDepthStencilFormat, c.depthFormat);
}

// D32 (71), D24X8 (77) and D16 (80) are tried in that order. In D24X8AndD16 the first is refused
// and the second returns D3D_OK, so 80 is not asked about although it would be accepted. In
// NonZeroSuccessMovesOn the S_FALSE answers, successes by COM's rules, count as refusals and D16
// is taken.
INSTANTIATE_TEST_SUITE_P(
    Adapters, DepthProbe,
    ::testing::Values(DepthCase{"D32", {{D3DFMT_D32, D3D_OK}}, {71}, TRUE, D3DFMT_D32},
                      DepthCase{"D24X8AndD16",
                                {{D3DFMT_D24X8, D3D_OK}, {D3DFMT_D16, D3D_OK}},
                                {71, 77},
                                TRUE,
                                D3DFMT_D24X8},
                      DepthCase{"D16Only", {{D3DFMT_D16, D3D_OK}}, {71, 77, 80}, TRUE, D3DFMT_D16},
                      DepthCase{"None", {}, {71, 77, 80}, FALSE, D3DFMT_UNKNOWN},
                      DepthCase{
                          "NonZeroSuccessMovesOn",
                          {{D3DFMT_D32, S_FALSE}, {D3DFMT_D24X8, S_FALSE}, {D3DFMT_D16, D3D_OK}},
                          {71, 77, 80},
                          TRUE,
                          D3DFMT_D16},
                      DepthCase{"OnlyNonZeroSuccess",
                                {{D3DFMT_D32, S_FALSE}, {D3DFMT_D24X8, 2}, {D3DFMT_D16, S_FALSE}},
                                {71, 77, 80},
                                FALSE,
                                D3DFMT_UNKNOWN}),
    CaseName{});

// Unlike the depth probe, device creation takes any non-negative result as success, so S_FALSE
// from the hardware attempt ends the search.
struct VertexCase {
    const char* name;
    HRESULT hardware;
    HRESULT software;
    // Creation still reports the scripted result, but the device pointer comes out null.
    bool nullDevice;
    std::vector<std::int64_t> flags;
    int result;
    const char* message; // null when none is shown
};

class VertexProcessing : public DeviceTest, public ::testing::WithParamInterface<VertexCase> {};

TEST_P(VertexProcessing, HardwareFirstThenSoftwareAndOnlyNegativeResultsFail) {
    const VertexCase& c = GetParam();
    Script().hardwareVertexResult = c.hardware;
    Script().softwareVertexResult = c.software;
    Script().nullDevice = c.nullDevice;

    EXPECT_EQ(InitWindowed(), c.result);

    EXPECT_EQ(CreateDeviceFlags(), c.flags);
    // Both attempts hand over the same parameters.
    auto attempts = CallsNamed("IDirect3D8::CreateDevice");
    // With a single attempt this compares a call with itself. It matters in the fallback cases,
    // where nothing in the parameters may change between the two calls.
    EXPECT_EQ(attempts.front().bytes, attempts.back().bytes);

    auto boxes = CallsNamed("MessageBoxA");
    if (c.message == nullptr) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_NE(Device, nullptr);
        EXPECT_EQ(Names().back(), "IDirect3D8::CreateDevice");
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].texts, (Strings{c.message, "Error"}));
        // The message is the last call: InitDirect3D returns 0 without releasing anything, and
        // leaves the next step to its caller.
        EXPECT_EQ(Names().back(), "MessageBoxA");
    }
}

// In NullDevice the hardware attempt returns D3D_OK, so no software attempt follows and the null
// pointer is caught afterwards: flags {0x40}, result 0. SoftwareFallbackWithNullDevice reaches the
// same check through the second attempt. BothRefused has a different text, so the two kinds of
// failure can be told apart.
INSTANTIATE_TEST_SUITE_P(
    Adapters, VertexProcessing,
    ::testing::Values(
        VertexCase{"Hardware", D3D_OK, D3D_OK, false, {0x40}, 1, nullptr},
        VertexCase{"HardwareWithNonZeroSuccess", S_FALSE, D3D_OK, false, {0x40}, 1, nullptr},
        VertexCase{
            "SoftwareFallback", D3DERR_NOTAVAILABLE, D3D_OK, false, {0x40, 0x20}, 1, nullptr},
        VertexCase{"BothRefused",
                   D3DERR_NOTAVAILABLE,
                   D3DERR_OUTOFVIDEOMEMORY,
                   false,
                   {0x40, 0x20},
                   0,
                   "Unable to create a Direct3D device"},
        VertexCase{"NullDevice", D3D_OK, D3D_OK, true, {0x40}, 0, "Device pointer is NULL"},
        VertexCase{"SoftwareFallbackWithNullDevice",
                   E_FAIL,
                   D3D_OK,
                   true,
                   {0x40, 0x20},
                   0,
                   "Device pointer is NULL"}),
    CaseName{});

TEST_F(DeviceTest, ANonNegativeDisplayModeResultIsNoFailure) {
    // S_FALSE is 1, so a comparison with D3D_OK would report a failure here, while a test for a
    // negative value does not.
    Script().displayModeResult = S_FALSE;

    EXPECT_EQ(InitWindowed(), 1);
    EXPECT_TRUE(CallsNamed("MessageBoxA").empty());
}

TEST_F(DeviceTest, WindowedTakesClientSizeAndDesktopFormatAndFillsEveryParameter) {
    Script().desktopMode = {1280, 1024, 75, D3DFMT_R5G6B5};
    Script().clientRect = {0, 0, 300, 200};
    window = MakeWindow(); // the client size is the window's as created
    Script().depthFormats = {{D3DFMT_D24X8, D3D_OK}};
    std::memset(&PresentParams, 0xAB, sizeof PresentParams); // every field must be rewritten

    // Width, height and bits per pixel play no part when windowed.
    ASSERT_EQ(InitDirect3D(window, 1, 2, 15, FALSE), 1);

    EXPECT_EQ(DisplayMode.Width, 1280u);
    EXPECT_EQ(DisplayMode.Height, 1024u);
    EXPECT_EQ(DisplayMode.RefreshRate, 75u);
    EXPECT_EQ(DisplayMode.Format, D3DFMT_R5G6B5);
    // The fields are given in the structure's own order. The size is the client area's 300 by 200
    // and the format the desktop's R5G6B5, not the 1, 2 and 15 passed in; in full screen, 15 bits
    // would have given X1R5G5B5.
    D3DPRESENT_PARAMETERS expected = {300,
                                      200,
                                      D3DFMT_R5G6B5,
                                      1,
                                      D3DMULTISAMPLE_NONE,
                                      D3DSWAPEFFECT_COPY_VSYNC,
                                      window,
                                      TRUE,
                                      TRUE,
                                      D3DFMT_D24X8,
                                      0,
                                      0,
                                      0};
    auto handed = CallsNamed("IDirect3D8::CreateDevice").at(0).As<D3DPRESENT_PARAMETERS>();
    EXPECT_EQ(Fields(handed), Fields(expected));
    // The check above covers what the device was given at the time of the call, this one what the
    // global still holds after set-up.
    EXPECT_EQ(Fields(PresentParams), Fields(expected));
}

struct FullScreenCase {
    const char* name;
    int bitsPerPixel;
    D3DFORMAT format;
};

class FullScreen : public DeviceTest, public ::testing::WithParamInterface<FullScreenCase> {};

TEST_P(FullScreen, BitsPerPixelGiveTheFormatOfProbeAndDevice) {
    const FullScreenCase& c = GetParam();
    // With D32 and D24X8 refused the probe runs to its end, which accounts for the three
    // CheckDeviceFormat calls expected below.
    Script().depthFormats = {{D3DFMT_D16, D3D_OK}};
    // In full screen the program fills in the mode itself. A field it skipped would keep the 0xAB
    // bytes, so RefreshRate, for one, would not be 0.
    std::memset(&DisplayMode, 0xAB, sizeof DisplayMode);
    std::memset(&PresentParams, 0xAB, sizeof PresentParams);

    ASSERT_EQ(InitDirect3D(window, 800, 600, c.bitsPerPixel, TRUE), 1);

    // The desktop's mode and the window's size are not asked for.
    EXPECT_EQ(Names(), (Strings{"CoInitialize", "Direct3DCreate8", "IDirect3D8::CheckDeviceFormat",
                                "IDirect3D8::CheckDeviceFormat", "IDirect3D8::CheckDeviceFormat",
                                "IDirect3D8::CreateDevice"}));
    EXPECT_EQ(DisplayMode.Width, 800u);
    EXPECT_EQ(DisplayMode.Height, 600u);
    EXPECT_EQ(DisplayMode.RefreshRate, 0u);
    EXPECT_EQ(DisplayMode.Format, c.format);
    for (const auto& probe : CallsNamed("IDirect3D8::CheckDeviceFormat")) {
        EXPECT_EQ(probe.args[2], c.format);
    }
    D3DPRESENT_PARAMETERS expected = {800,
                                      600,
                                      c.format,
                                      1,
                                      D3DMULTISAMPLE_NONE,
                                      D3DSWAPEFFECT_COPY_VSYNC,
                                      window,
                                      FALSE,
                                      TRUE,
                                      D3DFMT_D16,
                                      0,
                                      0,
                                      0};
    auto handed = CallsNamed("IDirect3D8::CreateDevice").at(0).As<D3DPRESENT_PARAMETERS>();
    EXPECT_EQ(Fields(handed), Fields(expected));
}

// 24 and 32 bits differ only in whether the top byte is alpha. The depths 8, 0 and 30 give
// D3DFMT_UNKNOWN, and set-up still goes on to probe and create the device: InitDirect3D does not
// itself turn them away.
INSTANTIATE_TEST_SUITE_P(BitsPerPixel, FullScreen,
                         ::testing::Values(FullScreenCase{"15Bits", 15, D3DFMT_X1R5G5B5},
                                           FullScreenCase{"16Bits", 16, D3DFMT_R5G6B5},
                                           FullScreenCase{"24Bits", 24, D3DFMT_X8R8G8B8},
                                           FullScreenCase{"32Bits", 32, D3DFMT_A8R8G8B8},
                                           FullScreenCase{"8Bits", 8, D3DFMT_UNKNOWN},
                                           FullScreenCase{"0Bits", 0, D3DFMT_UNKNOWN},
                                           FullScreenCase{"30Bits", 30, D3DFMT_UNKNOWN}),
                         CaseName{});

struct ShutdownCase {
    const char* name;
    bool haveDevice;
    bool haveDirect3D;
    Strings calls;
};

class Shutdown : public DeviceTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(Shutdown, ReleasesDeviceThenDirect3DAndAlwaysEndsCom) {
    const ShutdownCase& c = GetParam();
    // Starts from a complete set-up, so both objects exist with one reference each and COM has
    // been initialised.
    ASSERT_EQ(InitWindowed(), 1);
    // Copies are needed because the globals are null by the end, while the counts of both objects
    // are still to be read.
    IDirect3DDevice8* device = Device;
    IDirect3D8* direct3d = Direct3D;
    if (!c.haveDevice) {
        // Clears the pointer without a release, so the object keeps its reference and its expected
        // count below is 1, not 0.
        Device = NULL;
    }
    if (!c.haveDirect3D) {
        Direct3D = NULL;
    }
    platform_double::ClearTrace();

    ShutdownDirect3D();

    EXPECT_EQ(Names(), c.calls);
    for (const auto& release : CallsNamed("IDirect3DDevice8::Release")) {
        // The comparison with c.calls has settled how many releases there are; this shows that
        // each was made on the right object.
        EXPECT_EQ(release.object, device);
    }
    for (const auto& release : CallsNamed("IDirect3D8::Release")) {
        EXPECT_EQ(release.object, direct3d);
    }
    EXPECT_EQ(platform_double::References(device), c.haveDevice ? 0u : 1u);
    EXPECT_EQ(platform_double::References(direct3d), c.haveDirect3D ? 0u : 1u);
    // Null after a release as well, so a second shutdown would find no object to release twice.
    EXPECT_EQ(Device, nullptr);
    EXPECT_EQ(Direct3D, nullptr);
    // CoUninitialize must balance the CoInitialize of set-up even when both pointers were null: 1
    // - 1 = 0.
    EXPECT_EQ(platform_double::ComInitializations(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pointers, Shutdown,
    ::testing::Values(
        ShutdownCase{"Both",
                     true,
                     true,
                     {"IDirect3DDevice8::Release", "IDirect3D8::Release", "CoUninitialize"}},
        ShutdownCase{"NoDevice", false, true, {"IDirect3D8::Release", "CoUninitialize"}},
        ShutdownCase{"NoDirect3D", true, false, {"IDirect3DDevice8::Release", "CoUninitialize"}},
        ShutdownCase{"Neither", false, false, {"CoUninitialize"}}),
    CaseName{});

// A start-up failure, seen from the process: one message, then exit code 1 with nothing
// released and the window never shown.
struct FailureCase {
    const char* name;
    // A plain function pointer, so the lambdas in the cases may capture nothing. It sets up the
    // failure in the script, which must happen before the program starts.
    void (*arrange)(platform_double::Scripted&);
    const char* text;
};

class StartupFailure : public ProgramTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsOneMessageThenExitsWithCodeOne) {
    const FailureCase& c = GetParam();
    c.arrange(Script());

    // Runs the whole program rather than InitDirect3D alone, to show what is done with a result of
    // 0.
    EXPECT_EQ(ExitCodeOf([] { AppEntry(); }), 1u);

    auto boxes = CallsNamed("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].args[0], 0); // no owner window
    EXPECT_EQ(boxes[0].args[3], MB_OK);
    EXPECT_EQ(boxes[0].texts, (Strings{c.text, "Error"}));

    auto names = Names();
    ASSERT_GE(names.size(), 2u);
    // Nothing may come between the message and the exit, not even clean-up.
    EXPECT_EQ(names[names.size() - 2], "MessageBoxA");
    EXPECT_EQ(names.back(), "ExitProcess");
    // SetRenderState is in the list because InitScene begins with it: the scene must not be set up
    // without a device.
    for (const char* absent :
         {"ShowWindow", "UpdateWindow", "IDirect3D8::Release", "IDirect3DDevice8::Release",
          "CoUninitialize", "IDirect3DDevice8::SetRenderState"}) {
        EXPECT_TRUE(CallsNamed(absent).empty()) << absent;
    }
    // The window does exist by now, since it is created before Direct3D is set up.
    EXPECT_FALSE(platform_double::IsWindowVisible(MainWindow));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartupFailure,
    ::testing::Values(
        FailureCase{"NoDirect3D", [](auto& s) { s.direct3dCreateFails = true; },
                    "Unable to create a Direct3D interface"},
        FailureCase{"NoDisplayMode", [](auto& s) { s.displayModeResult = D3DERR_NOTAVAILABLE; },
                    "Unable to get the current display mode"},
        FailureCase{"NoDevice",
                    [](auto& s) {
                        // Both attempts have to fail: with only the hardware one refused, the
                        // software fallback would succeed and the program would start.
                        s.hardwareVertexResult = D3DERR_NOTAVAILABLE;
                        s.softwareVertexResult = D3DERR_NOTAVAILABLE;
                    },
                    "Unable to create a Direct3D device"},
        FailureCase{"NullDevice", [](auto& s) { s.nullDevice = true; }, "Device pointer is NULL"}),
    CaseName{});

} // namespace
