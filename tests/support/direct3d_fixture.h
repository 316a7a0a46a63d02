// The fixture of the tests that drive Direct3D 8 themselves, on the real system, the stand-in or
// the recording double: a Direct3D object, the desktop's display mode, a test window and, once
// the test makes it, a device on that window. Every test ends with each of them released to its
// last reference: a reference the implementation or the test leaks fails the test. Plain
// GoogleTest and the platform's headers, so that the Windows build's contract suite uses it too.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <d3d8.h>

namespace testsupport {

// The transform that leaves coordinates as they are. Set element by element: the SDK's matrix
// is a union whose first member is not the array.
inline const D3DMATRIX Identity = [] {
    D3DMATRIX identity;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            identity.m[row][column] = row == column ? 1.0f : 0.0f;
        }
    }
    return identity;
}();

class Direct3DFixture : public ::testing::Test {
protected:
    // The test's window, made by SetUp before the Direct3D object; and its closing, called by
    // TearDown after the device and the object are released (with null when none was made).
    virtual HWND OpenWindow() = 0;
    virtual void CloseWindow(HWND window) = 0;

    void SetUp() override {
        window_ = OpenWindow();
        ASSERT_NE(window_, nullptr);
        direct3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(direct3d_, nullptr);
        ASSERT_EQ(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode_), D3D_OK);
    }

    void TearDown() override {
        ReleaseDevice();
        if (direct3d_ != nullptr) {
            EXPECT_EQ(direct3d_->Release(), 0u) << "the Direct3D object outlives the test";
            direct3d_ = nullptr;
        }
        CloseWindow(window_);
        window_ = NULL;
    }

    // CheckDeviceFormat's answer for a depth buffer of this format beside the desktop's.
    HRESULT CheckDepth(D3DFORMAT format) const {
        return direct3d_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode_.Format,
                                            D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format);
    }

    // Windowed presentation on the test window: one back buffer of the client area's size in
    // the desktop's format, and an automatic depth buffer of this format unless it is
    // D3DFMT_UNKNOWN.
    D3DPRESENT_PARAMETERS
    WindowedParameters(D3DFORMAT depth, D3DSWAPEFFECT swapEffect = D3DSWAPEFFECT_COPY_VSYNC) const {
        RECT client{};
        GetClientRect(window_, &client);
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferWidth = static_cast<UINT>(client.right - client.left);
        parameters.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
        parameters.BackBufferFormat = mode_.Format;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = swapEffect;
        parameters.hDeviceWindow = window_;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
        parameters.AutoDepthStencilFormat = depth;
        return parameters;
    }

    // A HAL device on the test window, into device_.
    HRESULT CreateDevice(D3DPRESENT_PARAMETERS parameters, DWORD behaviour) {
        return direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, behaviour,
                                       &parameters, &device_);
    }

    // Releases the device, expecting that to be its last reference: surfaces taken from it
    // must have been released before.
    void ReleaseDevice() {
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u) << "the device outlives its release";
            device_ = nullptr;
        }
    }

    HWND window_ = NULL;
    IDirect3D8* direct3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    D3DDISPLAYMODE mode_{};
};

} // namespace testsupport
