#include "pacer.h"

#include <thread>

namespace platform {

RefreshPacer::RefreshPacer(UINT refreshRate)
    : period_(std::chrono::nanoseconds(1'000'000'000 / (refreshRate != 0 ? refreshRate : 60))) {}

void RefreshPacer::AfterSwap() {
    const Clock::time_point now = Clock::now();
    if (!selfPaced_) {
        // Swaps that wait for the refresh come a period apart; look at a few at a time.
        if (last_ != Clock::time_point{}) {
            measured_ += now - last_;
            if (++samples_ == Window) {
                selfPaced_ = measured_ < period_ * Window / 2;
                measured_ = Clock::duration::zero();
                samples_ = 0;
                next_ = now;
            }
        }
        last_ = now;
        if (!selfPaced_) {
            return;
        }
    }
    next_ += period_;
    if (next_ < now) {
        next_ = now; // late: start the schedule again rather than catch up in a burst
    }
    std::this_thread::sleep_until(next_);
}

} // namespace platform
