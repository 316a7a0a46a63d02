// Reading a desktop entry file (the freedesktop.org format of quorvel.desktop).
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The value of a key of the file's main group ([Desktop Entry]), white space around the '='
// left out; empty when the file, the group or the key is missing. Keys of other groups (desktop
// actions) and comment lines are passed over; localised keys ("Name[de]") are keys of their own.
std::string DesktopEntryValue(const std::filesystem::path& file, const std::string& key);

} // namespace testsupport
