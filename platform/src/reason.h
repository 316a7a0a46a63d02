// Why the last start-up step failed, in the platform's own words: the step that fails records
// it, and the message box that reports the failure writes it to standard error after its text.
#pragma once

#include <string>

namespace platform {

// Records the reason for a failure, replacing any earlier one.
void SetFailureReason(std::string reason);
// The recorded reason, empty when there is none; it is forgotten once taken.
std::string TakeFailureReason();

} // namespace platform
