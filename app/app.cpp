#include "app.h"

#include "device.h"
#include "scene.h"
#include "text.h"

HWND MainWindow = NULL;

void AppEntry() {
    HINSTANCE instance = GetModuleHandleA(NULL);
    AppMain(instance, 0, 0, 0);
}

void AppMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = NULL; // nothing ever erases the client area
    windowClass.lpszClassName = ClassNameText;
    RegisterClassExA(&windowClass);

    MainWindow = CreateWindowExA(
        0, ClassNameText, WindowTitleText, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
        MainWindowX, MainWindowY, MainWindowWidth, MainWindowHeight, NULL, NULL, instance, NULL);

    // The device must exist before the window is shown: showing it paints the first frame.
    InitScene();

    ShowWindow(MainWindow, SW_SHOWDEFAULT);
    UpdateWindow(MainWindow);

    // Invalidating before every wait makes the system hand out WM_PAINT whenever nothing else
    // is queued, so a frame is drawn on every pass, paced by the present's vertical-sync wait.
    MSG message = {};
    for (;;) {
        InvalidateRect(MainWindow, NULL, FALSE);
        if (!GetMessageA(&message, NULL, 0, 0)) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    ShutdownDirect3D();
    ExitProcess(static_cast<UINT>(message.wParam));
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        RenderFrame();
        EndPaint(window, &paint);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        // WM_CLOSE included: the default procedure destroys the window, which sends WM_DESTROY.
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void ResetAppState() {
    MainWindow = NULL;
}
