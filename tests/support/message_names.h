// Window messages by name, for test output: the one list of the names the tests print.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// "WM_PAINT" and the like for the messages the program, the platform and the tests use; the
// number ("0x0401") for any other.
std::string MessageName(UINT message);

} // namespace testsupport
