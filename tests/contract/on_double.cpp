// The recording double runs without a display; its user's input is a script.
#include "contract.h"

#include "platform_double.h"

namespace contract {

void PrepareImplementation() {}

void UserIsIdle() {
    platform_double::Script().input.push_back(platform_double::Input::Idle());
}

void ShownPixels(HWND, int* width, int* height, std::vector<std::uint32_t>* rgb) {
    *width = 0;
    *height = 0;
    rgb->clear();
}

} // namespace contract
