// A bench driver of the stand-in's device: the program's window, device and scene (its own
// InitScene, triangle and matrices), drawn the way the program draws a frame, except that the
// clear colour changes every frame (black and the darkest blue in turn). No frame asks for what
// the one before did, so each takes the whole way: drawn, read back and put on the window. Runs
// until SIGTERM, SIGINT or the window is closed; frames are logged like the program's
// (QUORVEL_PLATFORM_FRAME_LOG).
#include "app.h"
#include "device.h"
#include "scene.h"

namespace {

DWORD FrameNumber = 0;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        Device->Clear(0, NULL, D3DCLEAR_TARGET, FrameNumber++ & 1, 0.0f, 0);
        Device->BeginScene();
        Device->SetVertexShader(ColoredVertexFormat);
        Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, TriangleVertices, sizeof(ColoredVertex));
        Device->EndScene();
        Device->Present(NULL, NULL, NULL, NULL);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.lpszClassName = "QUORVELBENCH";
    RegisterClassExA(&windowClass);
    MainWindow =
        CreateWindowExA(0, "QUORVELBENCH", "Changing scene",
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, MainWindowX,
                        MainWindowY, MainWindowWidth, MainWindowHeight, NULL, NULL, instance, NULL);
    InitScene();
    ShowWindow(MainWindow, SW_SHOWDEFAULT);
    UpdateWindow(MainWindow);
    MSG message;
    for (;;) {
        InvalidateRect(MainWindow, NULL, FALSE);
        if (GetMessageA(&message, NULL, 0, 0) <= 0) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    ShutdownDirect3D();
    return 0;
}
