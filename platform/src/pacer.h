// Pacing of presentation to the display's refresh where buffer swaps do not wait for it.
#pragma once

#include <windows.h>

#include <chrono>

namespace platform {

// Decides, by measuring, whether presenting really waits for the display's refresh; when it
// does not (a virtual display, or a driver that ignores the swap interval), AfterSwap sleeps
// until the next refresh period itself, so that drawing never runs faster than the display.
class RefreshPacer {
public:
    using Clock = std::chrono::steady_clock;

    // refreshRate in hertz; 0 means the display did not say, and 60 is assumed.
    explicit RefreshPacer(UINT refreshRate);

    // Called right after each buffer swap.
    void AfterSwap();

private:
    static constexpr int Window = 8;
    const Clock::duration period_;
    bool selfPaced_ = false;
    Clock::time_point last_{};
    Clock::duration measured_{};
    int samples_ = 0;
    Clock::time_point next_{};
};

} // namespace platform
