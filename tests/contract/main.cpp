// The suite's entry: GoogleTest, the implementation's own preparation, and a watchdog that ends
// a test whose call waits for something that never comes, instead of letting it hang.
#include "contract.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace contract {
namespace {

constexpr std::chrono::seconds TestLimit{60};

// Watches the running test from a thread of its own. It lives as long as the process: the
// thread may still be waiting when the process ends.
class Watchdog {
public:
    static Watchdog& Instance() {
        static Watchdog* const watchdog = new Watchdog;
        return *watchdog;
    }

    void Arm(std::string name) {
        std::lock_guard lock(mutex_);
        name_ = std::move(name);
        deadline_ = std::chrono::steady_clock::now() + TestLimit;
        armed_ = true;
        changed_.notify_all();
    }
    void Disarm() {
        std::lock_guard lock(mutex_);
        armed_ = false;
        changed_.notify_all();
    }

private:
    Watchdog() {
        std::thread([this] { Watch(); }).detach();
    }

    void Watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!armed_) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                       std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr,
                             "%s did not end within %lld s: a call is waiting for something "
                             "that never comes\n",
                             name_.c_str(), static_cast<long long>(TestLimit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    std::string name_;
};

class WatchEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        Watchdog::Instance().Arm(
            std::string(test.test_suite_name()).append(".").append(test.name()));
    }
    void OnTestEnd(const ::testing::TestInfo&) override { Watchdog::Instance().Disarm(); }
};

} // namespace
} // namespace contract

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    contract::PrepareImplementation();
    ::testing::UnitTest::GetInstance()->listeners().Append(new contract::WatchEachTest);
    return RUN_ALL_TESTS();
}
