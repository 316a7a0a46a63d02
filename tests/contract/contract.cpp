// The suite's window procedure, class and helpers, shared by every implementation.
#include "contract.h"

#include "message_names.h"

#include <utility>

namespace contract {
namespace {

// The window procedure logs the watched messages it is given and the last paint rectangle in two
// variables that tests read through the helpers below. Creating a window registers the class on
// first use; showing, closing or dispatching then drives the procedure, which fills the log.
// Taking the log empties it, so a test sees only what arrived since the last take.
std::vector<Delivered> DeliveredMessages;
RECT PaintRect{};

// Records what it is given; paints as the program does; answers the suite's marker itself and
// hands everything else to the default procedure.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before it is handled, so messages sent from within the handling come later: WM_CLOSE,
    // then the WM_DESTROY that the default procedure sends for it.
    if (Watched(message)) {
        DeliveredMessages.push_back({window, message, wParam, lParam});
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // This also marks the window as painted; without it GetMessageA would keep handing out
        // WM_PAINT.
        BeginPaint(window, &paint);
        PaintRect = paint.rcPaint;
        EndPaint(window, &paint);
        return 0;
    }
    case Marker:
    case Marker + 1:
        return MarkerResult;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The static keeps the first outcome, since registering the same name again returns 0. A refusal
// therefore fails each later call too, though the assertion leaves only this function and
// CreateTestWindow carries on.
void RegisterOnce() {
    static const bool registered = [] {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
        windowClass.lpszClassName = ClassName;
        return RegisterClassExA(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered) << "the suite's window class was refused";
}

} // namespace

const char* const ClassName = "QUORVELCONTRACT";

bool Watched(UINT message) {
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_SHOWWINDOW:
    case WM_SIZE:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_QUIT:
    case Marker:
    case Marker + 1:
        return true;
    default:
        return false;
    }
}

std::string MessageName(UINT message) {
    switch (message) {
    case Marker:
        return "Marker";
    case Marker + 1:
        return "Marker+1";
    default:
        return testsupport::MessageName(message);
    }
}

std::string Names(const std::vector<UINT>& messages) {
    std::string names = "{";
    for (UINT message : messages) {
        // A size of 1 means only the brace is there, so no comma goes before the first name:
        // {Marker, Marker+1}, or {} for an empty list.
        names.append(names.size() > 1 ? ", " : "").append(MessageName(message));
    }
    return names.append("}");
}

std::vector<Delivered> TakeDelivered() {
    return std::exchange(DeliveredMessages, {});
}

// Empties the same log as TakeDelivered, so calling one straight after the other yields nothing.
std::vector<UINT> TakeDeliveredMessages() {
    std::vector<UINT> messages;
    for (const Delivered& delivered : TakeDelivered()) {
        messages.push_back(delivered.message);
    }
    return messages;
}

RECT LastPaintRect() {
    return PaintRect;
}

HWND CreateTestWindow() {
    RegisterOnce();
    return CreateWindowExA(0, ClassName, "Contract",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 40, 40, 160,
                           120, NULL, NULL, GetModuleHandleA(NULL), NULL);
}

HWND CreateShownWindow() {
    HWND window = CreateTestWindow();
    if (window != NULL) {
        ShowWindow(window, SW_SHOWDEFAULT);
        // Sends the due WM_PAINT straight to the procedure, so none is left for GetMessageA to
        // hand out.
        UpdateWindow(window);
    }
    TakeDelivered();
    return window;
}

void CloseByDefault(HWND window) {
    if (window != NULL) {
        // Bypasses the suite's procedure, so this WM_CLOSE is not logged; the WM_DESTROY that
        // follows is, and is dropped below.
        DefWindowProcA(window, WM_CLOSE, 0, 0);
    }
    TakeDelivered();
}

Received NextWatchedMessage() {
    Received received;
    for (;;) {
        received.result = GetMessageA(&received.message, NULL, 0, 0);
        // Stops on 0 for WM_QUIT and on -1 for an error as well, so a failing call cannot loop
        // forever. The message is returned undispatched.
        if (received.result != TRUE || Watched(received.message.message)) {
            return received;
        }
        DispatchMessageA(&received.message);
    }
}

} // namespace contract
