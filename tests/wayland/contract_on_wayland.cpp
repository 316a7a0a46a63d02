// The platform's contract against the Linux stand-in on Wayland: the suite gets a private
// headless sway of its own, and its windows are native Wayland windows (no X display).
#include "contract.h"

#include "compositor.h"

#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;

namespace contract {
namespace {

// Starts the compositor before the first test and stops it after the last; while it runs the
// process's environment names it and no X display.
class PrivateCompositor : public ::testing::Environment {
public:
    void SetUp() override {
        compositor_ = std::make_unique<wltest::Compositor>();
        for (const auto& [name, value] : compositor_->ClientEnvironment()) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        unsetenv("DISPLAY");
        setenv("QUORVEL_PLATFORM_VIDEO", "wayland", 1);
    }
    void TearDown() override { compositor_.reset(); }

    const wltest::Compositor& Compositor() const { return *compositor_; }

private:
    std::unique_ptr<wltest::Compositor> compositor_;
};

PrivateCompositor* Session = nullptr;

} // namespace

void PrepareImplementation() {
    Session =
        static_cast<PrivateCompositor*>(::testing::AddGlobalTestEnvironment(new PrivateCompositor));
}

void UserIsIdle() {}

// Read from the compositor's output. The stand-in's buffer may still be on its way: the window
// is read until two reads agree.
void ShownPixels(HWND, int* width, int* height, std::vector<std::uint32_t>* rgb) {
    *width = 0;
    *height = 0;
    rgb->clear();
    const auto rect = wltest::WaitForWindow(Session->Compositor(), "quorvel", 5s);
    if (!rect) {
        ADD_FAILURE() << "no test window on the compositor";
        return;
    }
    xharness::Image image = wltest::Screenshot(Session->Compositor(), *rect);
    xharness::WaitUntil(
        [&] {
            xharness::Image again = wltest::Screenshot(Session->Compositor(), *rect);
            std::swap(again, image);
            return again.pixels == image.pixels;
        },
        2s);
    *width = image.width;
    *height = image.height;
    *rgb = image.pixels;
}

} // namespace contract
