// The Linux stand-in draws on X: the suite gets a private virtual display of its own.
#include "contract.h"

#include "private_display.h"

using namespace std::chrono_literals;

namespace contract {
namespace {
testsupport::PrivateDisplay* Screen = nullptr;
} // namespace

void PrepareImplementation() {
    Screen = &testsupport::UsePrivateDisplay(640, 480);
}

void UserIsIdle() {}

// Read from the display through the harness's connection. The stand-in's put may still be on
// its way: the window is read until two reads agree.
void ShownPixels(HWND, int* width, int* height, std::vector<std::uint32_t>* rgb) {
    Display* display = Screen->Server().Connection();
    *width = 0;
    *height = 0;
    rgb->clear();
    const auto window = xharness::WaitForMappedWindow(display, "Contract", 5s);
    if (!window) {
        ADD_FAILURE() << "no test window on the display";
        return;
    }
    xharness::Image image = xharness::CaptureWindow(display, *window);
    xharness::WaitUntil(
        [&] {
            xharness::Image again = xharness::CaptureWindow(display, *window);
            std::swap(again, image);
            return again.pixels == image.pixels;
        },
        2s);
    *width = image.width;
    *height = image.height;
    *rgb = image.pixels;
}

} // namespace contract
