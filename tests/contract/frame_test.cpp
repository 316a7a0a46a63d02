// A frame that differs from the one before it in exactly one input shows what that input asks
// for. An implementation may keep the image of a frame that asked for exactly what the one
// before did (the stand-in does); every input a frame gives must then count.
//
// Each case draws, on a device of its own, a first frame twice and then a second frame that
// differs from it in one input, and reads the back buffer. A device that draws the second
// frame for real gives the image to compare with: the same first frame, then that frame once
// more with an extra clear (the same image, asked for differently), then the second frame. The
// swap effect keeps the back buffer as it is after Present, so the back buffer that was read
// holds the second frame's image. Every sequence starts with a frame that clears the depth
// buffer to 0 and ends with a probe that draws over the left half at depth 0.5 with the depth
// test on and no clear, so that what a frame leaves in the depth buffer shows in the image too.
#include "contract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "direct3d_fixture.h"
#include "param_case.h"
#include "scene.h"

namespace contract {
namespace {

using testsupport::CaseName;
using testsupport::Identity;
using testsupport::PrintTo;

// Everything a frame gives the device.
struct Frame {
    DWORD clearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    D3DCOLOR clearColour = 0x00203040;
    float clearZ = 1.0f;
    DWORD depthTest = D3DZB_TRUE;
    DWORD lighting = FALSE;
    DWORD cullMode = D3DCULL_NONE;
    D3DMATRIX world = World; // the program's
    D3DMATRIX view = Identity;
    D3DMATRIX projection = Projection; // the program's
    DWORD vertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT count = 2;
    UINT stride = sizeof(ColoredVertex);
    // The program's triangle, a small one at the top right, and more that a wider stride or
    // another primitive type reaches.
    ColoredVertex vertices[12] = {
        {0.0f, 0.7f, 0.0f, 0xFFFF0000},   {-0.7f, -0.7f, 0.0f, 0xFF00FF00},
        {0.7f, -0.7f, 0.0f, 0xFF0000FF},  {0.6f, 0.9f, 0.0f, 0xFFFFFF00},
        {0.9f, 0.9f, 0.0f, 0xFFFFFF00},   {0.9f, 0.6f, 0.0f, 0xFFFFFF00},
        {-0.9f, 0.9f, 0.0f, 0xFF00FFFF},  {-0.6f, 0.9f, 0.0f, 0xFF00FFFF},
        {-0.9f, 0.6f, 0.0f, 0xFF00FFFF},  {-0.2f, -0.8f, -0.5f, 0xFFFF00FF},
        {0.2f, -0.8f, -0.5f, 0xFFFF00FF}, {0.0f, -0.4f, -0.5f, 0xFFFF00FF}};
    bool draws = true;       // the draw is made at all
    bool extraClear = false; // the clear once more, which changes nothing in the image
};

// A back buffer's or a window's pixels as 0x00RRGGBB, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
    bool operator==(const Pixels&) const = default;
};

std::string Describe(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height) {
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    int differing = 0;
    std::size_t first = a.rgb.size();
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        if (a.rgb[i] != b.rgb[i]) {
            first = differing++ == 0 ? i : first;
        }
    }
    if (differing == 0) {
        return "the same image";
    }
    char text[160];
    std::snprintf(text, sizeof text, "%d pixels differ, the first at (%d, %d): %06X and %06X",
                  differing, static_cast<int>(first % a.width), static_cast<int>(first / a.width),
                  static_cast<unsigned>(a.rgb[first]), static_cast<unsigned>(b.rgb[first]));
    return text;
}

struct OneInputCase {
    const char* name;
    void (*first)(Frame&); // how the first frame differs from the one above, if at all
    void (*change)(Frame&);
};

// The one input of a vertex.
void Move(Frame& frame, int vertex, float ColoredVertex::*axis, float by) {
    frame.vertices[vertex].*axis += by;
}

const OneInputCase OneInputCases[] = {
    {"ClearColour", nullptr, [](Frame& f) { f.clearColour = 0x00204060; }},
    {"ClearZ", nullptr, [](Frame& f) { f.clearZ = 0.3f; }},
    // A first frame that tests no depth: the second clears the depth buffer too.
    {"ClearFlags",
     [](Frame& f) {
         f.clearFlags = D3DCLEAR_TARGET;
         f.depthTest = D3DZB_FALSE;
     },
     [](Frame& f) { f.clearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER; }},
    {"DepthTest", nullptr, [](Frame& f) { f.depthTest = D3DZB_FALSE; }},
    {"Lighting", nullptr, [](Frame& f) { f.lighting = TRUE; }},
    {"CullMode", nullptr, [](Frame& f) { f.cullMode = D3DCULL_CW; }},
    {"World", nullptr, [](Frame& f) { f.world.m[3][2] = -2.5f; }},
    {"View", nullptr, [](Frame& f) { f.view.m[3][0] = 0.3f; }},
    {"Projection", nullptr, [](Frame& f) { f.projection.m[1][1] = 0.8f; }},
    {"VertexFormat", nullptr, [](Frame& f) { f.vertexFormat = D3DFVF_XYZ; }},
    {"PrimitiveType", nullptr, [](Frame& f) { f.type = D3DPT_TRIANGLESTRIP; }},
    {"PrimitiveCount", nullptr, [](Frame& f) { f.count = 1; }},
    {"NoDraw", nullptr, [](Frame& f) { f.draws = false; }},
    {"Stride", nullptr, [](Frame& f) { f.stride = 2 * sizeof(ColoredVertex); }},
    {"FirstVertexX", nullptr, [](Frame& f) { Move(f, 0, &ColoredVertex::x, 0.2f); }},
    {"SecondVertexY", nullptr, [](Frame& f) { Move(f, 1, &ColoredVertex::y, 0.3f); }},
    {"ThirdVertexZ", nullptr, [](Frame& f) { Move(f, 2, &ColoredVertex::z, -0.6f); }},
    {"FourthVertexX", nullptr, [](Frame& f) { Move(f, 3, &ColoredVertex::x, -0.3f); }},
    {"FirstVertexColour", nullptr, [](Frame& f) { f.vertices[0].diffuse = 0xFF808080; }},
    {"SecondVertexColour", nullptr, [](Frame& f) { f.vertices[1].diffuse = 0xFFFFFF00; }},
    {"ThirdVertexColour", nullptr, [](Frame& f) { f.vertices[2].diffuse = 0xFF00FFFF; }},
};

// The probe over the left half, in clip space, at depth 0.5.
const ColoredVertex Probe[4] = {{-1.0f, 1.0f, 0.5f, 0xFFFFFFFF},
                                {0.0f, 1.0f, 0.5f, 0xFFFFFFFF},
                                {-1.0f, -1.0f, 0.5f, 0xFFFFFFFF},
                                {0.0f, -1.0f, 0.5f, 0xFFFFFFFF}};

// The suite's window, shown, with a device that draws frames and reads its back buffer back.
class OneInput : public testsupport::Direct3DFixture,
                 public ::testing::WithParamInterface<OneInputCase> {
protected:
    HWND OpenWindow() override {
        HWND window = CreateTestWindow();
        if (window != NULL) {
            ShowWindow(window, SW_SHOWDEFAULT);
            UpdateWindow(window);
        }
        return window;
    }
    void CloseWindow(HWND window) override { CloseByDefault(window); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Direct3DFixture::SetUp());
        for (D3DFORMAT candidate : DepthCandidates) {
            if (CheckDepth(candidate) == D3D_OK) {
                depth_ = candidate;
                break;
            }
        }
        ASSERT_NE(depth_, D3DFMT_UNKNOWN) << "no depth format to test depth with";
        const D3DPRESENT_PARAMETERS parameters = WindowedParameters(depth_);
        width_ = parameters.BackBufferWidth;
        height_ = parameters.BackBufferHeight;
    }

    // A device as the program makes it, with a back buffer of this size that can be read.
    void MakeDevice(UINT width, UINT height) {
        ReleaseDevice();
        deviceWidth_ = width;
        deviceHeight_ = height;
        D3DPRESENT_PARAMETERS parameters = WindowedParameters(depth_);
        parameters.BackBufferWidth = width;
        parameters.BackBufferHeight = height;
        parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(CreateDevice(parameters, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3D_OK);
    }

    void Draw(const Frame& frame) {
        IDirect3DDevice8* d = device_;
        EXPECT_EQ(d->Clear(0, NULL, frame.clearFlags, frame.clearColour, frame.clearZ, 0), D3D_OK);
        if (frame.extraClear) {
            EXPECT_EQ(d->Clear(0, NULL, frame.clearFlags, frame.clearColour, frame.clearZ, 0),
                      D3D_OK);
        }
        EXPECT_EQ(d->SetRenderState(D3DRS_ZENABLE, frame.depthTest), D3D_OK);
        EXPECT_EQ(d->SetRenderState(D3DRS_LIGHTING, frame.lighting), D3D_OK);
        EXPECT_EQ(d->SetRenderState(D3DRS_CULLMODE, frame.cullMode), D3D_OK);
        EXPECT_EQ(d->SetTransform(D3DTS_WORLD, &frame.world), D3D_OK);
        EXPECT_EQ(d->SetTransform(D3DTS_VIEW, &frame.view), D3D_OK);
        EXPECT_EQ(d->SetTransform(D3DTS_PROJECTION, &frame.projection), D3D_OK);
        EXPECT_EQ(d->BeginScene(), D3D_OK);
        EXPECT_EQ(d->SetVertexShader(frame.vertexFormat), D3D_OK);
        if (frame.draws) {
            EXPECT_EQ(d->DrawPrimitiveUP(frame.type, frame.count, frame.vertices, frame.stride),
                      D3D_OK);
        }
        EXPECT_EQ(d->EndScene(), D3D_OK);
        EXPECT_EQ(d->Present(NULL, NULL, NULL, NULL), D3D_OK);
    }

    // The frame that starts every sequence: the depth buffer cleared to 0.
    void DrawStart() {
        EXPECT_EQ(device_->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
        EXPECT_EQ(device_->Present(NULL, NULL, NULL, NULL), D3D_OK);
    }

    // The probe that ends every sequence (see the top of the file).
    void DrawProbe() {
        IDirect3DDevice8* d = device_;
        EXPECT_EQ(d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
        EXPECT_EQ(d->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
        EXPECT_EQ(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        for (auto state : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
            EXPECT_EQ(d->SetTransform(state, &Identity), D3D_OK);
        }
        EXPECT_EQ(d->BeginScene(), D3D_OK);
        EXPECT_EQ(d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Probe, sizeof(ColoredVertex)), D3D_OK);
        EXPECT_EQ(d->EndScene(), D3D_OK);
        EXPECT_EQ(d->Present(NULL, NULL, NULL, NULL), D3D_OK);
    }

    Pixels ReadBackBuffer() {
        Pixels pixels;
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
        if (surface == nullptr) {
            return pixels;
        }
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->LockRect(&locked, NULL, D3DLOCK_READONLY), D3D_OK);
        if (locked.pBits != nullptr) {
            pixels.width = static_cast<int>(deviceWidth_);
            pixels.height = static_cast<int>(deviceHeight_);
            for (UINT y = 0; y < deviceHeight_; ++y) {
                const auto* row =
                    static_cast<const unsigned char*>(locked.pBits) + y * locked.Pitch;
                for (UINT x = 0; x < deviceWidth_; ++x) {
                    pixels.rgb.push_back(PixelAt(row, x));
                }
            }
            EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        }
        surface->Release();
        return pixels;
    }

    // One pixel of a back buffer row in the desktop's format, as 0x00RRGGBB.
    std::uint32_t PixelAt(const unsigned char* row, UINT x) const {
        if (mode_.Format == D3DFMT_R5G6B5) {
            std::uint16_t p = 0;
            std::memcpy(&p, row + 2 * x, 2);
            const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            return ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
        }
        std::uint32_t p = 0;
        std::memcpy(&p, row + 4 * x, 4);
        return p & 0xFFFFFF;
    }

    // What a sequence leaves: the back buffer after the probe; and right after the last of
    // the frames, the back buffer and what the window showed (where the implementation can
    // tell).
    struct Result {
        Pixels backBuffer;
        Pixels last;
        Pixels shown;
    };

    Result Sequence(const Frame& first, const Frame& again, const Frame& last) {
        Result result;
        MakeDevice(width_, height_);
        if (device_ == nullptr) {
            return result;
        }
        DrawStart();
        Draw(first);
        Draw(again);
        Draw(last);
        result.shown = ShownImage();
        result.last = ReadBackBuffer();
        DrawProbe();
        result.backBuffer = ReadBackBuffer();
        return result;
    }

    // The window's client area as the display shows it, where the implementation can tell.
    Pixels ShownImage() {
        Pixels pixels;
        ShownPixels(window_, &pixels.width, &pixels.height, &pixels.rgb);
        return pixels;
    }

    D3DFORMAT depth_ = D3DFMT_UNKNOWN;
    UINT width_ = 0; // the client area's
    UINT height_ = 0;
    UINT deviceWidth_ = 0; // the back buffer's
    UINT deviceHeight_ = 0;
};

const Expect<bool> DrawsImages = {
    true,
    {{Implementation::Double, false,
      "the double draws nothing: the program's tests check the calls the program makes"}}};

TEST_P(OneInput, TheSecondFrameShowsWhatThatInputAsksFor) {
    if (!DrawsImages.Here()) {
        GTEST_SKIP() << DrawsImages.Why();
    }
    Frame first;
    if (GetParam().first != nullptr) {
        GetParam().first(first);
    }
    Frame second = first;
    GetParam().change(second);
    Frame firstAgain = first;
    firstAgain.extraClear = true;

    const Result kept = Sequence(first, first, second);       // the first frame kept, maybe
    const Result drawn = Sequence(first, firstAgain, second); // the second drawn for real
    const Result unchanged = Sequence(first, firstAgain, first);
    ASSERT_FALSE(drawn.backBuffer.rgb.empty());

    EXPECT_NE(drawn.backBuffer, unchanged.backBuffer)
        << "the case changes nothing that can be seen, so it tests nothing";
    EXPECT_EQ(kept.backBuffer, drawn.backBuffer)
        << "after the same first frame twice: " << Describe(kept.backBuffer, drawn.backBuffer)
        << (kept.backBuffer == unchanged.backBuffer ? "; the first frame's image was kept" : "");
    if (kept.shown.width != 0) {
        EXPECT_EQ(kept.shown, kept.last)
            << "the window and the back buffer after the second frame: "
            << Describe(kept.shown, kept.last);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, OneInput, ::testing::ValuesIn(OneInputCases), CaseName{});

// The back buffer's size is the device's: a second device of another size on the same window
// shows the same frame at its own size, stretched onto the window.
TEST_F(OneInput, ANewBackBufferSizeShowsTheFrameAtThatSize) {
    if (!DrawsImages.Here()) {
        GTEST_SKIP() << DrawsImages.Why();
    }
    const Frame frame;
    MakeDevice(width_, height_);
    ASSERT_NE(device_, nullptr);
    Draw(frame);
    Draw(frame);
    MakeDevice(width_ / 2, height_ / 2);
    ASSERT_NE(device_, nullptr);
    Draw(frame);
    const Pixels shown = ShownImage();
    const Pixels backBuffer = ReadBackBuffer();
    EXPECT_EQ(backBuffer.width, static_cast<int>(width_ / 2));

    // A device of that size on its own draws the same.
    MakeDevice(width_ / 2, height_ / 2);
    ASSERT_NE(device_, nullptr);
    Draw(frame);
    const Pixels alone = ShownImage();
    EXPECT_EQ(alone, shown) << Describe(alone, shown);
    EXPECT_EQ(ReadBackBuffer(), backBuffer);
}

// A lock in the middle of a frame reads what the frame has asked for so far. Here that is the
// clear the frame before began with, which an implementation that keeps frames may hold back
// while the frame can still turn out the same as the one before: the lock must see the clear,
// not the image of the frame before.
TEST_F(OneInput, ALockInTheMiddleOfAFrameReadsWhatItHasAskedForSoFar) {
    if (!DrawsImages.Here()) {
        GTEST_SKIP() << DrawsImages.Why();
    }
    const Frame frame;
    MakeDevice(width_, height_);
    ASSERT_NE(device_, nullptr);
    Draw(frame);
    Draw(frame);
    EXPECT_EQ(device_->Clear(0, NULL, frame.clearFlags, frame.clearColour, frame.clearZ, 0),
              D3D_OK);
    const Pixels cleared = ReadBackBuffer();
    ASSERT_FALSE(cleared.rgb.empty());
    const auto other = std::find_if(cleared.rgb.begin(), cleared.rgb.end(),
                                    [&](std::uint32_t p) { return p != cleared.rgb.front(); });
    EXPECT_EQ(other, cleared.rgb.end())
        << "pixel " << (other - cleared.rgb.begin()) << " is not the clear colour: the lock read "
        << "the frame before";
    EXPECT_EQ(device_->Present(NULL, NULL, NULL, NULL), D3D_OK);
}

} // namespace
} // namespace contract
