/*
 * Scans a desktop entry line by line, remembering whether the last group header was the main
 * group's. The first line there whose trimmed key matches gives the result.
 */
#include "desktop_entry.h"

#include <fstream>

namespace testsupport {
namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        // A blank text has no first character to start from: substr would be given npos and throw.
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string DesktopEntryValue(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    bool mainGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[")) {
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!mainGroup || line.starts_with("#") || equals == std::string::npos) {
            continue;
        }
        if (Trimmed(line.substr(0, equals)) == key) {
            return Trimmed(line.substr(equals + 1));
        }
    }
    // Also reached for a file that could not be opened, since getline then fails at once.
    return {};
}

} // namespace testsupport
