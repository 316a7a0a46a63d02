// Direct3D 8 as the program uses it: the display mode, the depth-format answers and the devices
// they promise, reference counts, a frame drawn and presented with the program's arguments, and
// the scene calls made out of order.
#include "contract.h"

#include "direct3d_fixture.h"
#include "param_case.h"
#include "scene.h"

namespace contract {
namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

// The program's window, device and depth probe, on the shared fixture.
class Direct3D : public testsupport::Direct3DFixture {
protected:
    HWND OpenWindow() override { return CreateTestWindow(); } // hidden, as the program's is
    void CloseWindow(HWND window) override { CloseByDefault(window); }

    // The program's presentation parameters: windowed, the client area's size and the
    // desktop's format, one back buffer, copied on the vertical retrace.
    D3DPRESENT_PARAMETERS ProgramParameters(D3DFORMAT depth) const {
        return WindowedParameters(depth, D3DSWAPEFFECT_COPY_VSYNC);
    }

    // A device as the program makes it: hardware vertex processing, else software.
    HRESULT CreateProgramDevice(D3DFORMAT depth) {
        const HRESULT result =
            CreateDevice(ProgramParameters(depth), D3DCREATE_HARDWARE_VERTEXPROCESSING);
        if (SUCCEEDED(result)) {
            return result;
        }
        return CreateDevice(ProgramParameters(depth), D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    }

    // The program's depth probe: the first candidate answered with exactly D3D_OK.
    D3DFORMAT ProbeDepth() const {
        for (D3DFORMAT candidate : DepthCandidates) {
            if (CheckDepth(candidate) == D3D_OK) {
                return candidate;
            }
        }
        return D3DFMT_UNKNOWN;
    }
};

TEST_F(Direct3D, TheDisplayModeIsTheDesktopsAndOnlyTheDefaultAdapterExists) {
    EXPECT_GT(mode_.Width, 0u);
    EXPECT_GT(mode_.Height, 0u);
    EXPECT_NE(mode_.Format, D3DFMT_UNKNOWN);

    D3DDISPLAYMODE second{};
    EXPECT_EQ(direct3d_->GetAdapterDisplayMode(1, &second), D3DERR_INVALIDCALL);
}

// A device holds a reference on the Direct3D object that made it, until it is released.
TEST_F(Direct3D, AddRefAndReleaseCountAndADeviceHoldsItsDirect3DObject) {
    const Expect<ULONG> withDevice = {
        3,
        {{Implementation::Double, 2,
          "the double's device holds no reference on its Direct3D object: the program's tests "
          "count each object's own references"}}};
    SCOPED_TRACE(withDevice.Why());

    EXPECT_EQ(direct3d_->AddRef(), 2u);
    EXPECT_EQ(direct3d_->Release(), 1u);
    ASSERT_EQ(CreateProgramDevice(ProbeDepth()), D3D_OK);
    ASSERT_NE(device_, nullptr);
    EXPECT_EQ(device_->AddRef(), 2u);
    EXPECT_EQ(device_->Release(), 1u);
    EXPECT_EQ(direct3d_->AddRef(), withDevice.Here());
    EXPECT_EQ(direct3d_->Release(), withDevice.Here() - 1);

    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
    EXPECT_EQ(direct3d_->AddRef(), 2u);
    EXPECT_EQ(direct3d_->Release(), 1u);
    EXPECT_EQ(direct3d_->Release(), 0u);
    direct3d_ = nullptr;
}

// CheckDeviceFormat answers exactly D3D_OK or D3DERR_NOTAVAILABLE, and CreateDevice accepts an
// automatic depth buffer of a format exactly when CheckDeviceFormat answered D3D_OK for it.
enum class Agreement { Agrees, CreateAcceptsAnyFormat };

struct FormatCase {
    const char* name;
    D3DFORMAT format;
};

class DepthFormat : public Direct3D, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DepthFormat, TheAnswerOfCheckDeviceFormatIsWhatCreateDeviceAccepts) {
    const Expect<Agreement> agreement = {
        Agreement::Agrees,
        {{Implementation::Double, Agreement::CreateAcceptsAnyFormat,
          "the double's CreateDevice result is scripted and does not consult the format answers: "
          "the program's tests script both"}}};
    SCOPED_TRACE(agreement.Why());

    const HRESULT answer = CheckDepth(GetParam().format);
    EXPECT_TRUE(answer == D3D_OK || answer == D3DERR_NOTAVAILABLE)
        << "answer 0x" << std::hex << answer;
    const HRESULT created = CreateProgramDevice(GetParam().format);

    const bool accepted = SUCCEEDED(created) && device_ != nullptr;
    if (agreement.Here() == Agreement::Agrees) {
        EXPECT_EQ(accepted, answer == D3D_OK)
            << "answer 0x" << std::hex << answer << ", CreateDevice 0x" << created;
    } else {
        EXPECT_TRUE(accepted);
    }
    if (!SUCCEEDED(created)) {
        EXPECT_EQ(device_, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DepthFormat,
                         ::testing::Values(FormatCase{"D32", D3DFMT_D32},
                                           FormatCase{"D24X8", D3DFMT_D24X8},
                                           FormatCase{"D16", D3DFMT_D16},
                                           FormatCase{"D24S8", D3DFMT_D24S8},
                                           FormatCase{"D15S1", D3DFMT_D15S1}),
                         CaseName{});

// The desktop offers a depth buffer of at least one of the formats the program asks for.
TEST_F(Direct3D, TheProgramsDepthProbeFindsAFormat) {
    EXPECT_NE(ProbeDepth(), D3DFMT_UNKNOWN);
}

TEST_F(Direct3D, FramesDrawAndPresentWithTheProgramsArguments) {
    ASSERT_EQ(CreateProgramDevice(ProbeDepth()), D3D_OK);
    ASSERT_NE(device_, nullptr);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
    EXPECT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(device_->SetTransform(D3DTS_WORLD, &World), D3D_OK);
    EXPECT_EQ(device_->SetTransform(D3DTS_PROJECTION, &Projection), D3D_OK);
    ShowWindow(window_, SW_SHOWDEFAULT);

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        EXPECT_EQ(device_->Clear(0, NULL, D3DCLEAR_TARGET, 0x00000000, 0.0f, 0), D3D_OK);
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
        EXPECT_EQ(device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, Triangle, sizeof(ColoredVertex)),
                  D3D_OK);
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        EXPECT_EQ(device_->Present(NULL, NULL, NULL, NULL), D3D_OK);
    }
}

// BeginScene inside a scene and EndScene outside one are refused: scenes do not nest, and one
// ends only after it began.
struct MisuseCase {
    const char* name;
    HRESULT (*act)(IDirect3DDevice8*);
};

class Misuse : public Direct3D, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(Misuse, ScenesNeitherNestNorEndBeforeTheyBegin) {
    ASSERT_EQ(CreateProgramDevice(D3DFMT_UNKNOWN), D3D_OK);
    ASSERT_NE(device_, nullptr);

    EXPECT_EQ(GetParam().act(device_), D3DERR_INVALIDCALL);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Misuse,
                         ::testing::Values(MisuseCase{"BeginSceneTwice",
                                                      [](IDirect3DDevice8* device) {
                                                          device->BeginScene();
                                                          const HRESULT second =
                                                              device->BeginScene();
                                                          device->EndScene();
                                                          return second;
                                                      }},
                                           MisuseCase{"EndSceneOutsideAScene",
                                                      [](IDirect3DDevice8* device) {
                                                          return device->EndScene();
                                                      }}),
                         CaseName{});

TEST_F(Direct3D, DrawingOutsideASceneIsAccepted) {
    const char* const stricter =
        "refuses drawing outside a scene, which the reference accepts: the program draws only "
        "inside one, and the refusal shows a missing BeginScene at once";
    const Expect<HRESULT> result = {D3D_OK,
                                    {{Implementation::StandIn, D3DERR_INVALIDCALL, stricter},
                                     {Implementation::Double, D3DERR_INVALIDCALL, stricter}}};
    SCOPED_TRACE(result.Why());
    ASSERT_EQ(CreateProgramDevice(D3DFMT_UNKNOWN), D3D_OK);
    ASSERT_NE(device_, nullptr);
    ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);

    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, Triangle, sizeof(ColoredVertex)),
              result.Here());
}

} // namespace
} // namespace contract
