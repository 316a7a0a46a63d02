// The check over every float of the library's sine and cosine: each result against the correctly
// rounded float, taken as (float) of glibc's long double sincosl on x86-64 (64-bit significands,
// exact argument reduction: an error of a unit or two in the 64th bit, far below the distance of
// any float's sine or cosine from a midpoint, at least 2^-32 of a float's unit; the hard cases it
// prints agree with 400-bit values, tests/math/check_hard_cases.py). Counts the results
// that are not the correctly rounded float, reports the largest error in units in the last place,
// and prints the hard cases for the tests' table: the positive angles whose exact sine or cosine
// lies nearest halfway between two floats, and for each polynomial coefficient those whose result
// the smallest change of that coefficient would round the other way. Exits with 1 when any result
// is not the correctly rounded float or an infinite or NaN angle does not give NaN. The sine and
// cosine are read from MatrixRotationX (m23 = sin, m22 = cos), the way callers get them, once for
// each kernel that computes them (the SSE2 one and, where the processor has it, the one with
// fused multiply-adds), one kernel after the other.
//
// quorvel_sincos_accuracy [threads [sse2|fma|all]]
//     threads: default 6; kernels: default all that this processor runs; about 25 minutes of CPU
//     time for each kernel
#include "matrix.h"

#include "detail/kernel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !(defined(__GLIBC__) && LDBL_MANT_DIG == 64)
#error "The reference is glibc's 80-bit long double sincosl (x86-64 Linux)."
#endif

namespace {

using quorvel::math::Matrix4;
using quorvel::math::MatrixRotationX;
using quorvel::math::detail::Kernel;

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

// How far y lies from the nearest midpoint between two floats, in units in the last place: 0 on
// a midpoint, 0.5 on a float.
long double FromMidpoint(long double y) {
    const long double units = std::fabs(y) / Ulp(y);
    return std::fabs(units - std::floor(units) - 0.5L);
}

struct Worst {
    double ulps = 0.0;
    std::uint32_t input = 0;
    float result = 0.0f;
    long double reference = 0.0L;
};

// An angle whose sine or cosine lies near a midpoint, by how near (the smaller, the harder).
struct Hard {
    long double measure;
    std::uint32_t input;
};

// The hard cases kept: for each of sine and cosine, the angles whose exact value lies nearest a
// midpoint (Nearest of them); and for each coefficient of each of the library's two polynomials,
// the angles whose result the smallest change of that coefficient would carry across a midpoint
// (PerCoefficient of them). A result comes from the cosine polynomial where its magnitude is
// above 1/sqrt(2) (cos r for the reduced |r| <= pi/4), from the sine polynomial below, and
// coefficient k of either moves it by z^(k+1) (times r for the sine) for z = r^2.
constexpr std::size_t Nearest = 24;
constexpr std::size_t PerCoefficient = 8;
constexpr int Coefficients = 6;

struct HardLists {
    std::vector<Hard> nearest[2];                     // sine, cosine of the angle
    std::vector<Hard> byCoefficient[2][Coefficients]; // sine polynomial, cosine polynomial
};

struct Tally {
    Worst worst[2];
    HardLists hard;
    std::uint64_t notCorrectlyRounded[2] = {0, 0};
    std::uint64_t nonFiniteWrong = 0; // an infinity or NaN angle that did not give NaN
    std::uint64_t checked = 0;
};

// Keeps the limit hardest, sorted hardest first.
void KeepHard(std::vector<Hard>* hard, std::size_t limit, Hard h) {
    if (hard->size() == limit && h.measure >= hard->back().measure) {
        return;
    }
    hard->insert(
        std::upper_bound(hard->begin(), hard->end(), h,
                         [](const Hard& a, const Hard& b) { return a.measure < b.measure; }),
        h);
    if (hard->size() > limit) {
        hard->pop_back();
    }
}

void KeepHardCases(int which, long double reference, std::uint32_t input, HardLists* lists) {
    const long double distance = FromMidpoint(reference); // in ulps
    KeepHard(&lists->nearest[which], Nearest, {distance, input});
    if (distance > 1e-6L) {
        return; // far beyond the hardest of every list: skip the inverse sine or cosine
    }
    const long double magnitude = std::fabs(reference);
    const int polynomial = magnitude > 0.70710678118654752440L ? 1 : 0;
    const long double r = polynomial == 1 ? std::acos(magnitude) : std::asin(magnitude);
    const long double z = r * r;
    long double moved = polynomial == 1 ? 1.0L : r; // by a unit change of the coefficient
    for (int k = 0; k < Coefficients; ++k) {
        moved *= z;
        if (moved > 0.0L) {
            KeepHard(&lists->byCoefficient[polynomial][k], PerCoefficient,
                     {distance * Ulp(reference) / moved, input});
        }
    }
}

void Check(int which, float result, long double reference, std::uint32_t input, Tally* tally) {
    if (ToBits(result) != ToBits(static_cast<float>(reference))) {
        if (++tally->notCorrectlyRounded[which] <= 10) {
            std::printf("%s(%a) (bits 0x%08x) gives %a, correctly rounded %a\n",
                        which == 0 ? "sin" : "cos", static_cast<double>(FromBits(input)), input,
                        static_cast<double>(result), static_cast<double>(reference));
        }
    }
    const double ulps = static_cast<double>(
        std::fabs(static_cast<long double>(result) - reference) / Ulp(reference));
    if (ulps > tally->worst[which].ulps) {
        tally->worst[which] = {ulps, input, result, reference};
    }
    if ((input >> 31) == 0) {
        KeepHardCases(which, reference, input, &tally->hard);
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
        Check(0, s, rs, bits, tally);
        Check(1, c, rc, bits, tally);
        ++tally->checked;
    }
}

// The hard cases, each angle once, as rows of the tests' table (tests/math/sincos_test.cpp): the
// angle's bits, its correctly rounded sine and cosine, and why it is there ("sin c0 c3": among
// the first that a change of the sine polynomial's coefficient 0 or 3 rounds the other way).
void PrintHardCases(const HardLists& hard) {
    const char* names[2] = {"sin", "cos"};
    std::printf("hard cases (positive angles; bits, correctly rounded sin and cos, why):\n");
    std::vector<std::pair<std::uint32_t, std::string>> rows;
    auto add = [&rows](std::uint32_t input, const std::string& why, const char* joiner) {
        for (auto& row : rows) {
            if (row.first == input) {
                row.second += joiner + why;
                return;
            }
        }
        rows.push_back({input, why});
    };
    for (int k = 0; k < 2; ++k) {
        for (const Hard& h : hard.nearest[k]) {
            char why[64];
            std::snprintf(why, sizeof why, "%s %.2Le ulp from a midpoint", names[k], h.measure);
            add(h.input, why, "; ");
        }
    }
    for (int p = 0; p < 2; ++p) {
        std::vector<std::uint32_t> named; // the rows that already name this polynomial
        for (int c = 0; c < Coefficients; ++c) {
            for (const Hard& h : hard.byCoefficient[p][c]) {
                const bool first = std::find(named.begin(), named.end(), h.input) == named.end();
                char why[16];
                if (first) {
                    std::snprintf(why, sizeof why, "%s c%d", names[p], c);
                } else {
                    std::snprintf(why, sizeof why, "c%d", c);
                }
                add(h.input, why, first ? "; " : " ");
                if (first) {
                    named.push_back(h.input);
                }
            }
        }
    }
    for (const auto& row : rows) {
        long double rs;
        long double rc;
        sincosl(static_cast<long double>(FromBits(row.first)), &rs, &rc);
        std::printf("    {0x%08x, 0x%08x, 0x%08x}, // %s\n", row.first,
                    ToBits(static_cast<float>(rs)), ToBits(static_cast<float>(rc)),
                    row.second.c_str());
    }
}

// The check of one kernel: every float, on threads threads. Prints the hard cases as rows of the
// tests' table where printHardCases is set (they come from the reference alone, the same for
// every kernel). Returns whether every result was the correctly rounded float.
bool CheckKernel(const char* kernelName, int threads, bool printHardCases) {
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
            if (t.worst[k].ulps > all.worst[k].ulps) {
                all.worst[k] = t.worst[k];
            }
            for (const Hard& h : t.hard.nearest[k]) {
                KeepHard(&all.hard.nearest[k], Nearest, h);
            }
            for (int c = 0; c < Coefficients; ++c) {
                for (const Hard& h : t.hard.byCoefficient[k][c]) {
                    KeepHard(&all.hard.byCoefficient[k][c], PerCoefficient, h);
                }
            }
        }
        all.nonFiniteWrong += t.nonFiniteWrong;
        all.checked += t.checked;
    }

    const char* names[2] = {"sin", "cos"};
    std::printf("%s kernel: %llu finite angles\n", kernelName,
                static_cast<unsigned long long>(all.checked));
    for (int k = 0; k < 2; ++k) {
        const Worst& w = all.worst[k];
        std::printf("%s kernel, %s: largest error %.6f ulp at angle %a (bits 0x%08x): got %a, "
                    "reference %.21Lg\n",
                    kernelName, names[k], w.ulps, static_cast<double>(FromBits(w.input)), w.input,
                    static_cast<double>(w.result), w.reference);
    }
    if (printHardCases) {
        PrintHardCases(all.hard);
    }
    for (int k = 0; k < 2; ++k) {
        std::printf("%s kernel, %s: %llu results not correctly rounded\n", kernelName, names[k],
                    static_cast<unsigned long long>(all.notCorrectlyRounded[k]));
    }
    std::printf("%s kernel: infinite or NaN angles not giving NaN: %llu\n", kernelName,
                static_cast<unsigned long long>(all.nonFiniteWrong));
    return all.notCorrectlyRounded[0] == 0 && all.notCorrectlyRounded[1] == 0 &&
           all.nonFiniteWrong == 0;
}

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [threads, 1 to 256 [sse2|fma|all]]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int threads = 6;
    if (argc > 1) {
        threads = std::atoi(argv[1]);
        if (threads < 1 || threads > 256) {
            return Usage(argv[0]);
        }
    }
    const std::string which = argc > 2 ? argv[2] : "all";
    if (argc > 3 || (which != "sse2" && which != "fma" && which != "all")) {
        return Usage(argv[0]);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    struct Choice {
        const char* name;
        Kernel kernel;
    };
    const Choice choices[] = {{"sse2", Kernel::Sse2}, {"fma", Kernel::Fma}};
    bool ok = true;
    bool first = true;
    for (const Choice& choice : choices) {
        if (which != "all" && which != choice.name) {
            continue;
        }
        if (!quorvel::math::detail::SelectKernel(choice.kernel)) {
            std::printf("%s kernel: not available on this processor, not checked\n", choice.name);
            ok = ok && which == "all"; // asked for by name, it fails the check
            continue;
        }
        ok = CheckKernel(choice.name, threads, first) && ok;
        first = false;
    }
    std::printf("%s\n", ok ? "PASS: every result is the correctly rounded float" : "FAIL");
    return ok ? 0 : 1;
}
