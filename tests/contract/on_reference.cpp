// The real system needs no preparation: the display it runs on is the caller's.
#include "contract.h"

namespace contract {

void PrepareImplementation() {}
void UserIsIdle() {}

void ShownPixels(HWND, int* width, int* height, std::vector<std::uint32_t>* rgb) {
    *width = 0;
    *height = 0;
    rgb->clear();
}

} // namespace contract
