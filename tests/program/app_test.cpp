// The application shell, scene and frame against the recording double.
#include <algorithm>
#include <cstring>

#include "program_test.h"

using platform_double::Arg;
using platform_double::Call;
using platform_double::CallsNamed;
using platform_double::FloatArg;
using platform_double::IndexOf;
using platform_double::Input;
using platform_double::Names;
using platform_double::Script;
using platform_double::Trace;
using Strings = std::vector<std::string>;

namespace {

// The calls the program made itself, leaving out the default handling of the messages the
// window system sends.
Strings OwnCalls(const Strings& names) {
    // Order and repeats are kept, so a result can be compared with an expected sequence as a whole
    // and not only searched.
    Strings own;
    std::copy_if(names.begin(), names.end(), std::back_inserter(own),
                 [](const std::string& name) { return name != "DefWindowProcA"; });
    return own;
}

// The order matters: tests compare this list as a sequence, and one reads the trace by position in
// it, so entry 3 must stay the draw and entry 5 the present.
const Strings FrameCalls = {
    "IDirect3DDevice8::Clear",           "IDirect3DDevice8::BeginScene",
    "IDirect3DDevice8::SetVertexShader", "IDirect3DDevice8::DrawPrimitiveUP",
    "IDirect3DDevice8::EndScene",        "IDirect3DDevice8::Present"};

// Lets a test wrap FrameCalls in the calls around it: {"BeginPaint"}, FrameCalls and {"EndPaint"}
// give eight names in one flat list.
Strings Joined(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class AppTest : public ProgramTest {
protected:
    // The input must be in the script before AppEntry starts, because the message loop runs inside
    // that call. An empty result equals no exit code, so comparing it with 0u also fails when the
    // program ended without one.
    static std::optional<UINT> Run(std::vector<Input> input) {
        Script().input = std::move(input);
        return ExitCodeOf([] { AppEntry(); });
    }
};

TEST_F(AppTest, RegistersItsClassAndCreatesAnOverlapped640By480WindowAt80And80) {
    ASSERT_EQ(Run({Input::KeyDown(VK_ESCAPE)}), 0u);

    // A null module name asks Windows for the handle of the running executable itself.
    EXPECT_EQ(CallsNamed("GetModuleHandleA").at(0).args, Args({0}));
    EXPECT_EQ(CallsNamed("LoadCursorA").at(0).args, Args({0, Arg(IDC_ARROW)}));

    Call registration = CallsNamed("RegisterClassExA").at(0);
    EXPECT_NE(registration.result, 0) << "the class was refused";
    auto windowClass = registration.As<WNDCLASSEXA>();
    EXPECT_EQ(windowClass.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(windowClass.style, 0x23u);
    EXPECT_EQ(windowClass.lpfnWndProc, &MainWindowProc);
    EXPECT_EQ(windowClass.cbClsExtra, 0);
    EXPECT_EQ(windowClass.cbWndExtra, 0);
    EXPECT_EQ(windowClass.hInstance, platform_double::ModuleHandle());
    EXPECT_EQ(windowClass.hIcon, nullptr);
    EXPECT_EQ(windowClass.hCursor, platform_double::ArrowCursor());
    EXPECT_EQ(windowClass.hbrBackground, nullptr);
    EXPECT_EQ(windowClass.lpszMenuName, nullptr);
    EXPECT_EQ(windowClass.hIconSm, nullptr);
    // The name is compared through the recorded text, since the pointer in windowClass says
    // nothing about the characters.
    EXPECT_EQ(registration.texts[0], "QUORVELCLASS");

    Call creation = CallsNamed("CreateWindowExA").at(0);
    EXPECT_EQ(creation.texts, (Strings{"QUORVELCLASS", "Quorvel"}));
    // Arguments 1 and 2 are the addresses of the class name and the title. They are copied from
    // the recording so that they match themselves; the check of the texts above covers what they
    // point to.
    auto expected = Args({0, creation.args[1], creation.args[2], 0x06CF0000, 80, 80, 640, 480, 0, 0,
                          Arg(platform_double::ModuleHandle()), 0});
    EXPECT_EQ(creation.args, expected);
    EXPECT_EQ(Arg(MainWindow), creation.result);
    EXPECT_NE(MainWindow, nullptr);
}

TEST_F(AppTest, SetsUpDeviceAndSceneBeforeShowingAndDrawsTheFirstFrameInUpdateWindow) {
    ASSERT_EQ(Run({Input::KeyDown(VK_ESCAPE)}), 0u);

    auto names = OwnCalls(Names());
    auto firstInvalidate = std::find(names.begin(), names.end(), "InvalidateRect");
    // The first InvalidateRect marks the start of the message loop, so the range ends with the
    // first paint, which UpdateWindow causes. Device and scene calls have to precede ShowWindow
    // here, since that paint already draws with them.
    Strings startUp(names.begin(), firstInvalidate);
    EXPECT_EQ(
        startUp,
        Joined({{"GetModuleHandleA", "LoadCursorA", "RegisterClassExA", "CreateWindowExA",
                 "CoInitialize", "Direct3DCreate8", "IDirect3D8::GetAdapterDisplayMode",
                 "GetClientRect", "IDirect3D8::CheckDeviceFormat", "IDirect3D8::CreateDevice",
                 "IDirect3DDevice8::SetRenderState", "IDirect3DDevice8::SetRenderState",
                 "IDirect3DDevice8::SetRenderState", "IDirect3DDevice8::SetTransform",
                 "IDirect3DDevice8::SetTransform", "ShowWindow", "UpdateWindow", "BeginPaint"},
                FrameCalls,
                {"EndPaint"}}));

    // The device is brought up on the main window, windowed.
    Call creation = CallsNamed("IDirect3D8::CreateDevice").at(0);
    EXPECT_EQ(creation.args[2], Arg(MainWindow));
    EXPECT_EQ(creation.As<D3DPRESENT_PARAMETERS>().Windowed, TRUE);
    EXPECT_EQ(CallsNamed("ShowWindow").at(0).args, Args({Arg(MainWindow), SW_SHOWDEFAULT}));
    EXPECT_EQ(CallsNamed("UpdateWindow").at(0).args, Args({Arg(MainWindow)}));

    // The first paint arrives inside UpdateWindow, before the loop begins.
    auto timeline = platform_double::Timeline();
    // The timeline also holds the messages, in angle brackets, among the calls, which is what lets
    // a paint be placed between two calls. If no paint came, its iterator would be the end and the
    // second comparison below would fail.
    auto update = std::find(timeline.begin(), timeline.end(), "UpdateWindow");
    auto paint = std::find(timeline.begin(), timeline.end(), "<WM_PAINT>");
    auto invalidate = std::find(timeline.begin(), timeline.end(), "InvalidateRect");
    EXPECT_LT(update, paint);
    EXPECT_LT(paint, invalidate);
    // A distance of 1 puts the message directly after the call. Had the window been shown earlier,
    // say with the message at 12 and ShowWindow at 15, the distance would be -3.
    EXPECT_EQ(std::find(timeline.begin(), update, "<WM_SHOWWINDOW>") -
                  std::find(timeline.begin(), timeline.end(), "ShowWindow"),
              1)
        << "the window was shown before ShowWindow";
}

TEST_F(AppTest, AppMainUsesOnlyTheInstanceAndAlwaysShowsWithShowDefault) {
    // Only the addresses of these two objects serve as handles. They differ from each other and
    // from the double's own module handle, so the checks can tell which one was used.
    HINSTANCE__ otherModule{};
    HINSTANCE__ previousModule{};
    char commandLine[] = "ignored";
    // Run is not used here because it enters through AppEntry, which would supply its own
    // arguments.
    Script().input = {Input::KeyDown(VK_ESCAPE)};

    // SW_HIDE is passed because it differs from the expected SW_SHOWDEFAULT: a show command that
    // was handed on would be noticed.
    EXPECT_EQ(ExitCodeOf([&] { AppMain(&otherModule, &previousModule, commandLine, SW_HIDE); }),
              0u);

    EXPECT_EQ(CallsNamed("RegisterClassExA").at(0).As<WNDCLASSEXA>().hInstance, &otherModule);
    EXPECT_EQ(CallsNamed("CreateWindowExA").at(0).args[10], Arg(&otherModule));
    EXPECT_EQ(CallsNamed("ShowWindow").at(0).args[1], SW_SHOWDEFAULT);
    // The instance came from the caller, so nothing had to look it up; AppEntry is the path that
    // asks for it.
    EXPECT_TRUE(CallsNamed("GetModuleHandleA").empty());
}

class SceneTest : public ProgramTest {
protected:
    // These tests skip the start-up that normally stores the created window in MainWindow, so the
    // fixture stores one itself, after the base class has set up.
    void SetUp() override {
        ProgramTest::SetUp();
        MainWindow = MakeWindow();
    }
};

TEST_F(SceneTest, SetsTheRenderStatesAndHandsOverTheWorldAndProjectionMatrices) {
    InitScene();

    auto states = CallsNamed("IDirect3DDevice8::SetRenderState");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].args, Args({7, 0}));   // no depth test
    EXPECT_EQ(states[1].args, Args({137, 0})); // no lighting
    EXPECT_EQ(states[2].args, Args({22, 1}));  // no culling

    auto transforms = CallsNamed("IDirect3DDevice8::SetTransform");
    ASSERT_EQ(transforms.size(), 2u); // no view transform
    EXPECT_EQ(transforms[0].args[0], D3DTS_WORLD);
    EXPECT_EQ(transforms[1].args[0], D3DTS_PROJECTION);

    // Direct3D multiplies row vectors, so the translation is in the last row: element 14 is
    // m[3][2], moving the triangle to z = -1.5.
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1.5f, 1};
    auto handedWorld = transforms[0].As<D3DMATRIX>();
    // A comparison of bytes is exact, and even -0.0 in place of 0 would fail. The next check ties
    // the global to what the device received.
    EXPECT_EQ(std::memcmp(&handedWorld, world, sizeof world), 0);
    EXPECT_EQ(std::memcmp(&handedWorld, &WorldMatrix, sizeof world), 0);

    // The -1 in m[2][3] makes w = -z, so visible points have negative z. With near 1 and far 100,
    // 100 / (1 - 100) gives -1.010101, for both m[2][2] and m[3][2]. The triangle at z = -1.5 gets
    // w = 1.5 and depth (1.515152 - 1.010101) / 1.5, about 0.337, inside the range 0 to 1. The
    // first two scales differ by 4:3.
    const float projection[16] = {0.866028f, 0, 0,          0,  0, 1.154704f, 0,          0,
                                  0,         0, -1.010101f, -1, 0, 0,         -1.010101f, 0};
    auto handedProjection = transforms[1].As<D3DMATRIX>();
    for (int i = 0; i < 16; ++i) {
        // The expected values are rounded to six decimals, hence the tolerance. Element 11, for
        // example, is m[2][3].
        EXPECT_NEAR(handedProjection.m[i / 4][i % 4], projection[i], 1e-5f) << "element " << i;
    }
    EXPECT_EQ(std::memcmp(&handedProjection, &ProjectionMatrix, sizeof projection), 0);
}

TEST_F(SceneTest, OneFrameClearsDrawsTheTriangleFromMemoryAndPresents) {
    InitScene();
    // Drops the calls InitScene made, so that index 0 of the trace is the frame's Clear.
    platform_double::ClearTrace();

    RenderFrame();

    // Has to stop the test on a mismatch, because the checks below pick calls by fixed index.
    ASSERT_EQ(Names(), FrameCalls);
    const auto& trace = Trace();
    EXPECT_EQ(trace[0].args, Args({0, 0, D3DCLEAR_TARGET, 0x00000000, FloatArg(0.0f), 0}));
    EXPECT_EQ(trace[2].args, Args({0x42}));
    // The stride of 16 is three floats and a 32-bit colour, 12 + 4 bytes.
    EXPECT_EQ(trace[3].args, Args({D3DPT_TRIANGLELIST, 1, Arg(TriangleVertices), 16}));
    EXPECT_EQ(trace[5].args, Args({0, 0, 0, 0}));
    for (const Call& call : trace) {
        EXPECT_EQ(call.result, D3D_OK) << call.name;
    }

    // The layout is spelled out here and not taken from the program, so a change of its vertex
    // type shows up as differing bytes.
    struct {
        float x, y, z;
        std::uint32_t diffuse;
    } const expected[3] = {{0.0f, 0.7f, 0.0f, 0xFFFF0000u},
                           {-0.7f, -0.7f, 0.0f, 0xFF00FF00u},
                           {0.7f, -0.7f, 0.0f, 0xFF0000FFu}};
    // Three vertices of 16 bytes leave no padding, whose undefined content would spoil the memcmp.
    static_assert(sizeof expected == 48);
    ASSERT_EQ(trace[3].bytes.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(trace[3].bytes.data(), expected, sizeof expected), 0);
}

struct ProcedureCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The names expected in order, including those of calls made while the procedure handles
    // messages that the first one sets off.
    Strings calls;
    LRESULT result;
};

class WindowProcedure : public ProgramTest, public ::testing::WithParamInterface<ProcedureCase> {};

TEST_P(WindowProcedure, HandlesItsMessagesAndHandsTheRestToTheDefault) {
    const ProcedureCase& c = GetParam();
    HWND window = MakeWindow(); // not MainWindow: the procedure acts on the window it is given
    // Set before the call, to a value unlike the 0 of handled messages: the WM_NCHITTEST case
    // expects it back, which shows that the default's result is passed on.
    Script().defWindowProcResult = 0x1234;

    EXPECT_EQ(MainWindowProc(window, c.message, c.wParam, c.lParam), c.result);

    ASSERT_EQ(Names(), c.calls);
    if (c.calls.empty()) {
        return;
    }
    // Only the first call belongs directly to the message under test. In the WM_CLOSE case the
    // later ones come from nested messages and are checked by name alone.
    const Call& first = Trace().at(0);
    if (first.name == "DefWindowProcA") {
        EXPECT_EQ(first.args,
                  Args({Arg(window), c.message, static_cast<std::int64_t>(c.wParam), c.lParam}));
    } else if (first.name == "PostMessageA") {
        EXPECT_EQ(first.args, Args({Arg(window), WM_CLOSE, 0, 0}));
    } else if (first.name == "PostQuitMessage") {
        EXPECT_EQ(first.args, Args({0}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WindowProcedure,
    ::testing::Values(
        ProcedureCase{"EscapePostsClose", WM_KEYDOWN, VK_ESCAPE, 0x00010001, {"PostMessageA"}, 0},
        ProcedureCase{"LetterKeyDoesNothing", WM_KEYDOWN, 'A', 0x001E0001, {}, 0},
        ProcedureCase{"ReturnKeyDoesNothing", WM_KEYDOWN, VK_RETURN, 0x001C0001, {}, 0},
        ProcedureCase{"EscapeReleaseIsDefault", WM_KEYUP, VK_ESCAPE, 0, {"DefWindowProcA"}, 0},
        ProcedureCase{"EscapeCharacterIsDefault", WM_CHAR, 0x1B, 0, {"DefWindowProcA"}, 0},
        ProcedureCase{"DestroyPostsQuitZero", WM_DESTROY, 0, 0, {"PostQuitMessage"}, 0},
        // The default procedure destroys the window, whose WM_DESTROY comes back here.
        ProcedureCase{"CloseIsDefault",
                      WM_CLOSE,
                      0,
                      0,
                      {"DefWindowProcA", "PostQuitMessage", "DefWindowProcA"},
                      0},
        ProcedureCase{"OtherMessageReturnsTheDefaultResult",
                      WM_NCHITTEST,
                      0,
                      0x00640032,
                      {"DefWindowProcA"},
                      0x1234}),
    CaseName{});

TEST_F(SceneTest, PaintDrawsOneFrameBetweenBeginAndEndPaint) {
    InitScene();
    // Gives the paint something to validate, as otherwise the last check would hold from the
    // start. It comes before ClearTrace so that it stays out of the compared names.
    InvalidateRect(MainWindow, NULL, FALSE);
    platform_double::ClearTrace();

    EXPECT_EQ(MainWindowProc(MainWindow, WM_PAINT, 0, 0), 0);

    EXPECT_EQ(Names(), Joined({{"BeginPaint"}, FrameCalls, {"EndPaint"}}));
    Call begin = CallsNamed("BeginPaint").at(0);
    EXPECT_EQ(CallsNamed("EndPaint").at(0).args, begin.args); // same window, same record
    EXPECT_EQ(begin.args[0], Arg(MainWindow));
    // BeginPaint clears the invalid region. If it stayed, Windows would go on sending WM_PAINT for
    // the same damage.
    EXPECT_FALSE(platform_double::IsWindowInvalid(MainWindow));
}

struct LoopCase {
    const char* name;
    std::vector<Input> input;
    UINT exitCode;
    // In the cases below this is one more than the number of idle inputs: two idles give 3 frames,
    // while key presses add none.
    std::size_t frames; // including the first, drawn by UpdateWindow
    bool closed;
};

// Derives from AppTest for its Run, which takes each case's input through the whole program.
class MessageLoop : public AppTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(MessageLoop, InvalidatesBeforeEveryWaitAndExitsWithTheQuitCodeAfterShutdown) {
    const LoopCase& c = GetParam();

    ASSERT_EQ(Run(c.input), c.exitCode);

    EXPECT_EQ(CallsNamed("IDirect3DDevice8::Present").size(), c.frames);
    // A bare quit ends the loop without closing anything, so in that case the window is still live
    // at the end.
    EXPECT_EQ(platform_double::IsWindowLive(MainWindow), !c.closed);

    const auto& trace = Trace();
    // Messages are left out so that neighbours in this list are calls that followed one another.
    // The pointers refer into the trace, which must not grow while they are used.
    std::vector<const Call*> own;
    for (const Call& call : trace) {
        if (!call.isMessage) {
            own.push_back(&call);
        }
    }
    std::size_t last = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (own[i]->name != "GetMessageA") {
            continue;
        }
        last = i;
        ASSERT_GT(i, 0u);
        // Invalidating before each wait keeps a paint pending, so the program draws again whenever
        // no other input is waiting.
        EXPECT_EQ(own[i - 1]->name, "InvalidateRect");
        EXPECT_EQ(own[i - 1]->args, Args({Arg(MainWindow), 0, FALSE}));
        // The first argument is the address of the message record and is skipped. The zeros mean
        // no window filter and no message range, so messages for the thread itself, such as
        // WM_QUIT, get through.
        EXPECT_EQ(std::vector(own[i]->args.begin() + 1, own[i]->args.end()), Args({0, 0, 0}));
        // GetMessageA returns 0 for WM_QUIT, which must be neither translated nor dispatched. Any
        // other message goes to both calls in the same record that was filled here.
        if (own[i]->result != 0) {
            ASSERT_LT(i + 2, own.size());
            EXPECT_EQ(own[i + 1]->name, "TranslateMessage");
            EXPECT_EQ(own[i + 2]->name, "DispatchMessageA");
            EXPECT_EQ(own[i + 1]->args[0], own[i]->args[0]);
            EXPECT_EQ(own[i + 2]->args[0], own[i]->args[0]);
        }
    }
    // Together with the tail this shows that WM_QUIT ended the loop and that no wait followed it.
    ASSERT_EQ(own[last]->result, 0) << "the loop left before WM_QUIT";
    Strings tail;
    for (std::size_t i = last + 1; i < own.size(); ++i) {
        tail.push_back(own[i]->name);
    }
    // The device goes before the object that created it, and both before COM is shut down.
    // ExitProcess comes last because it does not return.
    EXPECT_EQ(tail, (Strings{"IDirect3DDevice8::Release", "IDirect3D8::Release", "CoUninitialize",
                             "ExitProcess"}));
    EXPECT_EQ(own.back()->args, Args({c.exitCode}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MessageLoop,
    ::testing::Values(
        LoopCase{"Escape", {Input::Idle(), Input::Idle(), Input::KeyDown(VK_ESCAPE)}, 0, 3, true},
        LoopCase{"CloseBox", {Input::Idle(), Input::CloseBox()}, 0, 2, true},
        LoopCase{"OtherKeysChangeNothing",
                 {Input::KeyDown('A'), Input::Idle(), Input::KeyDown(VK_RETURN),
                  Input::KeyUp(VK_ESCAPE), Input::Idle(), Input::KeyDown(VK_ESCAPE)},
                 0,
                 3,
                 true},
        LoopCase{"QuitCodeBecomesExitCode", {Input::Idle(), Input::Quit(7)}, 7, 2, false}),
    CaseName{});

TEST_F(AppTest, ResizingKeepsTheDeviceAndKeepsPainting) {
    // The only idle input comes after the resize, so the second frame counted below is one painted
    // at the new size.
    ASSERT_EQ(Run({Input::Resize(800, 600), Input::Idle(), Input::KeyDown(VK_ESCAPE)}), 0u);

    // One call each over the whole run means that both date from start-up: the resize neither
    // measured the window again nor made another device.
    EXPECT_EQ(CallsNamed("GetClientRect").size(), 1u);
    EXPECT_EQ(CallsNamed("IDirect3D8::CreateDevice").size(), 1u);
    EXPECT_EQ(CallsNamed("IDirect3DDevice8::Present").size(), 2u);
}

} // namespace
