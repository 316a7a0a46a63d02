// The recording double runs without a display; its user's input is a script.
#include "contract.h"

#include "platform_double.h"

namespace contract {

void PrepareImplementation() {}

void UserIsIdle() {
    platform_double::Script().input.push_back(platform_double::Input::Idle());
}

} // namespace contract
