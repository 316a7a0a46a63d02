#include "scene.h"

#include "app.h"
#include "device.h"
#include "matrix.h"

#include <type_traits>

using quorvel::math::Matrix4;
using quorvel::math::MatrixPerspectiveFovRH;
using quorvel::math::MatrixTranslation;

static_assert(sizeof(Matrix4) == sizeof(D3DMATRIX));
static_assert(std::is_standard_layout_v<Matrix4> && std::is_trivially_copyable_v<Matrix4>);

Matrix4 WorldMatrix;
Matrix4 ProjectionMatrix;

const ColoredVertex TriangleVertices[3] = {
    {0.0f, 0.7f, 0.0f, 0xFFFF0000u},   // red apex
    {-0.7f, -0.7f, 0.0f, 0xFF00FF00u}, // green, lower left
    {0.7f, -0.7f, 0.0f, 0xFF0000FFu},  // blue, lower right
};

// A Matrix4 lies in memory exactly as the device's matrix record does.
static const D3DMATRIX* AsDeviceMatrix(const Matrix4* matrix) {
    return reinterpret_cast<const D3DMATRIX*>(matrix);
}

// The projection's aspect is the window's height over its width (0.75 for 640 x 480).
static constexpr float SceneAspect =
    static_cast<float>(MainWindowHeight) / static_cast<float>(MainWindowWidth);
static_assert(SceneAspect == 0.75f);

void InitScene() {
    if (!InitDirect3D(MainWindow, MainWindowWidth, MainWindowHeight, 32, FALSE)) {
        // The user has seen the message. Nothing is released: ending the process reclaims it,
        // and the exit code says that start-up failed.
        ExitProcess(1);
    }

    Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // No view transform is set: the device's identity view applies.
    MatrixTranslation(&WorldMatrix, 0.0f, 0.0f, -1.5f);
    Device->SetTransform(D3DTS_WORLD, AsDeviceMatrix(&WorldMatrix));

    MatrixPerspectiveFovRH(&ProjectionMatrix, 1.0472f, SceneAspect, 1.0f, 100.0f);
    Device->SetTransform(D3DTS_PROJECTION, AsDeviceMatrix(&ProjectionMatrix));
}

void RenderFrame() {
    // Colour only: a depth buffer, if the device has one, is left as it is.
    Device->Clear(0, NULL, D3DCLEAR_TARGET, 0x00000000, 0.0f, 0);
    Device->BeginScene();
    Device->SetVertexShader(ColoredVertexFormat);
    Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, TriangleVertices, sizeof(ColoredVertex));
    Device->EndScene();
    Device->Present(NULL, NULL, NULL, NULL);
}

void ResetSceneState() {
    WorldMatrix = {};
    ProjectionMatrix = {};
}
