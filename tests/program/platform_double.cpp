/*
 * Stands in for the Win32, COM and Direct3D 8 calls of a program, recording them in a trace and
 * answering from a script instead of a real desktop or graphics card. The fakes work on one shared
 * State, reached through S(), which holds the script, the trace, the windows, the message queue
 * and the COM objects. An entry point records itself first, does its work, which may call the
 * program's window procedure and so nest further records, and then writes its result into its own
 * record. A test calls Reset, fills in Script, runs the program and reads the trace through Names,
 * Timeline, CallsNamed or IndexOf. Situations with no useful return, such as process exit or an
 * endless wait for input, end in an exception.
 */
#include "platform_double.h"

#include "message_names.h"

#include <bit>
#include <deque>
#include <memory>

namespace platform_double {
namespace {

// Packs two values into the low and high 16 bits, the layout WM_SIZE uses for width and height.
// 800 by 600 gives 0x0258 << 16 | 0x0320 = 0x02580320. Bits above the low 16 of either value are
// masked off, so a negative low part cannot spill into the high one.
LPARAM MakeLParam(LONG low, LONG high) {
    return static_cast<LPARAM>((static_cast<DWORD>(high) & 0xFFFF) << 16 |
                               (static_cast<DWORD>(low) & 0xFFFF));
}

// A string argument, copied; a pointer below 0x10000 is an integer resource or atom.
std::string Text(LPCSTR text) {
    if (text == NULL) {
        return "<null>";
    }
    // The value must be tested before the pointer is read as a string, because an integer resource
    // points at no characters. A resource number of 101 comes back as "#101".
    auto value = reinterpret_cast<std::uintptr_t>(text);
    if (value < 0x10000) {
        return std::string("#").append(std::to_string(value));
    }
    return text;
}

// Takes a snapshot of the memory behind a pointer, so that a test can inspect it after the program
// has reused or freed the original. The size defaults to one record and is passed explicitly for
// arrays. A null record gives zero bytes of the requested size.
template <class T>
std::vector<unsigned char> BytesOf(const T* record, std::size_t size = sizeof(T)) {
    std::vector<unsigned char> bytes(size);
    if (record != NULL && size != 0) {
        std::memcpy(bytes.data(), record, size);
    }
    return bytes;
}

struct WindowClass {
    std::string name;
    WNDPROC procedure;
};

// State of one fake window. A destroyed window keeps its entry until Reset, so its address is not
// reused for a later window and an old handle cannot match a new one.
struct Window {
    HWND__ handle{}; // the window's HWND is the address of this member
    WNDPROC procedure = nullptr;
    RECT client{};
    bool live = true;
    bool visible = false;
    bool invalid = false;
};

// Reference counting shared by the fake COM objects. A call on an object whose count has
// reached zero is a fault of the caller and is reported at once.
class Counted {
public:
    // Must stay virtual: State deletes the fakes through pointers to this base.
    virtual ~Counted() = default;
    // Starts at one because the caller that receives a new object already holds a reference.
    ULONG references = 1;
    // Kept separately because an object with several bases can have a different address for each,
    // so the address of the Counted part need not equal the pointer the program knows. References
    // compares against this field.
    const void* comInterface = nullptr; // the COM interface pointer the program holds

protected:
    void CheckLive(const char* method) const {
        if (references == 0) {
            throw UseAfterRelease(std::string(method).append(" called on a released object"));
        }
    }
};

// Everything that one test can change, gathered in one value so that Reset can replace it in a
// single assignment.
struct State {
    Scripted script;
    std::vector<Call> trace;
    std::vector<WindowClass> classes;
    // A deque, because adding at its end does not move existing elements. Handles are addresses
    // inside the elements, and a vector would invalidate them when it grew.
    std::deque<Window> windows;
    std::deque<MSG> posted;
    // Index of the next entry of script.input; GetMessageA advances it and leaves the script
    // itself unchanged.
    std::size_t nextInput = 0;
    bool quitPending = false;
    int quitCode = 0;
    // A counter in place of real time. Message raises it by one for each MSG, so time stamps
    // increase and are the same on every run.
    DWORD clock = 0;
    int comInitializations = 0;
    // Objects stay here after their count reaches zero, so a late call still lands on valid memory
    // and can be reported by CheckLive.
    std::vector<std::unique_ptr<Counted>> objects; // every fake COM object, owned here
};

State& S() {
    static State state;
    return state;
}

// Only the addresses of these three objects matter; they serve as handles. They lie outside State,
// so the handles stay the same across Reset.
HINSTANCE__ moduleObject;
HICON__ arrowObject;
HDC__ paintDcObject;

// Appends a call and returns its position, not a reference, because nested calls can grow the
// vector and move its elements. DispatchMessageA may record at 5, the window procedure then adds 6
// to 9, and the result still goes to entry 5.
std::size_t Record(std::string name, std::vector<std::int64_t> args, const void* object = nullptr) {
    Call call;
    call.name = std::move(name);
    call.args = std::move(args);
    call.object = object;
    S().trace.push_back(std::move(call));
    return S().trace.size() - 1;
}

// The reference is good only until the next Record, so fetch it anew after anything that may
// record. The index is not checked.
Call& At(std::size_t index) {
    return S().trace[index];
}

// Stores the result in the call's record and hands the same value back, so that an entry point can
// finish with one return statement. Pointers go through Arg, and other types are widened to 64
// bits.
template <class T>
T Returned(std::size_t index, T value) {
    if constexpr (std::is_pointer_v<T>) {
        At(index).result = Arg(value);
    } else {
        At(index).result = static_cast<std::int64_t>(value);
    }
    return value;
}

// Compares addresses without following the handle, so a null, foreign or destroyed handle simply
// yields nullptr.
Window* Find(HWND handle) {
    for (Window& window : S().windows) {
        if (&window.handle == handle && window.live) {
            return &window;
        }
    }
    return nullptr;
}

// Scripted input names no window, so GetMessageA directs it to the live window created last.
Window* NewestLive() {
    for (auto it = S().windows.rbegin(); it != S().windows.rend(); ++it) {
        if (it->live) {
            return &*it;
        }
    }
    return nullptr;
}

// Sends a message straight to the window's procedure, as the window system does from inside
// its own calls.
LRESULT Deliver(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before the procedure runs, so calls made inside it follow it in the trace. The
    // message must stay the second argument, since PrintTo and Timeline read it from args[1].
    std::size_t index =
        Record("WindowProc", {Arg(&window.handle), static_cast<std::int64_t>(message),
                              static_cast<std::int64_t>(wParam), lParam});
    At(index).isMessage = true;
    LRESULT result = window.procedure(&window.handle, message, wParam, lParam);
    return Returned(index, result);
}

// The window stays live until both messages have been handled, so calls the procedure makes with
// the handle, such as DefWindowProcA for WM_NCDESTROY, still find it. Clearing the invalid mark
// comes last, which also undoes any InvalidateRect made by those handlers.
void Destroy(Window& window) {
    window.visible = false;
    Deliver(window, WM_DESTROY, 0, 0);
    Deliver(window, WM_NCDESTROY, 0, 0);
    window.live = false;
    window.invalid = false;
}

MSG Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG record{};
    record.hwnd = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.time = ++S().clock;
    return record;
}

// A message as the timeline shows it: "<WM_PAINT>", or "<0x0401>" for one without a name.
std::string MessageName(std::int64_t message) {
    return std::string("<")
        .append(testsupport::MessageName(static_cast<UINT>(message)))
        .append(">");
}

// IUnknown of a fake COM object: every call is recorded under the interface's name, and a
// call after the last release is a fault. No interface identifiers are handed out.
template <typename Interface>
class FakeUnknown : public Interface, public Counted {
public:
    // The conversion to Interface* yields the same pointer that CreateDevice and Direct3DCreate8
    // hand to the program. The name is kept as a pointer and not copied, so it must outlive the
    // object; the fakes pass string literals.
    explicit FakeUnknown(const char* interfaceName) : interfaceName_(interfaceName) {
        comInterface = static_cast<Interface*>(this);
    }

    HRESULT QueryInterface(REFIID, void** object) override {
        const std::string method = Method("::QueryInterface");
        Record(method, {Arg(object)}, this);
        CheckLive(method.c_str());
        // COM expects the out pointer to be cleared when the interface is refused, so the caller
        // is not left with a stale value.
        if (object != NULL) {
            *object = NULL;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override {
        const std::string method = Method("::AddRef");
        std::size_t index = Record(method, {}, this);
        CheckLive(method.c_str());
        return Returned(index, ++references);
    }
    // Does not delete the object at zero. The first Release of a fresh object goes from 1 to 0 and
    // returns 0; a second one is recorded and then throws from CheckLive.
    ULONG Release() override {
        const std::string method = Method("::Release");
        std::size_t index = Record(method, {}, this);
        CheckLive(method.c_str());
        return Returned(index, --references);
    }

private:
    std::string Method(const char* name) const { return std::string(interfaceName_).append(name); }

    const char* interfaceName_;
};

// Device that draws nothing but keeps track of whether a scene is open. BeginScene and EndScene
// must alternate, and DrawPrimitiveUP is refused outside a scene, while Clear and Present are
// accepted at either time.
class FakeDevice final : public FakeUnknown<IDirect3DDevice8> {
public:
    FakeDevice() : FakeUnknown("IDirect3DDevice8") {}

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        std::size_t index = Record("IDirect3DDevice8::SetRenderState", {state, value}, this);
        CheckLive("IDirect3DDevice8::SetRenderState");
        return Returned(index, D3D_OK);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        std::size_t index = Record("IDirect3DDevice8::SetTransform", {state, Arg(matrix)}, this);
        CheckLive("IDirect3DDevice8::SetTransform");
        if (matrix == NULL) {
            return Returned(index, D3DERR_INVALIDCALL);
        }
        // The argument list holds just the address of the matrix, which the program may overwrite
        // for its next transform, so the contents are copied as well.
        At(index).bytes = BytesOf(matrix);
        return Returned(index, D3D_OK);
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override {
        std::size_t index = Record("IDirect3DDevice8::Clear",
                                   {count, Arg(rects), flags, color, FloatArg(z), stencil}, this);
        CheckLive("IDirect3DDevice8::Clear");
        return Returned(index, D3D_OK);
    }
    HRESULT BeginScene() override {
        std::size_t index = Record("IDirect3DDevice8::BeginScene", {}, this);
        CheckLive("IDirect3DDevice8::BeginScene");
        if (inScene) {
            return Returned(index, D3DERR_INVALIDCALL);
        }
        inScene = true;
        return Returned(index, D3D_OK);
    }
    HRESULT EndScene() override {
        std::size_t index = Record("IDirect3DDevice8::EndScene", {}, this);
        CheckLive("IDirect3DDevice8::EndScene");
        if (!inScene) {
            return Returned(index, D3DERR_INVALIDCALL);
        }
        inScene = false;
        return Returned(index, D3D_OK);
    }
    HRESULT SetVertexShader(DWORD handle) override {
        std::size_t index = Record("IDirect3DDevice8::SetVertexShader", {handle}, this);
        CheckLive("IDirect3DDevice8::SetVertexShader");
        return Returned(index, D3D_OK);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices,
                            UINT stride) override {
        std::size_t index =
            Record("IDirect3DDevice8::DrawPrimitiveUP", {type, count, Arg(vertices), stride}, this);
        CheckLive("IDirect3DDevice8::DrawPrimitiveUP");
        // Triangle lists only, the program's kind: three vertices a primitive.
        if (type != D3DPT_TRIANGLELIST || vertices == NULL || !inScene) {
            return Returned(index, D3DERR_INVALIDCALL);
        }
        // Copies the vertices themselves: 2 triangles with a stride of 20 give 3 * 2 * 20 = 120
        // bytes. Widening count first makes the product a size_t instead of a UINT, which could
        // wrap. The caller's buffer must really hold that many bytes.
        At(index).bytes =
            BytesOf(static_cast<const unsigned char*>(vertices), 3 * std::size_t{count} * stride);
        return Returned(index, D3D_OK);
    }
    HRESULT Present(const RECT* source, const RECT* destination, HWND window,
                    const RGNDATA* dirty) override {
        std::size_t index = Record("IDirect3DDevice8::Present",
                                   {Arg(source), Arg(destination), Arg(window), Arg(dirty)}, this);
        CheckLive("IDirect3DDevice8::Present");
        return Returned(index, D3D_OK);
    }
    // The double draws nothing, so it has no back buffer to give.
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) override {
        if (surface != nullptr) {
            *surface = nullptr;
        }
        return D3DERR_INVALIDCALL;
    }

private:
    bool inScene = false;
};

// Answers the start-up questions of the program from the script: desktop mode, depth formats and
// device creation. The outcome of each can be set separately, so a test can drive every fallback
// the program has for them.
class FakeDirect3D final : public FakeUnknown<IDirect3D8> {
public:
    FakeDirect3D() : FakeUnknown("IDirect3D8") {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        std::size_t index = Record("IDirect3D8::GetAdapterDisplayMode", {adapter, Arg(mode)}, this);
        CheckLive("IDirect3D8::GetAdapterDisplayMode");
        if (adapter != D3DADAPTER_DEFAULT || mode == NULL) {
            return Returned(index, D3DERR_INVALIDCALL);
        }
        // With a scripted failure the caller's mode is left untouched.
        HRESULT result = S().script.displayModeResult;
        if (SUCCEEDED(result)) {
            *mode = S().script.desktopMode;
        }
        return Returned(index, result);
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resource, D3DFORMAT format) override {
        std::size_t index = Record("IDirect3D8::CheckDeviceFormat",
                                   {adapter, type, adapterFormat, usage, resource, format}, this);
        CheckLive("IDirect3D8::CheckDeviceFormat");
        // Looks up the format alone; the other arguments are recorded but do not affect the
        // answer. A format the script does not list counts as not available.
        auto found = S().script.depthFormats.find(format);
        return Returned(index, found == S().script.depthFormats.end() ? D3DERR_NOTAVAILABLE
                                                                      : found->second);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
        std::size_t index =
            Record("IDirect3D8::CreateDevice",
                   {adapter, type, Arg(focus), flags, Arg(parameters), Arg(device)}, this);
        CheckLive("IDirect3D8::CreateDevice");
        if (parameters == NULL || device == NULL || adapter != D3DADAPTER_DEFAULT) {
            return Returned(index, D3DERR_INVALIDCALL);
        }
        At(index).bytes = BytesOf(parameters);
        HRESULT result = D3DERR_INVALIDCALL;
        // The two kinds of vertex processing have separate scripted results, so a test can let the
        // hardware attempt fail and a later software attempt succeed. Hardware wins if both flags
        // are set, and with neither the call stays at D3DERR_INVALIDCALL.
        if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) {
            result = S().script.hardwareVertexResult;
        } else if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
            result = S().script.softwareVertexResult;
        }
        *device = NULL;
        // With nullDevice set, a successful result can come with a null device, which lets a test
        // check that the program looks at the pointer too.
        if (SUCCEEDED(result) && !S().script.nullDevice) {
            auto created = std::make_unique<FakeDevice>();
            *device = created.get();
            S().objects.push_back(std::move(created));
        }
        return Returned(index, result);
    }
};

} // namespace

void PrintTo(const Call& call, std::ostream* out) {
    *out << (call.isMessage ? MessageName(call.args.size() > 1 ? call.args[1] : 0) : call.name)
         << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        std::int64_t value = call.args[i];
        *out << (i ? ", " : "");
        // Small values read best in decimal, while handles and flags read best in hexadecimal:
        // 65535 prints as 65535 and 65536 as 0x10000. A large negative value appears as its 64-bit
        // pattern, so -65536 becomes 0xffffffffffff0000. The stream is put back to decimal for
        // what follows.
        if (value > 0xFFFF || value < -0xFFFF) {
            *out << "0x" << std::hex << static_cast<std::uint64_t>(value) << std::dec;
        } else {
            *out << value;
        }
    }
    for (const std::string& text : call.texts) {
        *out << ", \"" << text << "\"";
    }
    *out << ") -> " << call.result;
}

// Keeps the exact bits, so that a float can travel in the integer argument list and be compared
// without rounding. 1.0f becomes 0x3F800000, which is 1065353216; a cast of the value would turn
// 0.5f into 0.
std::int64_t FloatArg(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Destroys the fake windows and COM objects along with the rest, so handles and interface pointers
// obtained earlier must not be used afterwards.
void Reset() {
    S() = State{};
}

// The reference leads to the live script, so a change takes effect from the next call that reads
// it. The client rectangle is copied when a window is created and has to be set before that.
Scripted& Script() {
    return S().script;
}
const std::vector<Call>& Trace() {
    return S().trace;
}
// Leaves windows, queued messages and reference counts as they are. It must not run from inside a
// window procedure called by the double, because the calls still in progress hold indices into the
// trace.
void ClearTrace() {
    S().trace.clear();
}

// Leaves out the messages delivered to window procedures, so the list shows just the calls the
// program made; Timeline gives both in order.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Call& call : S().trace) {
        if (!call.isMessage) {
            names.push_back(call.name);
        }
    }
    return names;
}

std::vector<std::string> Timeline() {
    std::vector<std::string> names;
    for (const Call& call : S().trace) {
        // Reading args[1] unchecked relies on Deliver, which sets isMessage and always records
        // four arguments.
        names.push_back(call.isMessage ? MessageName(call.args[1]) : call.name);
    }
    return names;
}

// Returns copies, which stay valid when the trace grows or is cleared. Deliveries to a window
// procedure are found under "WindowProc", not under their message name.
std::vector<Call> CallsNamed(const std::string& name) {
    std::vector<Call> calls;
    for (const Call& call : S().trace) {
        if (call.name == name) {
            calls.push_back(call);
        }
    }
    return calls;
}

// The search includes the entry at from, so pass the last hit plus one to find the next. A
// negative from turns into a huge index and gives -1.
int IndexOf(const std::string& name, int from) {
    for (std::size_t i = static_cast<std::size_t>(from); i < S().trace.size(); ++i) {
        if (S().trace[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// This and the two queries below read the state directly and leave no record, so a test can use
// them without disturbing the trace.
bool IsWindowLive(HWND window) {
    return Find(window) != nullptr;
}
bool IsWindowVisible(HWND window) {
    Window* found = Find(window);
    return found != nullptr && found->visible;
}
bool IsWindowInvalid(HWND window) {
    Window* found = Find(window);
    return found != nullptr && found->invalid;
}

// Also answers for an object that has been fully released, with 0, since it is still owned by
// State. A pointer the double did not create is a mistake in the test and throws.
ULONG References(const void* object) {
    for (const auto& counted : S().objects) {
        if (counted->comInterface == object) {
            return counted->references;
        }
    }
    throw std::logic_error("References: not an object of the double");
}

int ComInitializations() {
    return S().comInitializations;
}
HINSTANCE ModuleHandle() {
    return &moduleObject;
}
HCURSOR ArrowCursor() {
    return &arrowObject;
}

} // namespace platform_double

using namespace platform_double;

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    std::size_t index = Record("GetModuleHandleA", {Arg(moduleName)});
    return Returned(index, ModuleHandle());
}

void WINAPI ExitProcess(UINT exitCode) {
    Record("ExitProcess", {exitCode});
    // The real call does not return, so an exception unwinds the program back to the test and
    // carries the exit code with it.
    throw ProcessExit{exitCode};
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    std::size_t index = Record("LoadCursorA", {Arg(instance), Arg(cursorName)});
    return Returned(index, ArrowCursor());
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    std::size_t index = Record("RegisterClassExA", {Arg(windowClass)});
    if (windowClass == NULL) {
        return Returned(index, ATOM{0});
    }
    // The structure and its strings are captured before the checks, so a rejected registration can
    // be examined as well.
    At(index).bytes = BytesOf(windowClass);
    At(index).texts = {Text(windowClass->lpszClassName), Text(windowClass->lpszMenuName)};
    if (windowClass->cbSize != sizeof(WNDCLASSEXA) || windowClass->lpszClassName == NULL ||
        windowClass->lpfnWndProc == NULL) {
        return Returned(index, ATOM{0});
    }
    // Class names must be unique; registering one twice gives 0, as does a wrong cbSize or a
    // missing name or procedure.
    std::string name = Text(windowClass->lpszClassName);
    for (const WindowClass& known : S().classes) {
        if (known.name == name) {
            return Returned(index, ATOM{0});
        }
    }
    S().classes.push_back({name, windowClass->lpfnWndProc});
    // The class is already in the list, hence the minus one: the first gets 0xC000 and the second
    // 0xC001. A valid atom is therefore never 0, the failure value.
    return Returned(index, static_cast<ATOM>(0xC000 + S().classes.size() - 1));
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID parameter) {
    std::size_t index =
        Record("CreateWindowExA", {exStyle, Arg(className), Arg(windowName), style, x, y, width,
                                   height, Arg(parent), Arg(menu), Arg(instance), Arg(parameter)});
    At(index).texts = {Text(className), Text(windowName)};
    const WindowClass* windowClass = nullptr;
    // Classes are matched by exact name. An atom passed as the class name turns into text such as
    // "#49152" and matches no name registered as ordinary text.
    for (const WindowClass& known : S().classes) {
        if (known.name == Text(className)) {
            windowClass = &known;
        }
    }
    if (windowClass == nullptr) {
        return Returned(index, HWND{NULL});
    }

    // Hidden, whatever the style; no creation messages are sent.
    Window& window = S().windows.emplace_back();
    window.procedure = windowClass->procedure;
    window.client = S().script.clientRect;
    return Returned(index, &window.handle);
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    std::size_t index = Record("ShowWindow", {Arg(handle), command});
    Window* window = Find(handle);
    if (window == nullptr) {
        return Returned(index, FALSE);
    }
    // Every command shows: the program only ever shows its window. Showing a hidden window
    // makes the whole client area due for painting.
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    if (!wasVisible) {
        Deliver(*window, WM_SHOWWINDOW, TRUE, 0);
        window->visible = true;
        window->invalid = true;
    }
    return Returned(index, wasVisible);
}

BOOL WINAPI UpdateWindow(HWND handle) {
    std::size_t index = Record("UpdateWindow", {Arg(handle)});
    Window* window = Find(handle);
    if (window == nullptr) {
        return Returned(index, FALSE);
    }
    // Calls the procedure directly, bypassing the queue. The invalid mark is cleared by BeginPaint
    // and not here, so a handler that skips BeginPaint leaves the window due for painting.
    if (window->visible && window->invalid) {
        Deliver(*window, WM_PAINT, 0, 0);
    }
    return Returned(index, TRUE);
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    std::size_t index = Record("GetClientRect", {Arg(handle), Arg(rect)});
    Window* window = Find(handle);
    if (window == nullptr || rect == NULL) {
        return Returned(index, FALSE);
    }
    *rect = window->client;
    return Returned(index, TRUE);
}

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    std::size_t index = Record("InvalidateRect", {Arg(handle), Arg(rect), erase});
    Window* window = Find(handle);
    if (window == nullptr) {
        return Returned(index, FALSE);
    }
    window->invalid = true; // the whole client area, whatever part is given
    return Returned(index, TRUE);
}

// Looks for a message in a fixed order: posted messages, then a pending quit, then scripted input.
// The window and filter arguments are recorded but do not limit what is returned. FALSE means
// WM_QUIT, which ends an ordinary message loop.
BOOL WINAPI GetMessageA(LPMSG message, HWND handle, UINT filterMin, UINT filterMax) {
    std::size_t index = Record("GetMessageA", {Arg(message), Arg(handle), filterMin, filterMax});
    State& state = S();
    for (;;) {
        if (!state.posted.empty()) {
            *message = state.posted.front();
            state.posted.pop_front();
            return Returned(index, TRUE);
        }
        // Reached once the posted queue is empty, so messages posted before the quit are still
        // handled. After PostQuitMessage(3) the program gets WM_QUIT with wParam 3, and the flag
        // is cleared so that the quit is given out once.
        if (state.quitPending) {
            state.quitPending = false;
            *message = Message(NULL, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
            return Returned(index, FALSE);
        }
        // A real call would block here. Throwing turns a program that fails to quit into a failed
        // test instead of a hang.
        if (state.nextInput >= state.script.input.size()) {
            throw WouldBlock("GetMessageA: the scripted input is exhausted and no message is "
                             "posted, so the call would wait for ever");
        }
        // The entry is used up even if it produces no message; the loop then goes on to the next
        // one.
        Input input = state.script.input[state.nextInput++];
        Window* window = NewestLive();
        switch (input.kind) {
        case Input::Kind::Quit:
            *message = Message(NULL, WM_QUIT, input.wParam, 0);
            return Returned(index, FALSE);
        case Input::Kind::Idle:
            // Nothing else is queued: the system hands out WM_PAINT for an invalid window,
            // and otherwise waits for the next input.
            for (Window& candidate : state.windows) {
                // Windows are tried in order of creation. One Idle entry gives at most one
                // WM_PAINT, and the mark stays set until BeginPaint.
                if (candidate.live && candidate.visible && candidate.invalid) {
                    *message = Message(&candidate.handle, WM_PAINT, 0, 0);
                    return Returned(index, TRUE);
                }
            }
            break;
        case Input::Kind::Resize:
            if (window != nullptr) {
                LONG width = static_cast<LONG>(input.wParam);
                LONG height = static_cast<LONG>(input.lParam);
                // Updated before the message goes out, so GetClientRect called from the WM_SIZE
                // handler already reports the new size.
                window->client = {0, 0, width, height};
                window->invalid = true; // the class redraws on resizing
                *message =
                    Message(&window->handle, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
                return Returned(index, TRUE);
            }
            break;
        case Input::Kind::Message:
            // Without a live window there is nobody to address, and the input is dropped.
            if (window != nullptr) {
                *message = Message(&window->handle, input.message, input.wParam, input.lParam);
                return Returned(index, TRUE);
            }
            break;
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    // No character messages are made: the program reads none.
    std::size_t index = Record("TranslateMessage", {Arg(message)});
    return Returned(index, FALSE);
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    std::size_t index = Record("DispatchMessageA", {Arg(message)});
    if (message == NULL) {
        return Returned(index, LRESULT{0});
    }
    // The window may have been destroyed after the message was queued, and a thread message has no
    // window; in both cases the result is 0 and no procedure runs.
    Window* window = Find(message->hwnd);
    if (window == nullptr) {
        return Returned(index, LRESULT{0});
    }
    return Returned(index, Deliver(*window, message->message, message->wParam, message->lParam));
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    std::size_t index =
        Record("PostMessageA", {Arg(handle), message, static_cast<std::int64_t>(wParam), lParam});
    // A null handle is accepted and queues a message without a window. Any other handle must
    // belong to a live window, or nothing is queued.
    if (handle != NULL && Find(handle) == nullptr) {
        return Returned(index, FALSE);
    }
    S().posted.push_back(Message(handle, message, wParam, lParam));
    return Returned(index, TRUE);
}

void WINAPI PostQuitMessage(int exitCode) {
    Record("PostQuitMessage", {exitCode});
    // Sets a flag instead of queueing a message, so even messages posted after this call come out
    // before WM_QUIT. A second call before then replaces the exit code.
    S().quitPending = true;
    S().quitCode = exitCode;
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    std::size_t index =
        Record("DefWindowProcA", {Arg(handle), message, static_cast<std::int64_t>(wParam), lParam});
    Window* window = Find(handle);
    if (window == nullptr) {
        return Returned(index, LRESULT{0});
    }
    switch (message) {
    case WM_CLOSE:
        // Destroy marks the window as dead but keeps its entry, so the reference stays valid when
        // it returns.
        Destroy(*window);
        return Returned(index, LRESULT{0});
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off: 0xF063
        // counts as 0xF060, SC_CLOSE. WM_CLOSE goes to the program's procedure first, which may
        // handle it without destroying the window.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            Deliver(*window, WM_CLOSE, 0, 0);
        }
        return Returned(index, LRESULT{0});
    case WM_SIZE:
    case WM_SHOWWINDOW:
    case WM_NCDESTROY:
    case WM_KEYUP:
    case WM_CHAR:
        return Returned(index, LRESULT{0}); // the platform's default result for these

    default:
        // Messages without a case of their own, WM_PAINT among them, get a scripted value, so a
        // test can tell whether the program passes this result on.
        return Returned(index, S().script.defWindowProcResult);
    }
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    std::size_t index = Record("BeginPaint", {Arg(handle), Arg(paint)});
    Window* window = Find(handle);
    if (window == nullptr || paint == NULL) {
        return Returned(index, HDC{NULL});
    }
    *paint = PAINTSTRUCT{};
    paint->hdc = &paintDcObject;
    paint->rcPaint = window->client;
    // This is what ends a paint request; without it each Idle input would produce another
    // WM_PAINT. EndPaint changes nothing in the window.
    window->invalid = false;
    return Returned(index, paint->hdc);
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    std::size_t index = Record("EndPaint", {Arg(handle), Arg(paint)});
    return Returned(index, TRUE);
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::size_t index = Record("MessageBoxA", {Arg(owner), Arg(text), Arg(caption), type});
    // Copies the wording, since the pointers may refer to a temporary buffer. The call returns
    // IDOK at once and waits for no user.
    At(index).texts = {Text(text), Text(caption)};
    return Returned(index, IDOK);
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
    std::size_t index = Record("CoInitialize", {Arg(reserved)});
    ++S().comInitializations;
    // S_FALSE is also a success and means COM was already initialized, so it needs its own
    // CoUninitialize as well.
    return Returned(index, S().comInitializations == 1 ? S_OK : S_FALSE);
}

void WINAPI CoUninitialize(void) {
    Record("CoUninitialize", {});
    // The count stops at zero; a surplus call shows up in the trace but not in ComInitializations.
    if (S().comInitializations > 0) {
        --S().comInitializations;
    }
}

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
    std::size_t index = Record("Direct3DCreate8", {sdkVersion});
    if (S().script.direct3dCreateFails) {
        return Returned(index, static_cast<IDirect3D8*>(NULL));
    }
    auto created = std::make_unique<FakeDirect3D>();
    // The raw pointer must be taken before the move, which leaves created empty. State keeps
    // ownership, and the program holds the first reference.
    IDirect3D8* direct3d = created.get();
    S().objects.push_back(std::move(created));
    return Returned(index, direct3d);
}

} // extern "C"
