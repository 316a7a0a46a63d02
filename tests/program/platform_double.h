// A recording test double of the Win32, COM and Direct3D 8 calls the program makes.
//
// The library defines every function declared in <windows.h> and <d3d8.h> and implements
// IDirect3D8 and IDirect3DDevice8 with COM reference counting. Each call the program makes is
// appended to a trace with its arguments, in order; records and buffers that a call reads
// through a pointer (window class, present parameters, matrices, vertices, texts) are copied at
// the call. Messages that the window system delivers to a window procedure appear in the same
// trace, so a trace shows which calls ran inside which message.
//
// Behaviour is scripted per test through Script(): the Direct3D results, the client rectangle,
// and the user's input that GetMessageA hands out. ExitProcess throws ProcessExit; a
// GetMessageA that would wait for ever throws WouldBlock instead.
//
// It models only what the program's tests need. The platform's contract (tests/contract) holds
// each rule it keeps to the real system's, and names each place where it knowingly differs.
#pragma once

#include <d3d8.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform_double {

// One entry of the trace: a call the program made, or a message delivered to a window
// procedure (isMessage; args are window, message, wParam, lParam).
struct Call {
    std::string name;
    std::vector<std::int64_t> args; // integers as given; pointers as addresses; floats by bits
    std::int64_t result = 0;        // what the call returned (0 for void calls)
    bool isMessage = false;
    const void* object = nullptr;     // the COM interface a method was called on
    std::vector<std::string> texts;   // strings the call was given, copied at the call
    std::vector<unsigned char> bytes; // the record or buffer the call was given, copied

    // The copied bytes as a record of type T (they must hold exactly one T).
    template <class T>
    T As() const {
        if (bytes.size() != sizeof(T)) {
            throw std::logic_error(name + ": copied bytes do not hold the requested record");
        }
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
};
void PrintTo(const Call& call, std::ostream* out);

// A pointer or handle as it appears among a call's arguments.
inline std::int64_t Arg(const void* pointer) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}
// A float as it appears among a call's arguments (its bit pattern).
std::int64_t FloatArg(float value);

// ExitProcess throws this; it carries the exit code.
struct ProcessExit {
    UINT code;
};

// GetMessageA throws this when the script is exhausted and no message can ever come.
struct WouldBlock : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A call on a COM object that was already released to zero references.
struct UseAfterRelease : std::logic_error {
    using std::logic_error::logic_error;
};

// One step of the user's input, handed out by GetMessageA once the posted queue is empty.
struct Input {
    enum class Kind {
        Message, // this message, addressed to the newest live window
        Idle,    // nothing queued at this moment: WM_PAINT if a shown window is invalid
        Quit,    // a quit request with this code, as if PostQuitMessage had been called
        Resize,  // the client area takes size wParam x lParam; WM_SIZE follows
    };
    Kind kind = Kind::Idle;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;

    static Input KeyDown(WPARAM key) { return {Kind::Message, WM_KEYDOWN, key, 1}; }
    static Input KeyUp(WPARAM key) { return {Kind::Message, WM_KEYUP, key, 0}; }
    static Input CloseBox() { return {Kind::Message, WM_SYSCOMMAND, SC_CLOSE, 0}; }
    static Input Idle() { return {Kind::Idle, 0, 0, 0}; }
    static Input Quit(int code) { return {Kind::Quit, WM_QUIT, static_cast<WPARAM>(code), 0}; }
    static Input Resize(int width, int height) {
        return {Kind::Resize, WM_SIZE, static_cast<WPARAM>(width), static_cast<LPARAM>(height)};
    }
};

struct Scripted {
    // Direct3D object
    bool direct3dCreateFails = false;
    HRESULT displayModeResult = D3D_OK;
    D3DDISPLAYMODE desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // CheckDeviceFormat's result per depth format; formats not listed give D3DERR_NOTAVAILABLE.
    std::map<D3DFORMAT, HRESULT> depthFormats = {
        {D3DFMT_D32, D3D_OK}, {D3DFMT_D24X8, D3D_OK}, {D3DFMT_D16, D3D_OK}};
    HRESULT hardwareVertexResult = D3D_OK;
    HRESULT softwareVertexResult = D3D_OK;
    bool nullDevice = false; // CreateDevice succeeds but hands back no device

    // Window system
    RECT clientRect = {0, 0, 624, 441}; // client area of every window created
    LRESULT defWindowProcResult = 0;    // DefWindowProcA's result for messages it ignores
    std::vector<Input> input;
};

// Forgets all state and script and frees every fake object.
void Reset();
Scripted& Script();

const std::vector<Call>& Trace();
void ClearTrace();
// Names of the calls the program made, in order, without delivered messages.
std::vector<std::string> Names();
// Calls and delivered messages in order; messages appear as "<WM_PAINT>" and the like.
std::vector<std::string> Timeline();
// Every call of this name, in order.
std::vector<Call> CallsNamed(const std::string& name);
// Position of the first trace entry of this name at or after from, or -1.
int IndexOf(const std::string& name, int from = 0);

// Window state as the window system sees it.
bool IsWindowLive(HWND window);
bool IsWindowVisible(HWND window);
bool IsWindowInvalid(HWND window);
// References held on a fake COM object created by the double (0 once released).
ULONG References(const void* object);
// CoInitialize calls not yet balanced by CoUninitialize.
int ComInitializations();
// Handles the double hands out.
HINSTANCE ModuleHandle();
HCURSOR ArrowCursor();

} // namespace platform_double
