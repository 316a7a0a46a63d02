// The screenshot comparison tells edge differences from differences inside or outside the
// triangle.
#include <gtest/gtest.h>

#include "image_compare.h"

namespace {

using testsupport::CompareScenes;

// A 12x12 black image with a filled square from (3,3) to (8,8) in the given colour.
xharness::Image Square(std::uint32_t colour) {
    xharness::Image image{12, 12, std::vector<std::uint32_t>(144, 0)};
    for (int y = 3; y <= 8; ++y) {
        for (int x = 3; x <= 8; ++x) {
            image.pixels[static_cast<std::size_t>(y * 12 + x)] = colour;
        }
    }
    return image;
}

// The position must lie inside the image; the index is not checked.
void Set(xharness::Image& image, int x, int y, std::uint32_t colour) {
    image.pixels[static_cast<std::size_t>(y * image.width + x)] = colour;
}

TEST(CompareScenes, TellsEdgeDifferencesFromOthers) {
    const auto reference = Square(0x804020);
    // Each case changes one pixel of the reference. 0x844020 is 4 away in one channel, within the
    // tolerance of 8. Pixel (6,6) is three columns from the nearest black one at 9, beyond the
    // reach of 2, so a wrong colour there is no edge difference. The pixels at (2,5) and (3,5)
    // touch the square's left side and stay near the outline in both images.
    struct Case {
        const char* what;
        int x, y;
        std::uint32_t colour;
        bool differs, clearly, away;
    } cases[] = {
        {"identical", 0, 0, 0x000000, false, false, false},
        {"within tolerance inside", 5, 5, 0x844020, true, false, false},
        {"pixel grown on the outline", 2, 5, 0x804020, true, true, false},
        {"pixel lost on the outline", 3, 5, 0x000000, true, true, false},
        {"wrong colour inside", 6, 6, 0x20FF20, true, true, true},
        {"stray pixel far outside", 11, 0, 0xFFFFFF, true, true, true},
    };
    for (const auto& c : cases) {
        auto other = reference;
        Set(other, c.x, c.y, c.colour);
        const auto result = CompareScenes(reference, other);
        EXPECT_EQ(result.differingShare > 0, c.differs) << c.what;
        EXPECT_EQ(result.clearlyDifferingShare > 0, c.clearly) << c.what;
        EXPECT_EQ(result.awayFromEdges > 0, c.away) << c.what;
    }
}

// The big square covers 6 to 17, twice the small one's 3 to 8. Column x reads column 2x + 1, so 3
// and 8 read 7 and 17, inside, while 2 and 9 read 5 and 19, outside: the sampled image equals the
// small one. The empty images then check that a missing screenshot on either side, or on both,
// never passes as a match.
TEST(CompareScenes, SamplesAnImageOfAnotherSizeOnTheFirstOnesGrid) {
    xharness::Image big{24, 24, std::vector<std::uint32_t>(576, 0)};
    for (int y = 6; y <= 17; ++y) {
        for (int x = 6; x <= 17; ++x) {
            Set(big, x, y, 0x804020);
        }
    }
    EXPECT_EQ(CompareScenes(Square(0x804020), big).awayFromEdges, 0);
    EXPECT_GT(CompareScenes(Square(0x804020), xharness::Image{}).awayFromEdges, 0);
    EXPECT_GT(CompareScenes(xharness::Image{}, Square(0x804020)).awayFromEdges, 0);
    EXPECT_GT(CompareScenes(xharness::Image{}, xharness::Image{}).awayFromEdges, 0);
}

} // namespace
