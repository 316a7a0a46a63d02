// Accuracy of the library's sine and cosine over every float, against the C library's long double
// sinl and cosl (64-bit significands, exact argument reduction): the largest error in units in
// the last place and where it occurs, how many results are not the correctly rounded float, and
// how many are more than one float away from it (the library promises none). The sine and cosine
// are read from MatrixRotationX (m23 = sin, m22 = cos), the way callers get them.
//
// quorvel_sincos_accuracy [threads]   (default 8; about 25 minutes of CPU time in all)
#include "matrix.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

float FromBits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t ToBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Position of f on a line where neighbouring floats differ by 1 (+0 and -0 both at 0).
std::int64_t Ordinal(float f) {
    const std::uint32_t bits = ToBits(f);
    const std::int64_t magnitude = bits & 0x7fffffffu;
    return (bits >> 31) ? -magnitude : magnitude;
}

// The unit in the last place of floats of the magnitude of the correctly rounded value of y.
long double Ulp(long double y) {
    const float rounded = std::fabs(static_cast<float>(y));
    if (rounded < 0x1p-126f) {
        return 0x1p-149L;
    }
    int exponent;
    std::frexp(rounded, &exponent); // rounded = [0.5, 1) * 2^exponent
    return std::ldexp(1.0L, exponent - 24);
}

struct Worst {
    double ulps = 0.0;
    std::uint32_t input = 0;
    float result = 0.0f;
    long double reference = 0.0L;
};

struct Tally {
    Worst sine;
    Worst cosine;
    std::uint64_t notCorrectlyRounded[2] = {0, 0};
    std::uint64_t beyondOneFloat[2] = {0, 0};
    std::uint64_t nonFiniteWrong = 0; // an infinity or NaN angle that did not give NaN
    std::uint64_t checked = 0;
};

void Check(int which, float result, long double reference, std::uint32_t input, Worst* worst,
           Tally* tally) {
    const float correct = static_cast<float>(reference);
    if (ToBits(result) != ToBits(correct)) {
        ++tally->notCorrectlyRounded[which];
        const std::int64_t apart = Ordinal(result) - Ordinal(correct);
        if (apart > 1 || apart < -1 || std::signbit(result) != std::signbit(correct)) {
            ++tally->beyondOneFloat[which];
        }
    }
    const double ulps = static_cast<double>(
        std::fabs((static_cast<long double>(result) - reference)) / Ulp(reference));
    if (ulps > worst->ulps) {
        *worst = {ulps, input, result, reference};
    }
}

void Run(std::uint64_t begin, std::uint64_t end, Tally* tally) {
    for (std::uint64_t i = begin; i < end; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(i);
        const float angle = FromBits(bits);
        Matrix4 m;
        MatrixRotationX(&m, angle);
        const float s = m.m[6]; // m23
        const float c = m.m[5]; // m22
        if (!std::isfinite(angle)) {
            if (!std::isnan(s) || !std::isnan(c)) {
                ++tally->nonFiniteWrong;
            }
            continue;
        }
        long double rs;
        long double rc;
        sincosl(static_cast<long double>(angle), &rs, &rc);
        Check(0, s, rs, bits, &tally->sine, tally);
        Check(1, c, rc, bits, &tally->cosine, tally);
        ++tally->checked;
    }
}

void Print(const char* name, const Worst& w) {
    std::printf("%s: largest error %.6f ulp at angle %a (bits 0x%08x, %.9g): got %a, reference "
                "%.21Lg\n",
                name, w.ulps, static_cast<double>(FromBits(w.input)), w.input,
                static_cast<double>(FromBits(w.input)), static_cast<double>(w.result), w.reference);
}

} // namespace

int main(int argc, char** argv) {
    int threads = 8;
    if (argc > 1) {
        threads = std::atoi(argv[1]);
        if (threads < 1 || threads > 256) {
            std::fprintf(stderr, "usage: %s [threads, 1 to 256]\n", argv[0]);
            return 2;
        }
    }
    const std::uint64_t total = std::uint64_t{1} << 32;
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(Run, total * t / threads, total * (t + 1) / threads, &tallies[t]);
    }
    for (std::thread& w : workers) {
        w.join();
    }

    Tally all;
    for (const Tally& t : tallies) {
        for (int k = 0; k < 2; ++k) {
            all.notCorrectlyRounded[k] += t.notCorrectlyRounded[k];
            all.beyondOneFloat[k] += t.beyondOneFloat[k];
        }
        all.nonFiniteWrong += t.nonFiniteWrong;
        all.checked += t.checked;
        if (t.sine.ulps > all.sine.ulps) {
            all.sine = t.sine;
        }
        if (t.cosine.ulps > all.cosine.ulps) {
            all.cosine = t.cosine;
        }
    }
    std::printf("%llu finite angles\n", static_cast<unsigned long long>(all.checked));
    Print("sin", all.sine);
    Print("cos", all.cosine);
    const char* names[2] = {"sin", "cos"};
    for (int k = 0; k < 2; ++k) {
        std::printf("%s: %llu results not correctly rounded, %llu more than one float from it\n",
                    names[k], static_cast<unsigned long long>(all.notCorrectlyRounded[k]),
                    static_cast<unsigned long long>(all.beyondOneFloat[k]));
    }
    std::printf("infinite or NaN angles not giving NaN: %llu\n",
                static_cast<unsigned long long>(all.nonFiniteWrong));
    const bool ok =
        all.beyondOneFloat[0] == 0 && all.beyondOneFloat[1] == 0 && all.nonFiniteWrong == 0;
    std::printf("%s\n",
                ok ? "PASS: every result within one float of the correctly rounded value" : "FAIL");
    return ok ? 0 : 1;
}
