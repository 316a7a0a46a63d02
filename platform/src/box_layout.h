// The message box's measurements, worked out from its text and its font with no display: the
// lines of the text, the desktop's resolution from its X resources, the font that suits it, and
// where the lines and the OK button go.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The text's lines, split at each newline; an empty text is one empty line.
std::vector<std::string> BoxLines(const std::string& text);

// The resolution the desktop asks text to be drawn at: Xft.dpi in the X resources given (the
// root window's RESOURCE_MANAGER), rounded; 0 when they name none, or none that is plausible.
int DesktopDpi(const char* resources);

// The resolution a box is laid out for: the desktop's, or 96 (the size the box is designed at)
// when it names none.
inline int BoxDpi(int desktopDpi) {
    return desktopDpi > 0 ? desktopDpi : 96;
}

// The pixel size of a font of this name (its XLFD's seventh field), 0 for a scalable one, -1
// for a name that is no XLFD.
int FontPixelSize(const std::string& name);

// The XLFD name with the pixel size given (any, "*", for -1) and the fields that follow from
// it (point size, resolution, average width) left open; empty for a name that is no XLFD.
std::string FontNameAtPixels(const std::string& name, int pixels);

// Of the names the server lists for one family, the one to load for text of this pixel size: a
// face of exactly that size, else a scalable face at that size, else the nearest size (the
// smaller of two equally near). Empty when there are none.
std::string ChooseFontName(const std::vector<std::string>& names, int pixels);

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
};

// Where everything of the box goes, in pixels from its top-left corner: the text's lines one
// under the other from (margin, firstBaseline), the OK button centred under them.
struct BoxLayout {
    int width = 0;
    int height = 0;
    int margin = 0;
    int lineHeight = 0;
    int firstBaseline = 0;
    int buttonX = 0;
    int buttonY = 0;
    int buttonWidth = 0;
    int buttonHeight = 0;
    int okX = 0; // where the button's "OK" is drawn
    int okBaseline = 0;

    bool OnButton(int x, int y) const {
        return x >= buttonX && x < buttonX + buttonWidth && y >= buttonY &&
               y < buttonY + buttonHeight;
    }
};

// Lays the box out for lines of these widths and an "OK" of this width in a font of these
// metrics, with margins and the button's least width scaled from 96 dots an inch to dpi.
BoxLayout LayOutBox(const std::vector<int>& lineWidths, int okWidth, FontMetrics font, int dpi);

} // namespace platform
