// Writing to standard error, as the streams prepared at the start of the process allow.
#pragma once

#include <string>

namespace platform {

// Writes the text to standard error without ever stopping the program there: a full pipe gets
// a moment to drain, then the text is dropped; a pipe nobody reads fails the write.
void WriteToStandardError(const std::string& text);

} // namespace platform
