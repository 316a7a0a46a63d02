#include "pacer.h"

#include <thread>
#include <utility>

namespace platform {

RefreshPacer::RefreshPacer(UINT refreshRate, Now now, SleepUntil sleepUntil)
    : period_(std::chrono::nanoseconds(1'000'000'000 / (refreshRate != 0 ? refreshRate : 60))),
      now_(std::move(now)), sleepUntil_(std::move(sleepUntil)) {}

void RefreshPacer::DefaultSleepUntil(Clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
}

void RefreshPacer::AfterSwap() {
    const Clock::time_point now = now_();
    if (!selfPaced_) {
        // Swaps that wait for the refresh come a period apart; look at a few at a time. Less
        // than half a period on average means they do not wait.
        if (measuring_) {
            measured_ += now - last_;
            if (++samples_ == Window) {
                selfPaced_ = measured_ < period_ * Window / 2;
                measured_ = Clock::duration::zero();
                samples_ = 0;
                next_ = now;
            }
        }
        measuring_ = true;
        last_ = now;
        if (!selfPaced_) {
            return;
        }
    }
    next_ += period_;
    if (next_ < now) {
        next_ = now; // late: start the schedule again rather than catch up in a burst
    }
    sleepUntil_(next_);
}

} // namespace platform
