// The refresh pacer on a simulated clock: swaps come a given amount of work after the pacer
// returns, and its sleeps move the clock to their deadline.
#include <gtest/gtest.h>

#include "pacer.h"

#include <optional>
#include <vector>

namespace {

using platform::RefreshPacer;
using Clock = RefreshPacer::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

class SimulatedClock {
public:
    RefreshPacer Pacer(UINT refreshRate) {
        return RefreshPacer(
            refreshRate, [this] { return now_; },
            [this](Clock::time_point deadline) {
                sleeps_.push_back(deadline);
                now_ = std::max(now_, deadline);
            });
    }

    // Works for the given time, swaps, and returns the deadline the pacer slept to, if any.
    std::optional<Clock::time_point> Swap(RefreshPacer& pacer, Clock::duration work) {
        now_ += work;
        swappedAt_ = now_;
        const std::size_t before = sleeps_.size();
        pacer.AfterSwap();
        return sleeps_.size() > before ? std::optional(sleeps_.back()) : std::nullopt;
    }

    // The same for a frame presented without a swap.
    std::optional<Clock::time_point> WithoutSwap(RefreshPacer& pacer, Clock::duration work) {
        now_ += work;
        const std::size_t before = sleeps_.size();
        pacer.AfterFrameWithoutSwap();
        return sleeps_.size() > before ? std::optional(sleeps_.back()) : std::nullopt;
    }

    Clock::time_point Now() const { return now_; }

    Clock::time_point SwappedAt() const { return swappedAt_; }

private:
    Clock::time_point now_ = Clock::time_point{} + std::chrono::seconds(1);
    Clock::time_point swappedAt_{};
    std::vector<Clock::time_point> sleeps_;
};

constexpr nanoseconds Period60 = nanoseconds(16'666'666);

TEST(RefreshPacer, PacesItselfOnlyWhenSwapsComeFasterThanHalfThePeriod) {
    struct Case {
        UINT refreshRate;
        nanoseconds period;
        nanoseconds work; // from the pacer's return to the next swap
        bool selfPaced;
    };
    const Case cases[] = {
        {60, Period60, Period60, false},        // swaps wait for the refresh
        {60, Period60, milliseconds(9), false}, // slow, but no faster than half a period
        {60, Period60, milliseconds(8), true},  // 8 swaps in less than 4 periods
        {60, Period60, milliseconds(1), true},  // a display whose swaps never wait
        {0, Period60, milliseconds(1), true},   // no rate reported: 60 Hz
        {144, nanoseconds(6'944'444), milliseconds(4), false},
        {144, nanoseconds(6'944'444), milliseconds(3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refreshRate << " Hz, " << c.work.count() << " ns");
        SimulatedClock clock;
        RefreshPacer pacer = clock.Pacer(c.refreshRate);
        EXPECT_EQ(pacer.Period(), c.period);
        // The first swap starts the measurement; the next Window swaps are measured, and only
        // then may the pacer sleep.
        int firstSleep = -1;
        for (int swap = 0; swap < 4 * RefreshPacer::Window; ++swap) {
            if (clock.Swap(pacer, c.work) && firstSleep < 0) {
                firstSleep = swap;
            }
        }
        EXPECT_EQ(pacer.SelfPaced(), c.selfPaced);
        EXPECT_EQ(firstSleep, c.selfPaced ? RefreshPacer::Window : -1);
    }
}

TEST(RefreshPacer, SelfPacedSwapsKeepAFixedScheduleAndALateOneRestartsIt) {
    SimulatedClock clock;
    RefreshPacer pacer = clock.Pacer(60);
    std::optional<Clock::time_point> deadline;
    for (int swap = 0; swap <= RefreshPacer::Window; ++swap) {
        deadline = clock.Swap(pacer, milliseconds(1));
    }
    ASSERT_TRUE(pacer.SelfPaced());
    // From the deciding swap on, one period apart however long each frame's work took, as
    // long as it fits in the period.
    Clock::time_point start = clock.SwappedAt();
    ASSERT_EQ(deadline, start + Period60);
    for (const auto work : {milliseconds(1), milliseconds(10), milliseconds(16), milliseconds(2)}) {
        const auto previous = *deadline;
        deadline = clock.Swap(pacer, work);
        EXPECT_EQ(deadline, previous + Period60) << "after " << work.count() << " ms of work";
    }
    // A frame three periods late: no burst of catching up, the schedule starts at that swap.
    deadline = clock.Swap(pacer, 3 * Period60);
    start = clock.SwappedAt();
    EXPECT_EQ(deadline, start);
    for (int i = 1; i <= 3; ++i) {
        deadline = clock.Swap(pacer, milliseconds(1));
        EXPECT_EQ(deadline, start + i * Period60);
    }
}

TEST(RefreshPacer, KeepsMeasuringWhileSwapsWaitAndTakesOverWhenTheyStop) {
    SimulatedClock clock;
    RefreshPacer pacer = clock.Pacer(60);
    for (int swap = 0; swap < 3 * RefreshPacer::Window; ++swap) {
        EXPECT_FALSE(clock.Swap(pacer, Period60).has_value());
    }
    // Swaps stop waiting (say the window moved to a display that ignores the swap interval):
    // within one more measuring window the pacer sleeps.
    int sleeps = 0;
    for (int swap = 0; swap < 2 * RefreshPacer::Window; ++swap) {
        sleeps += clock.Swap(pacer, milliseconds(1)) ? 1 : 0;
    }
    EXPECT_TRUE(pacer.SelfPaced());
    EXPECT_GE(sleeps, RefreshPacer::Window);
}

// A frame that reaches the window without a swap waits one period after the frame before, before
// swaps were measured, where they wait for the refresh and where they do not.
TEST(RefreshPacer, FramesWithoutASwapWaitOnePeriodEachWhateverSwapsDo) {
    struct Case {
        const char* name;
        nanoseconds swapWork; // of the swaps before, if any
    };
    const Case cases[] = {{"no swap yet", nanoseconds(0)},
                          {"swaps that wait", Period60},
                          {"swaps that do not", milliseconds(1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedClock clock;
        RefreshPacer pacer = clock.Pacer(60);
        std::optional<Clock::time_point> deadline;
        if (c.swapWork.count() != 0) {
            for (int swap = 0; swap <= 2 * RefreshPacer::Window; ++swap) {
                deadline = clock.Swap(pacer, c.swapWork);
            }
        }
        // The schedule runs from the last swap, or from the first frame.
        Clock::time_point start = deadline.value_or(clock.SwappedAt());
        if (c.swapWork.count() == 0 || !pacer.SelfPaced()) {
            deadline = clock.WithoutSwap(pacer, milliseconds(1));
            start = c.swapWork.count() == 0 ? clock.Now() : start + Period60;
            ASSERT_EQ(deadline, start);
        }
        for (int frame = 1; frame <= 3; ++frame) {
            deadline = clock.WithoutSwap(pacer, milliseconds(2));
            EXPECT_EQ(deadline, start + frame * Period60) << "frame " << frame;
        }
    }
}

// Where swaps do not wait, a scene that changes only now and then swaps between frames that do
// not: each such swap keeps the schedule, and only swaps that follow swaps are measured, so
// that a run of them is still found not to wait.
TEST(RefreshPacer, SwapsBetweenFramesWithoutOneKeepTheScheduleAndOnlyRunsAreMeasured) {
    SimulatedClock clock;
    RefreshPacer pacer = clock.Pacer(60);
    clock.WithoutSwap(pacer, milliseconds(1));
    Clock::time_point expected = clock.Now();
    for (int frame = 0; frame < 4 * RefreshPacer::Window; ++frame) {
        expected += Period60;
        const auto deadline = frame % 2 == 0 ? clock.Swap(pacer, milliseconds(1))
                                             : clock.WithoutSwap(pacer, milliseconds(1));
        EXPECT_EQ(deadline, expected) << "frame " << frame;
    }
    EXPECT_FALSE(pacer.SelfPaced());
    // A run of swaps: the first follows a frame without one and is not measured, the next
    // Window are.
    for (int swap = 0; swap <= RefreshPacer::Window; ++swap) {
        clock.Swap(pacer, milliseconds(1));
    }
    EXPECT_TRUE(pacer.SelfPaced());
}

} // namespace
