// Calls from several threads at once: every operation works on its arguments and its own locals
// only, so each thread gets exactly the results that one thread alone gets. Working storage shared
// between calls (a product or a look-at built in one place and copied out) would let one thread's
// call overwrite another's half-built result; with four threads calling the same builders over and
// over on their own inputs, that shows many times in a run.
#include "matrix.h"
#include "vector.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace quorvel::math;
using mathtest::SameBits;

constexpr int Threads = 4;
constexpr int Rounds = 200000;

// Inputs of a thread's own, different for every thread and round.
struct Inputs {
    Vector3 eye;
    Vector3 at;
    Vector3 up;
    Matrix4 a;
    Matrix4 b;
    float angle;
};

Inputs InputsFor(int thread, int round) {
    const float t = static_cast<float>(thread + 1);
    const float r = static_cast<float>(round % 97) * 0.01f;
    Inputs in;
    in.eye = {t, -2.0f * t + r, 7.0f - r};
    in.at = {-1.0f + r, 4.0f, 2.0f * t};
    in.up = {0.2f * r, 1.0f, 0.1f * t};
    MatrixRotationY(&in.a, t + r);
    MatrixTranslation(&in.b, r, t, -r);
    in.angle = t * 3.0f + r;
    return in;
}

struct Results {
    Matrix4 lookAtLH;
    Matrix4 lookAtRH;
    Matrix4 product;
    Matrix4 rotation;
    Matrix4 perspective;
};

Results ResultsFor(const Inputs& in) {
    Results out;
    MatrixLookAtLH(&out.lookAtLH, &in.eye, &in.at, &in.up);
    MatrixLookAtRH(&out.lookAtRH, &in.eye, &in.at, &in.up);
    MatrixMultiply(&out.product, &in.a, &in.b);
    MatrixRotationX(&out.rotation, in.angle);
    MatrixPerspectiveFovRH(&out.perspective, in.angle * 0.1f, 0.75f, 1.0f, 100.0f);
    return out;
}

bool Same(const Results& x, const Results& y) {
    return SameBits(x.lookAtLH, y.lookAtLH) && SameBits(x.lookAtRH, y.lookAtRH) &&
           SameBits(x.product, y.product) && SameBits(x.rotation, y.rotation) &&
           SameBits(x.perspective, y.perspective);
}

void ExpectEachThreadGetsTheResultsOfOneThreadAlone() {
    // What each round gives with one thread, computed first.
    std::vector<std::vector<Results>> expected(Threads);
    for (int t = 0; t < Threads; ++t) {
        for (int round = 0; round < 97; ++round) {
            expected[t].push_back(ResultsFor(InputsFor(t, round)));
        }
    }
    std::atomic<int> wrong{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &expected, &wrong, &ready] {
            ready.fetch_add(1);
            while (ready.load() < Threads) {
                std::this_thread::yield(); // start together, so that the calls overlap
            }
            for (int round = 0; round < Rounds; ++round) {
                if (!Same(ResultsFor(InputsFor(t, round)), expected[t][round % 97])) {
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0) << "of " << Threads * Rounds << " rounds";
}

TEST(MathThreads, EachThreadGetsTheResultsOfOneThreadAlone) {
    mathtest::ForEachKernel(ExpectEachThreadGetsTheResultsOfOneThreadAlone);
}

} // namespace
