// What the bench's reference loops share with each other: a stop flag raised by SIGTERM and
// SIGINT, the frame log that the stand-in also writes (one CLOCK_REALTIME nanosecond stamp a
// line, to the file QUORVEL_PLATFORM_FRAME_LOG names), and pacing to 60 Hz by sleeping.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace reference_loop {

inline volatile std::sig_atomic_t Stop = 0;

inline void StopOnSignals() {
    std::signal(SIGTERM, [](int) { Stop = 1; });
    std::signal(SIGINT, [](int) { Stop = 1; });
}

// The frame log, or null when none is asked for (or it cannot be opened).
inline std::FILE* OpenFrameLog() {
    std::FILE* log = nullptr;
    if (const char* path = std::getenv("QUORVEL_PLATFORM_FRAME_LOG")) {
        log = std::fopen(path, "w");
        if (log != nullptr) {
            std::setvbuf(log, nullptr, _IOLBF, 0);
        }
    }
    return log;
}

inline void LogFrame(std::FILE* log) {
    if (log != nullptr) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(log, "%lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    }
}

inline void CloseFrameLog(std::FILE* log) {
    if (log != nullptr) {
        std::fclose(log);
    }
}

// Sleeps until the next 60 Hz deadline; a late frame starts the schedule again.
class Pacer {
public:
    void Wait() {
        next_ += Period;
        const auto now = std::chrono::steady_clock::now();
        if (next_ < now) {
            next_ = now;
        }
        std::this_thread::sleep_until(next_);
    }

private:
    static constexpr auto Period = std::chrono::nanoseconds(1'000'000'000 / 60);
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

} // namespace reference_loop
