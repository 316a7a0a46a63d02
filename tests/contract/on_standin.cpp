// The Linux stand-in draws on X: the suite gets a private virtual display of its own.
#include "contract.h"

#include "private_display.h"

namespace contract {

void PrepareImplementation() {
    testsupport::UsePrivateDisplay(640, 480);
}

void UserIsIdle() {}

} // namespace contract
