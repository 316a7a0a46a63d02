// Compares two screenshots of the scene, as taken from two builds of the program.
#pragma once

#include "xharness.h"

namespace testsupport {

struct SceneComparison {
    // A channel may differ by this much before a pixel counts as clearly different.
    static constexpr int Tolerance = 8;
    // How far (in pixels) from the triangle's outline a clear difference is still an edge one.
    static constexpr int EdgeReach = 2;

    double differingShare = 0.0;        // pixels that differ at all, of all pixels
    double clearlyDifferingShare = 0.0; // pixels that differ by more than Tolerance
    int awayFromEdges = 0;              // clearly differing pixels not within EdgeReach of the
                                        // outline in both images
};

// Compares b with a pixel by pixel on a's grid; when the sizes differ, b is sampled at the
// corresponding position.
SceneComparison CompareScenes(const xharness::Image& a, const xharness::Image& b);

} // namespace testsupport
