/*
 * Plain arithmetic and string work behind the message box, with no state kept between calls. The
 * text is split into lines, and the desktop's resolution is read from its X resources. Font names
 * are taken apart into their XLFD fields, so that one face can be chosen from a list by pixel size
 * and asked for at another. The layout then takes the measured line widths and the font's metrics
 * and places everything from the margin outwards.
 */
#include "box_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

// The fields of an XLFD name: "-foundry-family-weight-slant-width-style-pixels-points-resx-
// resy-spacing-average-registry-encoding" has fourteen, the pixel size the seventh.
constexpr std::size_t XlfdFields = 14;
constexpr std::size_t PixelField = 6;

std::vector<std::string> Fields(const std::string& name) {
    std::vector<std::string> fields;
    if (name.empty() || name.front() != '-') {
        return fields;
    }
    std::size_t start = 1;
    for (;;) {
        const std::size_t end = name.find('-', start);
        // At the last field end is npos, and substr stops at the end of the name. Two dashes in a
        // row give an empty field, which keeps later fields at their index.
        fields.push_back(name.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (fields.size() != XlfdFields) {
        fields.clear();
    }
    return fields;
}

int Scaled(int designed, int dpi) {
    // Rounds to nearest, halves away from zero: 12 at 120 dpi is 15, at 100 dpi 12.5 becomes 13.
    return static_cast<int>(std::lround(designed * static_cast<double>(dpi) / 96.0));
}

} // namespace

std::vector<std::string> BoxLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // A newline at the very end yields one more, empty line: "a\n" gives "a" and "".
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

int DesktopDpi(const char* resources) {
    if (resources == nullptr) {
        return 0;
    }
    std::istringstream lines(resources);
    int dpi = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        std::string key = line.substr(0, colon);
        key.erase(
            std::remove_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '\t'; }),
            key.end());
        // Must come before the value is cut out: with no colon, colon + 1 would wrap to 0 and take
        // the whole line.
        if (colon == std::string::npos || key != "Xft.dpi") {
            continue;
        }
        const std::string value = line.substr(colon + 1);
        char* end = nullptr;
        const double parsed = std::strtod(value.c_str(), &end);
        // The last one counts, as for any resource; a value beyond any screen's is ignored.
        dpi = end != value.c_str() && parsed >= 24.0 && parsed <= 960.0
                  ? static_cast<int>(std::lround(parsed))
                  : 0;
    }
    return dpi;
}

int FontPixelSize(const std::string& name) {
    const std::vector<std::string> fields = Fields(name);
    // A "*" or an empty pixel field counts as unknown too, so patterns give -1.
    if (fields.empty() || fields[PixelField].empty() ||
        !std::all_of(fields[PixelField].begin(), fields[PixelField].end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::atoi(fields[PixelField].c_str());
}

std::string FontNameAtPixels(const std::string& name, int pixels) {
    std::vector<std::string> fields = Fields(name);
    if (fields.empty()) {
        return {};
    }
    // Assigned as one character: GCC 12 misreports assigning a literal here at -O3.
    fields[PixelField] = pixels >= 0 ? std::to_string(pixels) : std::string(1, '*');
    // The spacing field, PixelField + 4, is kept. Old values left in the others would contradict
    // the new pixel size and match no face.
    for (std::size_t open : {PixelField + 1, PixelField + 2, PixelField + 3, PixelField + 5}) {
        fields[open].assign(1, '*');
    }
    std::string result;
    for (const std::string& field : fields) {
        result += "-" + field;
    }
    return result;
}

std::string ChooseFontName(const std::vector<std::string>& names, int pixels) {
    std::string scalable;
    std::string nearest;
    int nearestSize = 0;
    for (const std::string& name : names) {
        const int size = FontPixelSize(name);
        if (size == pixels) {
            return name;
        }
        if (size == 0) {
            scalable = scalable.empty() ? name : scalable;
        } else if (size > 0) {
            const int distance = std::abs(size - pixels);
            const int best = std::abs(nearestSize - pixels);
            // The empty test lets the first sized face in, whatever nearestSize starts at. For 18
            // pixels, faces of 16 and 20 are equally near and 16 wins.
            if (nearest.empty() || distance < best || (distance == best && size < nearestSize)) {
                nearest = name;
                nearestSize = size;
            }
        }
    }
    return !scalable.empty() ? FontNameAtPixels(scalable, pixels) : nearest;
}

BoxLayout LayOutBox(const std::vector<int>& lineWidths, int okWidth, FontMetrics font, int dpi) {
    BoxLayout box;
    box.margin = Scaled(12, dpi);
    const int m = box.margin;
    box.lineHeight = font.ascent + font.descent;
    // This floor keeps the box wide enough for the button when the text is short or empty.
    int textWidth = okWidth + 4 * m;
    for (int width : lineWidths) {
        textWidth = std::max(textWidth, width);
    }
    box.buttonWidth = std::max(Scaled(80, dpi), okWidth + 2 * m);
    box.buttonHeight = box.lineHeight + m;
    box.width = textWidth + 2 * m;
    // One 200-pixel line, okWidth 16, ascent 12, descent 3 at 96 dpi: margin 12, button 80 by 27,
    // box 224 by 78, button at (72, 39), OK at (104, 57).
    box.height = static_cast<int>(lineWidths.size()) * box.lineHeight + box.buttonHeight + 3 * m;
    box.buttonX = (box.width - box.buttonWidth) / 2;
    box.buttonY = box.height - m - box.buttonHeight;
    box.firstBaseline = m + font.ascent;
    box.okX = box.buttonX + (box.buttonWidth - okWidth) / 2;
    box.okBaseline = box.buttonY + (box.buttonHeight + font.ascent - font.descent) / 2;
    return box;
}

} // namespace platform
