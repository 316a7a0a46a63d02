// The real system needs no preparation: the display it runs on is the caller's.
#include "contract.h"

namespace contract {

void PrepareImplementation() {}
void UserIsIdle() {}

} // namespace contract
