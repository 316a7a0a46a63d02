// The expected-scene check on synthetic images: the image it expects passes, exactly at the
// program's size and within the edge tolerance when stretched or shifted; the mistakes a
// renderer makes fail, each with the difference that names it.
#include <gtest/gtest.h>

#include "param_case.h"
#include "xharness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;
using xharness::Image;

constexpr int Width = 640;
constexpr int Height = 480;

std::uint32_t& At(Image& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(x)];
}

// The image moved by (dx, dy) pixels, black where nothing moved in.
Image Shifted(const Image& image, int dx, int dy) {
    Image moved{image.width, image.height, std::vector<std::uint32_t>(image.pixels.size(), 0)};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int fromX = x - dx;
            const int fromY = y - dy;
            if (fromX >= 0 && fromX < image.width && fromY >= 0 && fromY < image.height) {
                At(moved, x, y) = image.At(fromX, fromY);
            }
        }
    }
    return moved;
}

// Every pixel passed through f.
template <typename F>
Image Mapped(Image image, F f) {
    for (auto& pixel : image.pixels) {
        pixel = f(pixel);
    }
    return image;
}

std::uint32_t SwapGreenBlue(std::uint32_t p) {
    return (p & 0xFF0000u) | (p & 0xFFu) << 8 | (p >> 8 & 0xFFu);
}

std::uint32_t SwapRedBlue(std::uint32_t p) {
    return (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
}

// Flat shading takes the colour of the first vertex, the red apex, for the whole triangle.
std::uint32_t FlatApexColour(std::uint32_t p) {
    return p != 0 ? 0xFF0000u : 0u;
}

struct CheckCase {
    const char* name;
    Image (*make)();
    double edgeTolerance;
    const char* difference; // a text one of the reported differences holds; null for a pass
};

const CheckCase CheckCases[] = {
    {"Expected", [] { return xharness::ExpectedTriangle(Width, Height); }, 0.0, nullptr},
    // Under Wine the client area is smaller than the window; the scene is stretched to it.
    {"ExpectedAtTheWineClientSize", [] { return xharness::ExpectedTriangle(632, 453); }, 1.0,
     nullptr},
    {"ShiftedOnePixelWithinTheEdgeTolerance",
     [] { return Shifted(xharness::ExpectedTriangle(Width, Height), 1, 0); }, 1.0, nullptr},
    {"ShiftedOnePixelRight",
     [] { return Shifted(xharness::ExpectedTriangle(Width, Height), 1, 0); }, 0.0,
     "pixels outside the triangle are not black"},
    {"ShiftedOnePixelDown", [] { return Shifted(xharness::ExpectedTriangle(Width, Height), 0, 1); },
     0.0, "pixels inside the triangle are black"},
    {"GreenAndBlueCornersSwapped",
     [] { return Mapped(xharness::ExpectedTriangle(Width, Height), SwapGreenBlue); }, 1.0,
     "pixels inside the triangle have the wrong colour"},
    {"RedAndBlueBytesSwapped",
     [] { return Mapped(xharness::ExpectedTriangle(Width, Height), SwapRedBlue); }, 1.0,
     "colour bytes in the wrong order"},
    {"BlendMissing",
     [] { return Mapped(xharness::ExpectedTriangle(Width, Height), FlatApexColour); }, 1.0,
     "not a blend of red, green and blue"},
    {"Black",
     [] {
         return Image{Width, Height, std::vector<std::uint32_t>(Width * Height, 0)};
     },
     1.0, "pixels inside the triangle are black"},
    {"NoImage", [] { return Image{}; }, 1.0, "no image"},
};

std::string Listed(const std::vector<std::string>& differences) {
    std::string text;
    for (const auto& difference : differences) {
        text += "  " + difference + "\n";
    }
    return text;
}

class CheckTriangle : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTriangle, PassesTheSceneAndNamesEachMistake) {
    const CheckCase& c = GetParam();
    const auto differences = xharness::CheckTriangle(c.make(), c.edgeTolerance);
    if (c.difference == nullptr) {
        EXPECT_TRUE(differences.empty()) << Listed(differences);
        return;
    }
    bool named = false;
    for (const auto& difference : differences) {
        named = named || difference.find(c.difference) != std::string::npos;
    }
    EXPECT_TRUE(named) << "expected a difference with \"" << c.difference << "\", got:\n"
                       << Listed(differences);
}

INSTANTIATE_TEST_SUITE_P(Images, CheckTriangle, ::testing::ValuesIn(CheckCases), CaseName{});

// The expected image itself, against what the scene is: a red apex at the top, a green left
// and a blue right corner, on black, covering as many pixels as Direct3D does.
TEST(ExpectedTriangle, HasRedApexGreenLeftBlueRightOnBlack) {
    const Image image = xharness::ExpectedTriangle(Width, Height);
    ASSERT_EQ(image.width, Width);
    ASSERT_EQ(image.height, Height);
    auto level = [](std::uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); };
    struct Sample {
        const char* corner;
        int x, y;
        int shift; // of the channel that must be far the brightest there
    };
    for (const Sample s : {Sample{"apex", 320, 116, 16}, Sample{"left", 197, 366, 8},
                           Sample{"right", 443, 366, 0}}) {
        const std::uint32_t p = image.At(s.x, s.y);
        for (int other : {16, 8, 0}) {
            if (other != s.shift) {
                EXPECT_GT(level(p, s.shift), 4 * level(p, other))
                    << s.corner << " pixel " << std::hex << p;
            }
        }
    }
    EXPECT_EQ(image.At(0, 0), 0u);
    EXPECT_EQ(image.At(320, 105), 0u); // above the apex
    int lit = 0;
    for (const std::uint32_t p : image.pixels) {
        lit += p != 0 ? 1 : 0;
    }
    EXPECT_EQ(lit, xharness::ExpectedCoverage(Width, Height));
}

} // namespace
