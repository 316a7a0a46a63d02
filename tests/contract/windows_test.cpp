// Windows and messages: class names, a window's life from creation to WM_DESTROY, painting,
// and the order in which GetMessageA hands messages out.
#include "contract.h"

#include "param_case.h"

namespace contract {
namespace {

using Messages = std::vector<UINT>;

// In the expectation tables below, the first value is the general one, and each entry after it
// names one of these implementations, the value that holds there instead, and the reason. A table
// with no such entries, such as {true}, expects the same of all implementations.
constexpr Implementation StandIn = Implementation::StandIn;
constexpr Implementation Double = Implementation::Double;

using testsupport::CaseName;
using testsupport::PrintTo;

// One reason serves two opposite outcomes. Registering "contractReg4" after "CONTRACTREG4"
// succeeds on the double because it counts as a new name, and looking up "CONTRACTFIND2" after
// registering "ContractFind2" fails there for the same cause.
const char* const ExactNames =
    "the double compares class names exactly: the program registers and looks up one spelling";

// Gives the smallest record that registers: the zeroed fields leave style, icons, cursor, brush
// and menu unset. The record keeps the pointer to the name, not a copy, so the name must live as
// long as the record is in use; the callers pass string literals. With DefWindowProcA as the
// procedure, WM_NCCREATE is answered with TRUE, which creating a window needs.
WNDCLASSEXA ClassRecord(const char* name) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = name;
    return windowClass;
}

TEST(Module, HasItsHandleAndTheArrowCursor) {
    EXPECT_NE(GetModuleHandleA(NULL), nullptr);
    EXPECT_NE(LoadCursorA(NULL, IDC_ARROW), nullptr);
}

// Each row uses class names of its own. Nothing here unregisters a class, so when the rows run in
// one process a shared name would be refused because of an earlier row, not because of what the
// row tests.
struct RegistrationCase {
    const char* name;
    const char* before; // a class registered first, or null
    const char* registered;
    UINT size;
    Expect<bool> accepted;
};

class Registration : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(Registration, AcceptsANewCompleteClassOnce) {
    const RegistrationCase& c = GetParam();
    SCOPED_TRACE(c.accepted.Why());
    // The first registration is a precondition, so its failure stops the test. Otherwise a second
    // registration of the same name could succeed simply because the first had left nothing to
    // clash with.
    if (c.before != nullptr) {
        WNDCLASSEXA first = ClassRecord(c.before);
        ASSERT_NE(RegisterClassExA(&first), 0);
    }
    WNDCLASSEXA windowClass = ClassRecord(c.registered);
    // Replaces the correct size set by ClassRecord. In a 64-bit build, where the record takes 80
    // bytes, the WrongRecordSize row passes 76 and must be refused although every other field is
    // good.
    windowClass.cbSize = c.size;

    // RegisterClassExA returns a class atom, or 0 on refusal; its value varies, so it is reduced
    // to a bool before the comparison.
    EXPECT_EQ(RegisterClassExA(&windowClass) != 0, c.accepted.Here());
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Registration,
    ::testing::Values(
        RegistrationCase{"NewName", nullptr, "CONTRACTREG1", sizeof(WNDCLASSEXA), {true}},
        RegistrationCase{
            "WrongRecordSize", nullptr, "CONTRACTREG2", sizeof(WNDCLASSEXA) - 4, {false}},
        RegistrationCase{
            "SameNameAgain", "CONTRACTREG3", "CONTRACTREG3", sizeof(WNDCLASSEXA), {false}},
        RegistrationCase{"SameNameInOtherCase",
                         "CONTRACTREG4",
                         "contractReg4",
                         sizeof(WNDCLASSEXA),
                         {false, {{Double, true, ExactNames}}}}),
    CaseName{});

// Registration has to succeed in each row; only the creation that follows may fail. That ties a
// null window to the name looked up and not to a bad class record.
struct LookupCase {
    const char* name;
    const char* registered;
    const char* lookedUp;
    Expect<bool> created;
};

class ClassLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ClassLookup, CreatesWindowsOfRegisteredClassesOnly) {
    const LookupCase& c = GetParam();
    SCOPED_TRACE(c.created.Why());
    WNDCLASSEXA windowClass = ClassRecord(c.registered);
    ASSERT_NE(RegisterClassExA(&windowClass), 0);

    // The style lacks WS_VISIBLE, so the window stays hidden and the test depends on the class
    // lookup alone, not on showing or painting.
    HWND window = CreateWindowExA(0, c.lookedUp, "Contract", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  NULL, NULL, GetModuleHandleA(NULL), NULL);

    EXPECT_EQ(window != NULL, c.created.Here());
    CloseByDefault(window);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ClassLookup,
    ::testing::Values(LookupCase{"SameSpelling", "CONTRACTFIND1", "CONTRACTFIND1", {true}},
                      LookupCase{"OtherCase",
                                 "ContractFind2",
                                 "CONTRACTFIND2",
                                 {true, {{Double, false, ExactNames}}}},
                      LookupCase{"Unregistered", "CONTRACTFIND3", "CONTRACTFIND4", {false}}),
    CaseName{});

// The program sizes its back buffer by GetClientRect: the client area, inside the frame.
TEST(Window, TheClientAreaLiesInsideTheFrame) {
    // Three degrees of strictness: bounds on both sides where a frame takes some of the size,
    // exact equality where the client area is the whole window, and merely a positive size where
    // the numbers come from the test's own script.
    enum class Client { InsideTheFrame, AsGiven, Scripted };
    const Expect<Client> expected = {
        Client::InsideTheFrame,
        {{StandIn, Client::AsGiven,
          "the stand-in's window has no frame of its own: the size given is the client area's"},
         {Double, Client::Scripted, "the double's client area is what the test scripts"}}};
    SCOPED_TRACE(expected.Why());
    HWND window = CreateTestWindow(); // 160 x 120, frame included
    ASSERT_NE(window, nullptr);

    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    switch (expected.Here()) {
    // The frame's thickness depends on the system's theme and scaling, so ranges are checked
    // instead of exact sizes. The lower bound allows the height to lose more than the width, 60
    // against 60 - 20 fewer, because the title bar is taken from the height too.
    case Client::InsideTheFrame:
        EXPECT_GT(client.right, 100);
        EXPECT_LT(client.right, 160);
        EXPECT_GT(client.bottom, 60);
        EXPECT_LT(client.bottom, 120);
        break;
    case Client::AsGiven:
        EXPECT_EQ(client.right, 160);
        EXPECT_EQ(client.bottom, 120);
        break;
    case Client::Scripted:
        EXPECT_GT(client.right, 0);
        EXPECT_GT(client.bottom, 0);
        break;
    }
    CloseByDefault(window);
}

// A window's life, step by step on one window: what each step sends to the window procedure
// while it runs.
struct Life {
    // Filled by the first step and used by the later ones. While it is NULL there is no client
    // area to read, which the loop checks before each step.
    HWND window = NULL;
};

// The action is a plain function pointer, so its lambda can capture nothing and whatever one step
// leaves for the next has to travel in Life. The expected list is the complete sequence, in order:
// an empty one demands that nothing was sent.
struct Step {
    const char* name;
    void (*act)(Life&);
    Expect<Messages> sent;
};

const char* const NoCreationMessages =
    "the stand-in sends no creation messages: the program hands them all to the default "
    "procedure, which does nothing with them that the program sees";
const char* const DoubleNoCreationMessages =
    "the double sends no creation messages: no test of the program reads them";
const char* const NoShowMessages =
    "the stand-in sends no WM_SHOWWINDOW or WM_SIZE: the program hands both to the default "
    "procedure";
const char* const NoNcDestroy = "the stand-in sends no WM_NCDESTROY: the program hands it to the "
                                "default procedure, and nothing follows it";

// The order of the rows matters, as each starts from the state the one before it left.
// UpdatePaintsAtOnce, for instance, invalidates nothing itself: it relies on ShowDefault having
// made the whole client area due for painting. Moving or removing a row changes what the following
// rows should expect.
const Step LifeSteps[] = {
    {"CreateHidden",
     [](Life& life) {
         life.window = CreateTestWindow();
         ASSERT_NE(life.window, nullptr);
     },
     {{WM_NCCREATE, WM_CREATE},
      {{StandIn, {}, NoCreationMessages}, {Double, {}, DoubleNoCreationMessages}}}},
    {"UpdateWhileHiddenPaintsNothing",
     [](Life& life) {
         // A hidden window has nothing visible to paint, so UpdateWindow succeeds without sending
         // WM_PAINT. Its return value alone can't tell painting from not painting; the recorded
         // messages do.
         EXPECT_TRUE(InvalidateRect(life.window, NULL, FALSE));
         EXPECT_TRUE(UpdateWindow(life.window));
     },
     {{}}},
    {"ShowDefault",
     [](Life& life) { EXPECT_FALSE(ShowWindow(life.window, SW_SHOWDEFAULT)); },
     {{WM_SHOWWINDOW, WM_SIZE},
      {{StandIn, {}, NoShowMessages},
       {Double,
        {WM_SHOWWINDOW},
        "the double sends no WM_SIZE on showing: no test of the program "
        "reads it"}}}},
    {"UpdatePaintsAtOnce",
     [](Life& life) { EXPECT_TRUE(UpdateWindow(life.window)); },
     {{WM_PAINT}}},
    {"UpdateAfterPaintingPaintsNothing",
     [](Life& life) { EXPECT_TRUE(UpdateWindow(life.window)); },
     {{}}},
    {"InvalidateThenUpdatePaints",
     [](Life& life) {
         // A null rectangle marks the whole client area, which the loop's check of the painted
         // rectangle depends on. FALSE asks for no background erasing.
         EXPECT_TRUE(InvalidateRect(life.window, NULL, FALSE));
         EXPECT_TRUE(UpdateWindow(life.window));
     },
     {{WM_PAINT}}},
    {"ShowAgainChangesNothing",
     [](Life& life) {
         // ShowWindow returns whether the window was visible before the call, not whether it
         // succeeded: FALSE in ShowDefault, TRUE here. The update that follows would bring out a
         // WM_PAINT if showing again had invalidated anything.
         EXPECT_TRUE(ShowWindow(life.window, SW_SHOWDEFAULT));
         EXPECT_TRUE(UpdateWindow(life.window));
     },
     {{}}},
    {"CloseByDefaultDestroys",
     [](Life& life) { EXPECT_EQ(DefWindowProcA(life.window, WM_CLOSE, 0, 0), 0); },
     {{WM_DESTROY, WM_NCDESTROY}, {{StandIn, {WM_DESTROY}, NoNcDestroy}}}},
    {"DestroyedHandleNoLongerWorks",
     [](Life& life) {
         RECT client{};
         EXPECT_FALSE(GetClientRect(life.window, &client));
         EXPECT_FALSE(PostMessageA(life.window, Marker, 0, 0));
     },
     {{}}},
};

TEST(WindowLife, EachStepSendsItsMessagesAndPaintsTheWholeClientArea) {
    // Discards what was recorded before this test, so that the first step is charged only with its
    // own messages.
    TakeDelivered();
    Life life;
    RECT client{};
    for (const Step& step : LifeSteps) {
        SCOPED_TRACE(step.name);
        SCOPED_TRACE(step.sent.Why());
        // Read before the step runs, because the closing step destroys the window. In the last
        // step the call fails on the dead handle, which does no harm: that step expects no
        // WM_PAINT, so the rectangle isn't needed.
        if (life.window != NULL) {
            GetClientRect(life.window, &client);
        }

        step.act(life);
        // An ASSERT inside a step's lambda leaves only the lambda. Without this check the loop
        // would go on with later steps after the window could not be created.
        if (HasFatalFailure()) {
            return;
        }

        const Messages sent = TakeDeliveredMessages();
        EXPECT_EQ(Names(sent), Names(step.sent.Here()));
        // Runs over what was really sent, so even an unexpected WM_PAINT has its rectangle
        // compared with the client area.
        for (UINT message : sent) {
            if (message == WM_PAINT) {
                const RECT painted = LastPaintRect();
                EXPECT_EQ(painted.left, 0);
                EXPECT_EQ(painted.top, 0);
                EXPECT_EQ(painted.right, client.right);
                EXPECT_EQ(painted.bottom, client.bottom);
            }
        }
    }
}

// What GetMessageA hands out, in order: posted messages first, in the order posted, then the
// quit message, then WM_PAINT for a window that is due for painting.
TEST(MessageQueue, PostedThenQuitThenPaint) {
    HWND window = CreateShownWindow();
    ASSERT_NE(window, nullptr);
    // The calls are made in an order unlike the one expected back: painting is made due first yet
    // comes last, and the second Marker is posted after the quit request yet comes before WM_QUIT.
    ASSERT_TRUE(InvalidateRect(window, NULL, FALSE));
    ASSERT_TRUE(PostMessageA(window, Marker, 1, 0));
    PostQuitMessage(5);
    ASSERT_TRUE(PostMessageA(window, Marker, 2, 0));
    UserIsIdle();

    // WM_QUIT belongs to no window, hence the NULL, and carries the 5 given to PostQuitMessage. It
    // is also the one row whose result is FALSE.
    struct Expected {
        BOOL result;
        UINT message;
        HWND window;
        WPARAM wParam;
    } const order[] = {{TRUE, Marker, window, 1},
                       {TRUE, Marker, window, 2},
                       {FALSE, WM_QUIT, NULL, 5},
                       {TRUE, WM_PAINT, window, 0}};
    // The loop goes on past WM_QUIT, unlike a program's own loop, since WM_PAINT can be seen only
    // once the quit message has been taken.
    for (const Expected& expected : order) {
        const Received got = NextWatchedMessage();
        SCOPED_TRACE(MessageName(expected.message));
        EXPECT_EQ(got.result, expected.result);
        EXPECT_EQ(MessageName(got.message.message), MessageName(expected.message));
        EXPECT_EQ(got.message.hwnd, expected.window);
        EXPECT_EQ(got.message.wParam, expected.wParam);
        // Dispatching WM_PAINT lets its handler mark the window as painted, which the check after
        // the loop relies on. WM_QUIT has no window to be dispatched to.
        if (got.result == TRUE) {
            DispatchMessageA(&got.message);
        }
    }
    // The WM_PAINT handler's BeginPaint and EndPaint left nothing due.
    TakeDelivered();
    // UpdateWindow sends WM_PAINT only if an area is still due, so an empty record proves that
    // none is. The record is emptied just before, because the dispatched messages are in it.
    UpdateWindow(window);
    EXPECT_EQ(Names(TakeDeliveredMessages()), Names({}));
    CloseByDefault(window);
}

struct QuitCase {
    const char* name;
    int code;
};

class QuitCode : public ::testing::TestWithParam<QuitCase> {};

// Zero shows that the end of the loop is signalled by the result and not by the code; seven shows
// that the code comes through unchanged. No window is needed, as the quit request belongs to the
// thread.
TEST_P(QuitCode, EndsGetMessageWithZeroAndTheCodeInWParam) {
    PostQuitMessage(GetParam().code);

    const Received got = NextWatchedMessage();

    EXPECT_EQ(got.result, FALSE);
    EXPECT_EQ(MessageName(got.message.message), "WM_QUIT");
    EXPECT_EQ(got.message.hwnd, nullptr);
    EXPECT_EQ(static_cast<int>(got.message.wParam), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Codes, QuitCode,
                         ::testing::Values(QuitCase{"Zero", 0}, QuitCase{"Seven", 7}), CaseName{});

TEST(MessageQueue, APostedMessageArrivesAsPostedAndDispatchReachesTheProcedure) {
    HWND window = CreateShownWindow();
    ASSERT_NE(window, nullptr);
    // The two parameters differ, so swapping or dropping one would show up both in the retrieved
    // message and in the delivered one.
    ASSERT_TRUE(PostMessageA(window, Marker, 0xABC, 0x1234567));
    EXPECT_TRUE(TakeDelivered().empty()) << "a posted message was sent at once";

    const Received got = NextWatchedMessage();
    ASSERT_EQ(got.result, TRUE);
    EXPECT_EQ(got.message.hwnd, window);
    EXPECT_EQ(MessageName(got.message.message), "Marker");
    EXPECT_EQ(got.message.wParam, 0xABCu);
    EXPECT_EQ(got.message.lParam, 0x1234567);

    // DispatchMessageA returns what the window procedure returned, so this result ties the call to
    // the procedure's handling of Marker.
    EXPECT_EQ(DispatchMessageA(&got.message), MarkerResult);
    const std::vector<Delivered> delivered = TakeDelivered();
    // Stops the test on any other count, as the lines below index the first element.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].window, window);
    EXPECT_EQ(delivered[0].message, Marker);
    EXPECT_EQ(delivered[0].wParam, 0xABCu);
    EXPECT_EQ(delivered[0].lParam, 0x1234567);
    CloseByDefault(window);
}

TEST(MessageQueue, ClosingAWindowDropsWhatWasPostedToIt) {
    HWND window = CreateShownWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageA(window, Marker, 0, 0));
    CloseByDefault(window);
    // Gives the loop below its end. With an empty queue and no quit request, GetMessageA would
    // wait for a message instead of returning.
    PostQuitMessage(0);

    const Expect<Messages> handedOut = {
        {WM_QUIT},
        {{Double,
          {Marker, WM_QUIT},
          "the double keeps what was posted to a window it destroys: "
          "the program posts nothing to a window it has closed"}}};
    SCOPED_TRACE(handedOut.Why());
    Messages got;
    // Each message is recorded before its result is tested, so the closing WM_QUIT is in the list
    // too. On the double the loop runs twice, for Marker and then WM_QUIT, and dispatches once;
    // elsewhere the first message already ends it.
    for (Received next = NextWatchedMessage();; next = NextWatchedMessage()) {
        got.push_back(next.message.message);
        if (next.result != TRUE) {
            break;
        }
        EXPECT_EQ(DispatchMessageA(&next.message), 0) << "a destroyed window got a message";
    }
    EXPECT_EQ(Names(got), Names(handedOut.Here()));
}

// The program hands every key message to TranslateMessage; it reads no character messages.
TEST(MessageQueue, TranslateMessageMakesACharacterOfEscape) {
    const Expect<std::pair<BOOL, Messages>> expected = {
        {TRUE, {WM_CHAR, WM_QUIT}},
        {{StandIn,
          {FALSE, {WM_QUIT}},
          "the stand-in makes no character messages: nothing in the "
          "program reads them"},
         {Double,
          {FALSE, {WM_QUIT}},
          "the double makes no character messages: nothing in the "
          "program reads them"}}};
    SCOPED_TRACE(expected.Why());
    HWND window = CreateShownWindow();
    ASSERT_NE(window, nullptr);
    // The key message is built by hand and never posted. TranslateMessage works from the record it
    // is given, so WM_KEYDOWN doesn't appear among the messages handed out; only the WM_CHAR it
    // may post does.
    MSG key{};
    key.hwnd = window;
    key.message = WM_KEYDOWN;
    key.wParam = VK_ESCAPE;
    key.lParam = 0x00010001; // one press, scan code 1

    EXPECT_EQ(TranslateMessage(&key), expected.Here().first);
    PostQuitMessage(0);

    Messages handedOut;
    for (Received got = NextWatchedMessage();; got = NextWatchedMessage()) {
        handedOut.push_back(got.message.message);
        // The character code of Escape, 27, equals its virtual-key code, so one constant serves
        // for both.
        if (got.message.message == WM_CHAR) {
            EXPECT_EQ(got.message.wParam, static_cast<WPARAM>(VK_ESCAPE));
        }
        if (got.result != TRUE) {
            break;
        }
    }
    EXPECT_EQ(Names(handedOut), Names(expected.Here().second));
    CloseByDefault(window);
}

// The program passes no filter; the reference honours one, the others do not.
TEST(MessageQueue, AFilteredGetMessageTakesOnlyMessagesInItsRange) {
    // Stands in the list for a call that returned no message. It lies above the range of message
    // numbers, which ends at 0xFFFF, so it can't be mistaken for one.
    constexpr UINT Refused = 0xFFFFFFFF; // GetMessageA returned -1
    const Expect<Messages> expected = {
        {Marker + 1, Marker, WM_QUIT},
        {{StandIn,
          {Refused, Marker, Marker + 1, WM_QUIT},
          "the stand-in refuses filters with -1: the program passes none"},
         {Double,
          {Marker, Marker + 1, WM_QUIT},
          "the double ignores filters: the program passes none"}}};
    SCOPED_TRACE(expected.Why());
    HWND window = CreateShownWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageA(window, Marker, 0, 0));
    ASSERT_TRUE(PostMessageA(window, Marker + 1, 0, 0));

    Messages handedOut;
    MSG message{};
    // Both bounds are Marker + 1, so a filter that is honoured skips the older Marker, which stays
    // queued for the unfiltered loop: Marker + 1, Marker, WM_QUIT. Where the filter is ignored,
    // this call takes Marker; where it is refused, both messages are left for the loop.
    const BOOL filtered = GetMessageA(&message, NULL, Marker + 1, Marker + 1);
    handedOut.push_back(filtered == -1 ? Refused : message.message);
    // Posted only after the filtered call, because GetMessageA hands out WM_QUIT whatever the
    // filter.
    PostQuitMessage(0);
    for (Received got = NextWatchedMessage();; got = NextWatchedMessage()) {
        handedOut.push_back(got.message.message);
        if (got.result != TRUE) {
            break;
        }
    }

    // Compares the message numbers themselves, so Refused and Marker + 1 count as distinct
    // whatever names they are printed under; the names serve only the failure text.
    EXPECT_EQ(handedOut, expected.Here()) << Names(handedOut);
    CloseByDefault(window);
}

} // namespace
} // namespace contract
