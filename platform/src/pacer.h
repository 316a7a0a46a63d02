// Pacing of presentation to the display's refresh where buffer swaps do not wait for it.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

namespace platform {

// Decides, by measuring, whether presenting really waits for the display's refresh; when it
// does not (a virtual display, or a driver that ignores the swap interval), AfterSwap sleeps
// until the next refresh period itself, so that drawing never runs faster than the display. A
// frame that reaches the window without a swap (put as an image, or already there) waits for
// the next period whatever swaps do.
class RefreshPacer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;

    // refreshRate in hertz; 0 means the display did not say, and 60 is assumed. The clock and
    // the sleep are the system's unless given.
    explicit RefreshPacer(UINT refreshRate, Now now = Clock::now,
                          SleepUntil sleepUntil = DefaultSleepUntil);

    // Called right after each buffer swap.
    void AfterSwap();
    // Called instead of AfterSwap after a frame presented without a buffer swap.
    void AfterFrameWithoutSwap();

    // True once swaps were found not to wait for the refresh.
    bool SelfPaced() const { return selfPaced_; }
    // The length of one refresh period.
    Clock::duration Period() const { return period_; }
    // How many times it has slept until a refresh period's start.
    unsigned long Waits() const { return waits_; }

    // Swaps measured before deciding whether they wait for the refresh.
    static constexpr int Window = 8;

private:
    static void DefaultSleepUntil(Clock::time_point deadline);
    // Sleeps until the next period of the schedule.
    void Wait(Clock::time_point now);

    const Clock::duration period_;
    Now now_;
    SleepUntil sleepUntil_;
    bool selfPaced_ = false;
    bool measured_ = false;       // a whole window of swaps has been measured
    bool measuring_ = false;      // the last frame was a swap: the next one's interval counts
    bool sinceUnswapped_ = false; // a frame without a swap came after the last swap
    Clock::time_point last_{};
    Clock::duration sum_{};
    int samples_ = 0;
    Clock::time_point next_{};
    unsigned long waits_ = 0;
};

} // namespace platform
