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
    const bool afterUnswapped = sinceUnswapped_;
    sinceUnswapped_ = false;
    if (!selfPaced_) {
        // Swaps that wait for the refresh come a period apart; look at a few at a time, swap
        // to swap (a frame without a swap in between waited itself). Less than half a period
        // on average means they do not wait.
        if (measuring_) {
            sum_ += now - last_;
            if (++samples_ == Window) {
                selfPaced_ = sum_ < period_ * Window / 2;
                measured_ = true;
                sum_ = Clock::duration::zero();
                samples_ = 0;
                next_ = now;
            }
        }
        measuring_ = true;
        last_ = now;
        if (!selfPaced_) {
            // Until swaps are known to wait, one after frames that did not swap keeps their
            // schedule; once they are, the schedule follows them.
            if (afterUnswapped && !measured_) {
                Wait(now);
            } else {
                next_ = now;
            }
            return;
        }
    }
    Wait(now);
}

void RefreshPacer::AfterFrameWithoutSwap() {
    measuring_ = false;
    sinceUnswapped_ = true;
    Wait(now_());
}

void RefreshPacer::Wait(Clock::time_point now) {
    next_ += period_;
    if (next_ < now) {
        next_ = now; // late: start the schedule again rather than catch up in a burst
    }
    ++waits_;
    sleepUntil_(next_);
}

} // namespace platform
