// The expected image of the scene, computed independently of the program: its three vertices
// through its world translation and right-handed perspective, then Direct3D's viewport mapping
// and rasterisation rules (pixel centres at integer coordinates, top-left fill rule).
#include "xharness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace xharness {
namespace {

// A position in pixels, y growing downwards. Projected vertices usually fall between pixels, while
// sampled pixels have whole coordinates.
struct Point {
    double x;
    double y;
};

// The scene's vertices, colours as red, green, blue weights: red apex, green left, blue right.
struct Triangle {
    Point v[3]; // apex, right, left: clockwise on screen, so edge functions are positive inside
    // Also the value that EdgeFunction gives for an edge at the vertex opposite it, which is why
    // Blend divides by it to get weights from 0 to 1.
    double twiceArea;
};

// Places the vertices for an image of the given size. At 640x480, m11 is about 0.866 and m22 about
// 1.155, so the right corner (0.7, -0.7) becomes (0.404, -0.539) after the division by w and lands
// at (449.3, 369.3). The apex lands at (320, 110.7) and the left corner at (190.7, 369.3).
Triangle ProjectedTriangle(int width, int height) {
    // Projection as the program builds it (fovY 1.0472, aspect 0.75, near 1, far 100), in 32-bit
    // floats like the device; the world moves the triangle to z = -1.5, hence w = 1.5.
    const float half = 1.0472f * 0.5f;
    const float yScale = std::cos(half) / std::sin(half);
    const float xScale = yScale / 0.75f;
    const float m11 = 2.0f / xScale;
    const float m22 = 2.0f / yScale;
    const float w = 1.5f;
    auto screen = [&](float x, float y) {
        const double ndcX = static_cast<double>(x * m11 / w);
        const double ndcY = static_cast<double>(y * m22 / w);
        // Normalised y grows upwards and pixel rows grow downwards, hence 1 - ndcY.
        return Point{(ndcX + 1.0) * width / 2.0, (1.0 - ndcY) * height / 2.0};
    };
    Triangle t{{screen(0.0f, 0.7f), screen(0.7f, -0.7f), screen(-0.7f, -0.7f)}, 0.0};
    // The cross product of apex-to-right and apex-to-left, about 66900 at 640x480. It is positive
    // only in this vertex order; with two vertices swapped the edge functions would change sign
    // and Covered would reject the interior.
    t.twiceArea = (t.v[1].x - t.v[0].x) * (t.v[2].y - t.v[0].y) -
                  (t.v[1].y - t.v[0].y) * (t.v[2].x - t.v[0].x);
    return t;
}

// Edge k runs from v[k] to v[k+1]; positive inside.
double EdgeFunction(const Triangle& t, int k, Point p) {
    const Point a = t.v[k];
    const Point b = t.v[(k + 1) % 3];
    // The cross product of the edge and the vector from its start to p: zero on the edge's line,
    // and the distance from that line in pixels once divided by EdgeLength.
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

double EdgeLength(const Triangle& t, int k) {
    const Point a = t.v[k];
    const Point b = t.v[(k + 1) % 3];
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Top-left rule for a clockwise triangle on a y-down screen: left edges go up, top edges are
// horizontal and go right.
bool OwnsBoundary(const Triangle& t, int k) {
    const Point a = t.v[k];
    const Point b = t.v[(k + 1) % 3];
    // Here the left edge (k = 2, left corner to apex) goes up and owns its points. The right edge
    // goes down and the bottom edge runs leftwards, so a pixel centre exactly on either of those
    // is not covered.
    return b.y < a.y || (b.y == a.y && b.x > a.x);
}

// A point is covered when it is inside all three edges, or exactly on an edge that owns its
// boundary.
bool Covered(const Triangle& t, Point p) {
    for (int k = 0; k < 3; ++k) {
        const double e = EdgeFunction(t, k, p);
        if (e < 0 || (e == 0 && !OwnsBoundary(t, k))) {
            return false;
        }
    }
    return true;
}

// The colour Direct3D's Gouraud shading gives the point, as red, green, blue levels (not yet
// clamped: points outside the triangle get weights outside 0..1).
std::array<int, 3> Blend(const Triangle& t, Point p) {
    // Barycentric weights: edge k is opposite vertex k+2 (apex, right, left order).
    const double red = EdgeFunction(t, 1, p) / t.twiceArea;   // apex
    const double blue = EdgeFunction(t, 2, p) / t.twiceArea;  // right corner
    const double green = EdgeFunction(t, 0, p) / t.twiceArea; // left corner
    // The three edge functions add up to twiceArea, so the weights add up to 1: the apex gives
    // 255, 0, 0 and the centroid 85, 85, 85.
    return {static_cast<int>(std::lround(255 * red)), static_cast<int>(std::lround(255 * green)),
            static_cast<int>(std::lround(255 * blue))};
}

std::string Hex(std::uint32_t pixel) {
    char text[16];
    // The mask drops the top byte, so that the text always has six digits.
    std::snprintf(text, sizeof text, "0x%06X", pixel & 0xFFFFFFu);
    return text;
}

std::string At(int x, int y) {
    return Concat("(", std::to_string(x), ",", std::to_string(y), ")");
}

int Channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}
// The strongest channel rather than an average, so that pure blue counts as 255, as bright as
// white.
int Brightest(std::uint32_t p) {
    return std::max({Channel(p, 16), Channel(p, 8), Channel(p, 0)});
}

} // namespace

// Counts the pixels that the fill rule covers, sampling at whole coordinates as ExpectedTriangle
// does, so the two agree on coverage.
int ExpectedCoverage(int width, int height) {
    const Triangle t = ProjectedTriangle(width, height);
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            count += Covered(t, {static_cast<double>(x), static_cast<double>(y)}) ? 1 : 0;
        }
    }
    return count;
}

// Draws the scene on black with the same Covered and Blend that CheckTriangle uses. A size that is
// not positive gives an empty image.
Image ExpectedTriangle(int width, int height) {
    Image image;
    if (width <= 0 || height <= 0) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const Triangle t = ProjectedTriangle(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Point p{static_cast<double>(x), static_cast<double>(y)};
            if (Covered(t, p)) {
                const std::array<int, 3> c = Blend(t, p);
                // Each level is clamped before it is shifted, since a negative or too large one
                // would spill into the other channels.
                image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)] =
                    static_cast<std::uint32_t>(std::clamp(c[0], 0, 255)) << 16 |
                    static_cast<std::uint32_t>(std::clamp(c[1], 0, 255)) << 8 |
                    static_cast<std::uint32_t>(std::clamp(c[2], 0, 255));
            }
        }
    }
    return image;
}

// Returns one message for each kind of mistake, and an empty list when the image matches. With
// edgeTolerance at 0 or below, coverage must be exact to the pixel; above 0, pixels within that
// distance of an edge line are skipped, their colour included.
std::vector<std::string> CheckTriangle(const Image& image, double edgeTolerance) {
    std::vector<std::string> differences;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        differences.push_back("no image");
        return differences;
    }
    const Triangle t = ProjectedTriangle(image.width, image.height);
    // Colours are compared within this many levels per channel: the blend is linear over a
    // couple of hundred pixels, so a sample shifted by a pixel changes it by one or two levels.
    const int colourTolerance = 12;

    int strayCount = 0;
    int missingCount = 0;
    int wrongColourCount = 0;
    int coveredCount = 0;
    std::string firstStray;
    std::string firstMissing;
    std::string firstWrongColour;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Point p{static_cast<double>(x), static_cast<double>(y)};
            const std::uint32_t pixel = image.At(x, y);
            // Inside the triangle the largest weight is at least 1/3, so the brightest channel
            // should be 85 or more; 40 leaves room below that.
            const bool lit = Brightest(pixel) >= 40;
            coveredCount += lit ? 1 : 0;
            double inside = 1e300; // distance inside the nearest edge, negative outside
            double e[3];
            for (int k = 0; k < 3; ++k) {
                e[k] = EdgeFunction(t, k, p);
                // The smallest of the three signed distances decides: a point 5 pixels inside two
                // edges and 2 outside the third gets -2.
                inside = std::min(inside, e[k] / EdgeLength(t, k));
            }
            bool wantLit;
            if (edgeTolerance <= 0) {
                wantLit = Covered(t, p);
            } else if (inside > edgeTolerance) {
                wantLit = true;
            } else if (inside < -edgeTolerance) {
                wantLit = false;
            } else {
                continue; // within the tolerance of an edge: either is right
            }
            if (!wantLit) {
                // Stricter than the lit test: a pixel of brightness 17 to 39 out here is not lit
                // but still counts as stray. The counter goes up only for such pixels, and its old
                // value of 0 picks out the first.
                if (Brightest(pixel) > 16 && strayCount++ == 0) {
                    firstStray = Concat(At(x, y), " is ", Hex(pixel));
                }
                continue;
            }
            if (!lit) {
                if (missingCount++ == 0) {
                    firstMissing = Concat(At(x, y), " is ", Hex(pixel));
                }
                continue;
            }
            const std::array<int, 3> want = Blend(t, p);
            const int got[3] = {Channel(pixel, 16), Channel(pixel, 8), Channel(pixel, 0)};
            for (int c = 0; c < 3; ++c) {
                if (std::abs(want[c] - got[c]) > colourTolerance) {
                    if (wrongColourCount++ == 0) {
                        char expected[16];
                        std::snprintf(expected, sizeof expected, "0x%02X%02X%02X",
                                      std::clamp(want[0], 0, 255), std::clamp(want[1], 0, 255),
                                      std::clamp(want[2], 0, 255));
                        firstWrongColour =
                            Concat(At(x, y), " is ", Hex(pixel), ", expected about ", expected);
                    }
                    // One channel is enough, so a pixel with several wrong channels is counted
                    // once.
                    break;
                }
            }
        }
    }

    // The mistakes that are easiest to make get a message of their own.
    const int apexX = static_cast<int>(std::lround(t.v[0].x));
    // Two rows below the tip, where the triangle is wide enough to hit: row 113 at 640x480, for an
    // apex at 110.7. The limits keep the sample inside tiny images; at width 1, apexX rounds from
    // 0.5 to 1, which is past the last column.
    const int apexY = std::min(image.height - 1, static_cast<int>(std::ceil(t.v[0].y)) + 2);
    const std::uint32_t apex = image.At(std::clamp(apexX, 0, image.width - 1), apexY);
    // With red and blue swapped, the sample is about blue 253 and red 1, and 253 > 22. A black
    // pixel does not pass, as 0 is not above 20, so a missing triangle is not reported as a wrong
    // byte order.
    if (Channel(apex, 0) > 2 * Channel(apex, 16) + 20) {
        differences.push_back(Concat("the apex ", At(apexX, apexY), " is blue (", Hex(apex),
                                     "), not red: colour bytes in the wrong order"));
    }
    const int centreX = static_cast<int>((t.v[0].x + t.v[1].x + t.v[2].x) / 3);
    const int centreY = static_cast<int>((t.v[0].y + t.v[1].y + t.v[2].y) / 3);
    const std::uint32_t centre = image.At(centreX, centreY);
    // The centroid should have about 85 in each channel; the limit of 60 allows for some deviation
    // but catches a single flat colour or black.
    if (Channel(centre, 16) < 60 || Channel(centre, 8) < 60 || Channel(centre, 0) < 60) {
        differences.push_back(Concat("the centre ", At(centreX, centreY), " is ", Hex(centre),
                                     ", not a blend of red, green and blue"));
    }
    if (strayCount > 0) {
        differences.push_back(Concat(std::to_string(strayCount),
                                     " pixels outside the triangle are not black; first ",
                                     firstStray));
    }
    if (missingCount > 0) {
        differences.push_back(Concat(std::to_string(missingCount),
                                     " pixels inside the triangle are black; first ",
                                     firstMissing));
    }
    if (wrongColourCount > 0) {
        differences.push_back(Concat(std::to_string(wrongColourCount),
                                     " pixels inside the triangle have the wrong colour; first ",
                                     firstWrongColour));
    }
    // The totals are comparable only when no pixel is skipped: coveredCount also includes lit
    // pixels near the edges, which a positive tolerance leaves undecided.
    if (edgeTolerance <= 0 && !differences.empty()) {
        differences.push_back(Concat(std::to_string(coveredCount), " pixels lit, Direct3D covers ",
                                     std::to_string(ExpectedCoverage(image.width, image.height))));
    }
    return differences;
}

} // namespace xharness

namespace xharness {

// Resizes with bilinear filtering. The neighbours and weights depend on one axis at a time, so
// they are worked out once per column and once per row. Each result pixel mixes at most four
// source pixels, even when shrinking: from 4 columns to 1, only the middle two count. Equal sizes
// give weight 0 and copy the colours.
Image Stretched(const Image& image, int width, int height) {
    Image result;
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) {
        return result;
    }
    result.width = width;
    result.height = height;
    result.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Where a pixel's centre falls in the source, as the first of two neighbours and the weight
    // of the second.
    struct Tap {
        int first;
        int second;
        double weight;
    };
    auto taps = [](int size, int sourceSize) {
        std::vector<Tap> list(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            // Maps centre to centre: from 2 pixels to 4, the positions are -0.25, 0.25, 0.75 and
            // 1.25.
            const double at = (i + 0.5) * sourceSize / size - 0.5;
            // floor, not a plain cast, because positions can be negative: -0.25 gives first = -1
            // and weight 0.75, and clamping makes both neighbours pixel 0, which repeats the
            // border. A cast would give 0 and a weight of -0.25, which extrapolates.
            const int first = static_cast<int>(std::floor(at));
            list[static_cast<std::size_t>(i)] = {std::clamp(first, 0, sourceSize - 1),
                                                 std::clamp(first + 1, 0, sourceSize - 1),
                                                 at - first};
        }
        return list;
    };
    const std::vector<Tap> columns = taps(width, image.width);
    const std::vector<Tap> rows = taps(height, image.height);
    for (int y = 0; y < height; ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const Tap& column = columns[static_cast<std::size_t>(x)];
            std::uint32_t pixel = 0;
            for (int shift : {16, 8, 0}) {
                auto at = [&](int px, int py) { return Channel(image.At(px, py), shift); };
                const double top = at(column.first, row.first) * (1 - column.weight) +
                                   at(column.second, row.first) * column.weight;
                const double bottom = at(column.first, row.second) * (1 - column.weight) +
                                      at(column.second, row.second) * column.weight;
                const double value = top * (1 - row.weight) + bottom * row.weight;
                // The value is a weighted mean of levels from 0 to 255, so it stays within its
                // eight bits and the channels can be joined with OR.
                pixel |= static_cast<std::uint32_t>(std::lround(value)) << shift;
            }
            result.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)] = pixel;
        }
    }
    return result;
}

// Returns nothing when the images match, otherwise a single message. Sizes are compared first
// because the loop reads both images at the same coordinates.
std::vector<std::string> CompareImages(const Image& image, const Image& expected, int tolerance) {
    if (image.width != expected.width || image.height != expected.height ||
        image.pixels.size() != expected.pixels.size()) {
        return {Concat("the image is ", std::to_string(image.width), "x",
                       std::to_string(image.height), ", expected ", std::to_string(expected.width),
                       "x", std::to_string(expected.height))};
    }
    int count = 0;
    int largest = 0;
    std::string first;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t got = image.At(x, y);
            const std::uint32_t want = expected.At(x, y);
            int difference = 0;
            for (int shift : {16, 8, 0}) {
                // The largest channel difference counts, not the sum: 0x102030 against 0x122B30
                // differs by 2, 11 and 0, hence 11, which passes a tolerance of 11 but not of 10.
                difference =
                    std::max(difference, std::abs(Channel(got, shift) - Channel(want, shift)));
            }
            // Updated for pixels within the tolerance too, but reported only when some pixel
            // exceeds it, so the message gives the true maximum.
            largest = std::max(largest, difference);
            if (difference > tolerance && count++ == 0) {
                first = Concat(At(x, y), " is ", Hex(got), ", expected ", Hex(want));
            }
        }
    }
    if (count == 0) {
        return {};
    }
    return {Concat(std::to_string(count), " pixels differ by more than ", std::to_string(tolerance),
                   " levels (at most ", std::to_string(largest), "); first ", first)};
}

} // namespace xharness
