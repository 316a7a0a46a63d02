/*
 * Judges how far two screenshots differ, and whether the clear differences sit only along the
 * triangle's edge. The second image is first sampled onto the first one's grid, so that a single
 * index addresses the same place in both. An outline map is then made for each, and every pixel is
 * counted by its colour difference and its place in the two maps.
 */
#include "image_compare.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {
namespace {

// The largest difference among the three low bytes; the top byte is ignored. 0x804020 against
// 0x844020 gives 4.
int ChannelDifference(std::uint32_t p, std::uint32_t q) {
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d =
            std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        largest = std::max(largest, d);
    }
    return largest;
}

// Part of the triangle rather than the black background. Every colour inside has a channel of
// at least a third of full intensity, so a small threshold separates the two.
bool Covered(std::uint32_t pixel) {
    return ChannelDifference(pixel, 0) > 16;
}

// Marks the pixels that lie within reach of a change of coverage.
std::vector<bool> NearOutline(const std::vector<std::uint32_t>& pixels, int width, int height,
                              int reach) {
    std::vector<bool> near(pixels.size(), false);
    auto covered = [&](int x, int y) {
        return Covered(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)]);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool own = covered(x, y);
            bool found = false;
            // The neighbourhood is a square, so diagonal neighbours count as well. Positions
            // outside the image are skipped: a triangle cut off by the border has no outline
            // there.
            for (int dy = -reach; dy <= reach && !found; ++dy) {
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height && covered(nx, ny) != own) {
                        found = true;
                    }
                }
            }
            near[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)] = found;
        }
    }
    return near;
}

} // namespace

SceneComparison CompareScenes(const xharness::Image& a, const xharness::Image& b) {
    SceneComparison result;
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) {
        // Nothing to compare counts as every pixel different, whichever image is the empty one.
        result.differingShare = result.clearlyDifferingShare = 1.0;
        // At least 1, so that two empty images also fail a check for zero; a 12x12 image against
        // an empty one gives 144.
        result.awayFromEdges = std::max({a.width * a.height, b.width * b.height, 1});
        return result;
    }
    // b on a's grid.
    std::vector<std::uint32_t> resampled(a.pixels.size());
    for (int y = 0; y < a.height; ++y) {
        // Samples at pixel centres in whole numbers: from 24 rows to 12, row 3 reads 7 * 24 / 24 =
        // 7. With equal heights each row maps to itself.
        const int by = std::min(b.height - 1, (2 * y + 1) * b.height / (2 * a.height));
        for (int x = 0; x < a.width; ++x) {
            const int bx = std::min(b.width - 1, (2 * x + 1) * b.width / (2 * a.width));
            resampled[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                      static_cast<std::size_t>(x)] = b.At(bx, by);
        }
    }
    const auto nearA = NearOutline(a.pixels, a.width, a.height, SceneComparison::EdgeReach);
    // Taken from the resampled pixels, so that EdgeReach means the same distance on both maps.
    const auto nearB = NearOutline(resampled, a.width, a.height, SceneComparison::EdgeReach);

    int differing = 0;
    int clearlyDiffering = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const int d = ChannelDifference(a.pixels[i], resampled[i]);
        differing += d > 0;
        if (d > SceneComparison::Tolerance) {
            ++clearlyDiffering;
            // Being near one outline is not enough: a stray pixel makes an outline of its own in
            // its image, but the other image has none there, so it still counts.
            result.awayFromEdges += !(nearA[i] && nearB[i]);
        }
    }
    const double total = static_cast<double>(a.pixels.size());
    result.differingShare = differing / total;
    result.clearlyDifferingShare = clearlyDiffering / total;
    return result;
}

} // namespace testsupport
