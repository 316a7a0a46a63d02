// What presenting gives the window, as the stand-in's device counts it, on each way of
// presenting: an unchanged scene is drawn and given to the window once, and after that neither
// drawn nor given to it again however many frames are presented, each of them waiting once for
// the refresh; each kind of damage the display reports gives the window the image exactly once
// more. On a private virtual display, with the damage done through another connection, as
// another client (or a window manager) would.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "d3d8_device.h"
#include "direct3d_fixture.h"
#include "param_case.h"
#include "private_display.h"
#include "window.h"
#include "x11_window.h"
#include "xharness.h"

#include <cstdint>
#include <cstdlib>

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

constexpr int Size = 64;

struct Vertex {
    float x, y, z;
    std::uint32_t colour;
};
constexpr Vertex Triangle[3] = {{0.0f, 0.7f, 0.0f, 0xFFFF0000u},
                                {-0.7f, -0.7f, 0.0f, 0xFF00FF00u},
                                {0.7f, -0.7f, 0.0f, 0xFF0000FFu}};

testsupport::PrivateDisplay& Screen = testsupport::UsePrivateDisplay(320, 240);

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// An override-redirect window of the harness's over this part of the screen, mapped.
Window Cover(Display* x, int left, int top, int size) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window cover =
        XCreateWindow(x, DefaultRootWindow(x), left, top, size, size, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    return cover;
}

// Ways the display may lose what the window shows, each done to the window's X window, after
// what the case first sets up (and has shown).
struct DamageCase {
    const char* name;
    void (*prepare)(Display*, Window);
    void (*damage)(Display*, Window);
};

const DamageCase Damages[] = {
    // Another window crossing it, gone again. The window is partly covered already, so that
    // nothing new is said of its visibility: only the exposure tells.
    {"Exposure", [](Display* x, Window) { Cover(x, Size - 16, Size - 16, 32); },
     [](Display* x, Window) { XDestroyWindow(x, Cover(x, 4, 4, 24)); }},
    {"Resize", nullptr,
     [](Display* x, Window window) { XResizeWindow(x, window, Size + 16, Size - 8); }},
    {"Map", nullptr,
     [](Display* x, Window window) {
         XUnmapWindow(x, window);
         XSync(x, False);
         XMapWindow(x, window);
     }},
};

struct PathCase {
    const char* name;
    const char* present; // QUORVEL_PLATFORM_PRESENT
};

const PathCase Paths[] = {
    {"SharedMemory", "shm"}, {"Connection", "putimage"}, {"BufferSwaps", "gl"}};

class Presentation : public testsupport::Direct3DFixture,
                     public ::testing::WithParamInterface<PathCase> {
protected:
    HWND OpenWindow() override {
        static const bool registered = [] {
            WNDCLASSEXA windowClass = {};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = Procedure;
            windowClass.lpszClassName = "PRESENTATIONTEST";
            return RegisterClassExA(&windowClass) != 0;
        }();
        EXPECT_TRUE(registered);
        HWND window =
            CreateWindowExA(0, "PRESENTATIONTEST", "Presentation test", WS_OVERLAPPEDWINDOW, 0, 0,
                            Size, Size, NULL, NULL, NULL, NULL);
        ShowWindow(window, SW_SHOW);
        return window;
    }
    void CloseWindow(HWND window) override {
        if (window != NULL) {
            DefWindowProcA(window, WM_CLOSE, 0, 0);
        }
    }

    void SetUp() override {
        // Read when the device's swap chain is made.
        setenv("QUORVEL_PLATFORM_PRESENT", GetParam().present, 1);
        ASSERT_NO_FATAL_FAILURE(Direct3DFixture::SetUp());
        ASSERT_EQ(
            CreateDevice(WindowedParameters(D3DFMT_UNKNOWN), D3DCREATE_SOFTWARE_VERTEXPROCESSING),
            D3D_OK);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        platform::X11Window native;
        ASSERT_TRUE(platform::X11WindowOf(platform::LiveWindow(window_)->sdl, &native));
        standIn_ = native.display;
        native_ = native.window;
    }

    void TearDown() override {
        Direct3DFixture::TearDown();
        unsetenv("QUORVEL_PLATFORM_PRESENT");
    }

    // The same frame every time.
    void PresentFrame() {
        device_->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
        device_->BeginScene();
        device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, Triangle, sizeof(Vertex));
        device_->EndScene();
        EXPECT_EQ(device_->Present(NULL, NULL, NULL, NULL), D3D_OK);
    }

    // Everything the display has to say of what was done to the window so far, taken in: once
    // another client's requests are handled, a round trip on the stand-in's own connection
    // brings in every event they caused.
    void Settle() {
        XSync(Screen.Server().Connection(), False);
        XSync(standIn_, False);
        platform::TranslateDisplayEvents();
    }

    platform::PresentCounts Counts() {
        platform::PresentCounts counts;
        EXPECT_TRUE(platform::CountsOf(device_, &counts));
        return counts;
    }

    // Frames were presented between the two counts: each that the window was not given waited
    // once for the refresh, and none waited more than once. (A swap may wait by itself.)
    static void ExpectPaced(const platform::PresentCounts& before,
                            const platform::PresentCounts& after) {
        const unsigned long frames = after.presented - before.presented;
        const unsigned long given = after.shown - before.shown;
        EXPECT_GE(after.paced - before.paced, frames - given) << "a frame that was not waited";
        EXPECT_LE(after.paced - before.paced, frames) << "a frame waited more than once";
    }

    Display* standIn_ = nullptr;
    Window native_ = 0;
};

TEST_P(Presentation, AnUnchangedSceneIsGivenToTheWindowOnceAndOnceMoreForEachDamage) {
    // The first frame, and whatever showing the window made the display say.
    PresentFrame();
    Settle();
    PresentFrame();
    Settle();
    platform::PresentCounts before = Counts();
    ASSERT_EQ(before.drawn, 1u);
    ASSERT_GE(before.shown, 1u);

    constexpr unsigned long Frames = 6;
    for (unsigned long i = 0; i < Frames; ++i) {
        PresentFrame();
    }
    platform::PresentCounts after = Counts();
    EXPECT_EQ(after.presented, before.presented + Frames);
    EXPECT_EQ(after.drawn, 1u) << "an unchanged frame was drawn again";
    EXPECT_EQ(after.shown, before.shown) << "an unchanged frame was given to the window again";
    ExpectPaced(before, after);

    Display* x = Screen.Server().Connection();
    for (const DamageCase& damage : Damages) {
        SCOPED_TRACE(damage.name);
        if (damage.prepare != nullptr) {
            damage.prepare(x, native_);
            Settle();
            PresentFrame();
        }
        before = Counts();
        damage.damage(x, native_);
        Settle();
        for (unsigned long i = 0; i < Frames; ++i) {
            PresentFrame();
        }
        after = Counts();
        EXPECT_EQ(after.drawn, 1u);
        EXPECT_EQ(after.shown, before.shown + 1) << "the image was not given back exactly once";
        ExpectPaced(before, after);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Presentation, ::testing::ValuesIn(Paths), CaseName{});

} // namespace
