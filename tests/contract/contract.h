// The contract of the platform: the Win32, COM and Direct3D 8 behaviour that the program relies
// on, and what the Linux stand-in promises beyond it. The same suite is built against each
// implementation: the real system (the Windows build, run under Wine), which is the reference;
// the Linux stand-in; and the recording double of the program's tests.
//
// Every case states what the reference does. Where an implementation knowingly does otherwise,
// the case says what it does instead and why that is acceptable, and the suite holds that
// implementation to its documented difference.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace contract {

enum class Implementation { Reference, StandIn, Double };

#if defined(QUORVEL_CONTRACT_STANDIN)
inline constexpr Implementation Under = Implementation::StandIn;
#elif defined(QUORVEL_CONTRACT_DOUBLE)
inline constexpr Implementation Under = Implementation::Double;
#else
inline constexpr Implementation Under = Implementation::Reference;
#endif

// One implementation's documented difference from the reference in one case.
template <class T>
struct Known {
    Implementation implementation;
    T value;
    const char* reason;
};

// What a case expects: the reference's behaviour, and each documented difference.
template <class T>
struct Expect {
    T reference;
    std::vector<Known<T>> differences = {};

    // What the implementation under test must do.
    const T& Here() const {
        for (const Known<T>& known : differences) {
            if (known.implementation == Under) {
                return known.value;
            }
        }
        return reference;
    }
    // Why the implementation under test differs, or an empty text when it does not.
    std::string Why() const {
        for (const Known<T>& known : differences) {
            if (known.implementation == Under) {
                return std::string("known difference: ").append(known.reason);
            }
        }
        return {};
    }
};

// The suite's own private messages, Marker and Marker + 1, and what its procedure answers them.
inline constexpr UINT Marker = WM_USER + 1;
inline constexpr LRESULT MarkerResult = 0x1234;

// The messages the suite follows; the system's others (activation, frame painting, cursor)
// are left to the default procedure and not recorded.
bool Watched(UINT message);
// A message's name for the output: the shared names, and the suite's markers.
std::string MessageName(UINT message);
std::string Names(const std::vector<UINT>& messages);

// A message the suite's window procedure was given.
struct Delivered {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The watched messages delivered to the suite's windows since the last call, oldest first.
std::vector<Delivered> TakeDelivered();
std::vector<UINT> TakeDeliveredMessages();
// The rectangle BeginPaint gave the last WM_PAINT.
RECT LastPaintRect();

// The suite's window class, registered once, and a window of it: hidden, 160 x 120 at (40, 40)
// in the program's style.
extern const char* const ClassName;
HWND CreateTestWindow();
// A shown window with nothing due for painting, and the messages recorded on the way emptied.
HWND CreateShownWindow();
// Closes a window through the default procedure, as the program does; nothing if null.
void CloseByDefault(HWND window);

// The next message GetMessageA hands out whose kind the suite follows; messages of other
// kinds (the reference's own) are dispatched on the way. Its result is in result.
struct Received {
    BOOL result = 0;
    MSG message{};
};
Received NextWatchedMessage();

// Prepares the implementation under test before any test runs (the stand-in's display).
void PrepareImplementation();

// The window's client area as the display shows it, as 0x00RRGGBB pixels, top row first; a
// size of zero where the implementation cannot tell (the reference: the suite does not read
// back what Wine's display shows; the double: it shows nothing).
void ShownPixels(HWND window, int* width, int* height, std::vector<std::uint32_t>* rgb);

// Only the double needs to be told that the user is idle, so that a due WM_PAINT comes: its
// input is a script. For the others the user is idle anyway.
void UserIsIdle();

} // namespace contract
