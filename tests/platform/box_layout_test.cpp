// The message box's measurements, worked out with no display: its lines, the desktop's
// resolution from its X resources, the font chosen for it, and where the text and the button go.
#include <gtest/gtest.h>

#include "box_layout.h"
#include "param_case.h"

namespace {

using platform::BoxLayout;
using testsupport::CaseName;
using testsupport::PrintTo;

// A newline separates lines and does not end them, so n newlines give n + 1 lines. Empty text is
// still one empty line, and a trailing newline leaves an empty last line.
TEST(BoxLines, SplitAtEachNewline) {
    EXPECT_EQ(platform::BoxLines(""), std::vector<std::string>{""});
    EXPECT_EQ(platform::BoxLines("one"), std::vector<std::string>{"one"});
    EXPECT_EQ(platform::BoxLines("one\n\ntwo\n"), (std::vector<std::string>{"one", "", "two", ""}));
}

struct DpiCase {
    const char* name;
    const char* resources;
    // 0 stands for no usable value, whether the resources are null, lack the entry or hold
    // something unusable.
    int dpi;
};

class DesktopDpi : public ::testing::TestWithParam<DpiCase> {};

TEST_P(DesktopDpi, IsXftDpiOfTheResources) {
    EXPECT_EQ(platform::DesktopDpi(GetParam().resources), GetParam().dpi);
}

// The name must match in full, so Xcursor.dpi and *dpi give 0. A fraction is rounded, not cut off:
// 120.6 gives 121. 100000 is a readable number but is refused for its size, with the same 0 as a
// missing entry.
INSTANTIATE_TEST_SUITE_P(
    Resources, DesktopDpi,
    ::testing::Values(DpiCase{"None", nullptr, 0}, DpiCase{"Empty", "", 0},
                      DpiCase{"Alone", "Xft.dpi:\t192\n", 192},
                      DpiCase{"AmongOthers", "Xcursor.size:\t48\nXft.dpi:\t144\nXft.hinting:\t1",
                              144},
                      DpiCase{"Fraction", "Xft.dpi: 120.6\n", 121},
                      DpiCase{"OtherDpiResources", "Xcursor.dpi:\t200\n*dpi:\t200\n", 0},
                      DpiCase{"LastCounts", "Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
                      DpiCase{"NotANumber", "Xft.dpi:\tlarge\n", 0},
                      DpiCase{"Implausible", "Xft.dpi:\t100000\n", 0}),
    CaseName{});

TEST(FontNames, GiveAndSetThePixelSize) {
    const std::string helvetica = "-adobe-helvetica-medium-r-normal--17-120-100-100-p-88-iso8859-1";
    EXPECT_EQ(platform::FontPixelSize(helvetica), 17);
    // A pixel size of 0 marks a scalable font, so it has to stay distinct from the -1 given for
    // names without the full set of fields. The empty sixth field, seen as a double hyphen, counts
    // when finding the size in the seventh.
    EXPECT_EQ(platform::FontPixelSize("-adobe-helvetica-medium-r-normal--0-0-0-0-p-0-iso8859-1"),
              0);
    EXPECT_EQ(platform::FontPixelSize("fixed"), -1);
    EXPECT_EQ(platform::FontPixelSize("-too-few-fields"), -1);
    // The point size, both resolutions and the average width belong to the old 17 pixels, so they
    // become wildcards; left in place they would contradict the 34. The spacing field p stays.
    EXPECT_EQ(platform::FontNameAtPixels(helvetica, 34),
              "-adobe-helvetica-medium-r-normal--34-*-*-*-p-*-iso8859-1");
    // With -1 the pixel size becomes a wildcard too, which makes a pattern for the family at any
    // size.
    EXPECT_EQ(platform::FontNameAtPixels(helvetica, -1),
              "-adobe-helvetica-medium-r-normal--*-*-*-*-p-*-iso8859-1");
    EXPECT_EQ(platform::FontNameAtPixels("fixed", 20), "");
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> names;
    int pixels;
    std::string chosen;
};

class FontChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FontChoice, PrefersTheExactSizeThenScalingThenTheNearest) {
    EXPECT_EQ(platform::ChooseFontName(GetParam().names, GetParam().pixels), GetParam().chosen);
}

const std::string Fixed13 = "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1";
const std::string Fixed20 = "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso8859-1";
const std::string Fixed24 = "-misc-fixed-medium-r-normal--24-170-100-100-c-120-iso8859-1";
// Scalable although its resolution fields are 75: the pixel size, point size and average width are
// the zeros.
const std::string FixedScalable = "-misc-fixed-medium-r-normal--0-0-75-75-c-0-iso8859-1";

// At 26 the scalable name wins although a 24 is only 2 pixels away. At 23 the distances are 10, 1
// and 3, so 24 is taken. At 22 both 24 and 20 are 2 away, and the smaller wins although it is
// listed second.
INSTANTIATE_TEST_SUITE_P(
    Families, FontChoice,
    ::testing::Values(ChoiceCase{"Exact", {Fixed13, FixedScalable, Fixed24}, 24, Fixed24},
                      ChoiceCase{"ScaledWhereNoneIsExact",
                                 {Fixed13, FixedScalable, Fixed24},
                                 26,
                                 "-misc-fixed-medium-r-normal--26-*-*-*-c-*-iso8859-1"},
                      ChoiceCase{"NearestWithoutScaling", {Fixed13, Fixed24, Fixed20}, 23, Fixed24},
                      ChoiceCase{"SmallerOfTwoAsNear", {Fixed24, Fixed20}, 22, Fixed20},
                      ChoiceCase{"None", {}, 26, ""}),
    CaseName{});

// The designed size: 12-pixel margins, a button of at least 80 pixels, one text line's height
// per line, the button under them.
TEST(BoxLayout, AtNinetySixDpiIsTheDesignedBox) {
    // The arguments are the width of each text line, the width of the button's label, the font's
    // ascent and descent, and the resolution. The widest line, 200, sets the box's width.
    const BoxLayout box = platform::LayOutBox({200, 150}, 20, {13, 4}, 96);
    EXPECT_EQ(box.margin, 12);
    EXPECT_EQ(box.lineHeight, 17);
    EXPECT_EQ(box.width, 200 + 2 * 12);
    EXPECT_EQ(box.buttonWidth, 80);
    EXPECT_EQ(box.buttonHeight, 17 + 12);
    // Three margins: above the text, between text and button, and below the button. That is 34 +
    // 29 + 36 = 99.
    EXPECT_EQ(box.height, 2 * 17 + 29 + 3 * 12);
    EXPECT_EQ(box.buttonX, (224 - 80) / 2);
    EXPECT_EQ(box.buttonY, box.height - 12 - 29);
    EXPECT_EQ(box.firstBaseline, 12 + 13);
    EXPECT_EQ(box.okX, box.buttonX + (80 - 20) / 2);
    // Centres the label's 17 pixels in the button's 29: the button starts at 58, and (29 + 13 - 4)
    // / 2 = 19 puts the baseline at 77.
    EXPECT_EQ(box.okBaseline, box.buttonY + (29 + 13 - 4) / 2);
}

TEST(BoxLayout, ScalesItsMarginsAndButtonWithTheResolution) {
    const BoxLayout designed = platform::LayOutBox({100}, 20, {13, 4}, 96);
    const BoxLayout doubled = platform::LayOutBox({100}, 20, {13, 4}, 192);
    EXPECT_EQ(doubled.margin, 24);
    EXPECT_EQ(doubled.buttonWidth, 160);
    EXPECT_GT(doubled.width, designed.width);
    // Three of the four are the box's own margins and the fourth is the button's padding: 17 + 29
    // + 36 = 82 grows to 17 + 41 + 72 = 130.
    EXPECT_EQ(doubled.height - designed.height, 4 * 12); // the margins; the font is the same
}

// Short text: the box is as wide as the button needs; the button takes clicks inside it only.
TEST(BoxLayout, NarrowTextKeepsRoomForTheButton) {
    const BoxLayout box = platform::LayOutBox({5}, 20, {13, 4}, 96);
    // The text's 5 pixels play no part: the label and four margins make 68, and the two outer
    // margins bring it to 92.
    EXPECT_EQ(box.width, 20 + 4 * 12 + 2 * 12);
    EXPECT_TRUE(box.OnButton(box.buttonX, box.buttonY));
    // The far edges are exclusive: the last pixel inside is at position plus size minus 1, and
    // position plus size is already outside.
    EXPECT_TRUE(
        box.OnButton(box.buttonX + box.buttonWidth - 1, box.buttonY + box.buttonHeight - 1));
    EXPECT_FALSE(box.OnButton(box.buttonX - 1, box.buttonY));
    EXPECT_FALSE(box.OnButton(box.buttonX, box.buttonY + box.buttonHeight));
}

} // namespace
