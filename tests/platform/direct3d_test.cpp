// The stand-in's Direct3D 8 rules that the program's own scene does not reach: culling, depth
// range and test, states kept from draw to draw, and what it refuses. Drawn on a private virtual
// display and read back from the window. The rules it shares with the real system (reference
// counts, the depth-format answers, scenes) are the contract suite's.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <gtest/gtest.h>

#include "direct3d_fixture.h"
#include "private_display.h"
#include "xharness.h"

#include <windows.h>
#include <d3d8.h>

#include <cstdint>

using namespace std::chrono_literals;

namespace {

struct Vertex {
    float x, y, z;
    std::uint32_t colour;
};

using testsupport::Identity;

constexpr int Size = 64;

// Counter-clockwise on the screen, in clip coordinates (the transforms are identities).
constexpr Vertex Ccw[3] = {{0.0f, 0.8f, 0.5f, 0xFFFF0000u},
                           {-0.8f, -0.8f, 0.5f, 0xFFFF0000u},
                           {0.8f, -0.8f, 0.5f, 0xFFFF0000u}};
constexpr Vertex Cw[3] = {Ccw[0], Ccw[2], Ccw[1]};

testsupport::PrivateDisplay& Screen = testsupport::UsePrivateDisplay(320, 240);

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A shown Size x Size window; its frames are read back from the display.
class Direct3D : public testsupport::Direct3DFixture {
protected:
    HWND OpenWindow() override {
        static const bool registered = [] {
            WNDCLASSEXA windowClass = {};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = Procedure;
            windowClass.lpszClassName = "PLATFORMTEST";
            return RegisterClassExA(&windowClass) != 0;
        }();
        EXPECT_TRUE(registered);
        HWND window = CreateWindowExA(0, "PLATFORMTEST", "Platform test", WS_OVERLAPPEDWINDOW, 0, 0,
                                      Size, Size, NULL, NULL, NULL, NULL);
        ShowWindow(window, SW_SHOW);
        return window;
    }
    void CloseWindow(HWND window) override {
        if (window != NULL) {
            DefWindowProcA(window, WM_CLOSE, 0, 0);
        }
    }

    D3DPRESENT_PARAMETERS Parameters(bool depth, D3DFORMAT depthFormat = D3DFMT_D16) const {
        return WindowedParameters(depth ? depthFormat : D3DFMT_UNKNOWN, D3DSWAPEFFECT_COPY);
    }

    HRESULT Create(D3DPRESENT_PARAMETERS parameters) {
        return CreateDevice(parameters, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    }

    void CreateWithIdentities(bool depth) {
        ASSERT_EQ(Create(Parameters(depth)), D3D_OK);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetTransform(D3DTS_WORLD, &Identity);
        device_->SetTransform(D3DTS_VIEW, &Identity);
        device_->SetTransform(D3DTS_PROJECTION, &Identity);
    }

    // Draws the triangle lists on a background of a colour no other frame has used, presents,
    // waits until the window shows that frame and returns it.
    xharness::Image Draw(std::initializer_list<const Vertex*> triangles) {
        const D3DCOLOR background = 0xFF000000u | ++frame_;
        device_->Clear(0, NULL, D3DCLEAR_TARGET | (depth_ ? D3DCLEAR_ZBUFFER : 0), background, 1.0f,
                       0);
        device_->BeginScene();
        device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        for (const Vertex* triangle : triangles) {
            EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)),
                      D3D_OK);
        }
        device_->EndScene();
        device_->Present(NULL, NULL, NULL, NULL);
        Display* x = Screen.Server().Connection();
        const auto window = xharness::WaitForMappedWindow(x, "Platform test", 10s);
        xharness::Image image;
        EXPECT_TRUE(window.has_value());
        if (window) {
            EXPECT_TRUE(xharness::WaitUntil(
                [&] {
                    image = xharness::CaptureWindow(x, *window);
                    return image.width == Size && image.At(0, 0) == (background & 0xFFFFFFu);
                },
                10s));
        }
        return image;
    }

    static int Count(const xharness::Image& image, std::uint32_t colour) {
        int count = 0;
        for (std::uint32_t pixel : image.pixels) {
            count += pixel == colour ? 1 : 0;
        }
        return count;
    }

    static std::uint32_t frame_;
    bool depth_ = false;
};

std::uint32_t Direct3D::frame_ = 0;

TEST_F(Direct3D, CullsTheWindingItNamesAsSeenOnTheScreen) {
    CreateWithIdentities(false);
    struct Case {
        DWORD cull;
        const Vertex* triangle;
        bool drawn;
    };
    for (const Case& c : {Case{D3DCULL_NONE, Ccw, true}, Case{D3DCULL_NONE, Cw, true},
                          Case{D3DCULL_CCW, Ccw, false}, Case{D3DCULL_CCW, Cw, true},
                          Case{D3DCULL_CW, Ccw, true}, Case{D3DCULL_CW, Cw, false}}) {
        ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
        const int red = Count(Draw({c.triangle}), 0xFF0000u);
        EXPECT_EQ(red > 0, c.drawn) << "cull mode " << c.cull << ", "
                                    << (c.triangle == Ccw ? "counter-clockwise" : "clockwise")
                                    << ": " << red << " red pixels";
    }
}

TEST_F(Direct3D, ClipsDepthToZeroToW) {
    CreateWithIdentities(false);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Between -w and 0 OpenGL would keep it; Direct3D clips it away.
    Vertex behind[3] = {Ccw[0], Ccw[1], Ccw[2]};
    for (Vertex& v : behind) {
        v.z = -0.5f;
    }
    EXPECT_EQ(Count(Draw({behind}), 0xFF0000u), 0);
    EXPECT_GT(Count(Draw({Ccw}), 0xFF0000u), 0);
}

TEST_F(Direct3D, DepthTestKeepsTheNearerTriangle) {
    depth_ = true;
    CreateWithIdentities(true);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Vertex nearRed[3] = {Ccw[0], Ccw[1], Ccw[2]};
    Vertex farBlue[3] = {Ccw[0], Ccw[1], Ccw[2]};
    for (int i = 0; i < 3; ++i) {
        nearRed[i].z = 0.2f;
        farBlue[i].z = 0.8f;
        farBlue[i].colour = 0xFF0000FFu;
    }
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
    const auto tested = Draw({nearRed, farBlue});
    EXPECT_GT(Count(tested, 0xFF0000u), 0);
    EXPECT_EQ(Count(tested, 0x0000FFu), 0);

    ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
    const auto untested = Draw({nearRed, farBlue});
    EXPECT_EQ(Count(untested, 0xFF0000u), 0);
    EXPECT_GT(Count(untested, 0x0000FFu), 0);
}

// Each draw uses the states and matrices set before it, however many frames came earlier with
// others: a transform that moves the triangle off the screen, lighting (which blackens it), and
// back again.
TEST_F(Direct3D, EachDrawUsesTheTransformsAndLightingSetBeforeIt) {
    CreateWithIdentities(false);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATRIX aside = Identity;
    aside.m[3][0] = 4.0f; // the fourth row translates: far right of the screen
    for (D3DTRANSFORMSTATETYPE transform : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
        ASSERT_GT(Count(Draw({Ccw}), 0xFF0000u), 0);
        ASSERT_EQ(device_->SetTransform(transform, &aside), D3D_OK);
        EXPECT_EQ(Count(Draw({Ccw}), 0xFF0000u), 0) << "transform " << transform;
        ASSERT_EQ(device_->SetTransform(transform, &Identity), D3D_OK);
    }
    ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
    EXPECT_EQ(Count(Draw({Ccw}), 0xFF0000u), 0);
    ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_GT(Count(Draw({Ccw}), 0xFF0000u), 0);
}

TEST_F(Direct3D, RefusesWhatItDoesNotCarryOut) {
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION - 1), nullptr);
    D3DPRESENT_PARAMETERS fullScreen = Parameters(false);
    fullScreen.Windowed = FALSE;
    EXPECT_LT(Create(fullScreen), 0);
    EXPECT_EQ(device_, nullptr);

    CreateWithIdentities(false);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
}

} // namespace
