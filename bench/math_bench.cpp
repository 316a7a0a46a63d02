// Benchmarks of every math operation. Where GLM computes the same thing, its version runs in the
// same process on the same inputs, and a table of ours / GLM closes the output (below 1.0: ours
// is faster). A second table compares MatrixRotationX with the same builder on the C library's
// sincosf over angles of four ranges of magnitude. The tables use the median of the repetitions
// (the single run with --benchmark_repetitions=1); the console output lists the fastest
// repetition as well.
#include "glm_ops.h"
#include "matrix.h"
#include "vector.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Inputs shared by both sides: two general matrices and a general view.
const Matrix4 FactorA = {{0.36f, 0.48f, -0.8f, 0.0f, -0.8f, 0.6f, 0.0f, 0.0f, 0.48f, 0.64f, 0.6f,
                          0.0f, 1.5f, -2.0f, 3.0f, 1.0f}};
const Matrix4 FactorB = {{1.1f, 0.2f, -0.3f, 0.4f, 0.5f, 0.9f, 0.7f, -0.8f, -0.9f, 1.0f, 1.2f, 0.1f,
                          0.3f, -0.6f, 0.8f, 1.0f}};
const Vector3 Eye = {3.0f, -2.0f, 7.0f};
const Vector3 Target = {-1.0f, 4.0f, 2.0f};
const Vector3 Up = {0.2f, 1.0f, 0.1f};
const float Angle = 0.7f;

// The same sixteen floats in the same memory order (GLM reads them as columns).
glm::mat4 ToGlm(const Matrix4& m) {
    return glm::make_mat4(m.m);
}

glm::vec3 ToGlm(const Vector3& v) {
    return glm::vec3(v.x, v.y, v.z);
}

// Every iteration makes the inputs opaque, calls the operation, and forces its output to memory,
// so that neither side is hoisted out of the loop or thrown away.
template <typename Op>
void Loop(benchmark::State& state, Op op) {
    for (auto _ : state) {
        op();
        benchmark::ClobberMemory();
    }
}

void OursTranslation(benchmark::State& state) {
    Matrix4 out;
    float x = 1.0f, y = -2.0f, z = 3.0f;
    Loop(state, [&] {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(z);
        MatrixTranslation(&out, x, y, z);
        benchmark::DoNotOptimize(&out);
    });
}

void GlmTranslation(benchmark::State& state) {
    glm::mat4 out;
    float x = 1.0f, y = -2.0f, z = 3.0f;
    Loop(state, [&] {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(z);
        glmops::Translation(&out, x, y, z);
        benchmark::DoNotOptimize(&out);
    });
}

template <Matrix4* (*Build)(Matrix4*, float)>
void OursRotation(benchmark::State& state) {
    Matrix4 out;
    float angle = Angle;
    Loop(state, [&] {
        benchmark::DoNotOptimize(angle);
        Build(&out, angle);
        benchmark::DoNotOptimize(&out);
    });
}

template <void (*Build)(glm::mat4*, float)>
void GlmRotation(benchmark::State& state) {
    glm::mat4 out;
    float angle = Angle;
    Loop(state, [&] {
        benchmark::DoNotOptimize(angle);
        Build(&out, angle);
        benchmark::DoNotOptimize(&out);
    });
}

void OursMultiply(benchmark::State& state) {
    Matrix4 a = FactorA;
    Matrix4 b = FactorB;
    Matrix4 out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        MatrixMultiply(&out, &a, &b);
        benchmark::DoNotOptimize(&out);
    });
}

void GlmMultiply(benchmark::State& state) {
    glm::mat4 a = ToGlm(FactorA);
    glm::mat4 b = ToGlm(FactorB);
    glm::mat4 out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        glmops::Multiply(&out, &a, &b);
        benchmark::DoNotOptimize(&out);
    });
}

template <Matrix4* (*Build)(Matrix4*, float, float, float, float)>
void OursPerspective(benchmark::State& state) {
    Matrix4 out;
    float fovY = 1.0472f, aspect = 0.75f, zn = 1.0f, zf = 100.0f;
    Loop(state, [&] {
        benchmark::DoNotOptimize(fovY);
        benchmark::DoNotOptimize(aspect);
        benchmark::DoNotOptimize(zn);
        benchmark::DoNotOptimize(zf);
        Build(&out, fovY, aspect, zn, zf);
        benchmark::DoNotOptimize(&out);
    });
}

template <Matrix4* (*Build)(Matrix4*, const Vector3*, const Vector3*, const Vector3*)>
void OursLookAt(benchmark::State& state) {
    Vector3 eye = Eye, at = Target, up = Up;
    Matrix4 out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&eye);
        benchmark::DoNotOptimize(&at);
        benchmark::DoNotOptimize(&up);
        Build(&out, &eye, &at, &up);
        benchmark::DoNotOptimize(&out);
    });
}

template <void (*Build)(glm::mat4*, const glm::vec3*, const glm::vec3*, const glm::vec3*)>
void GlmLookAt(benchmark::State& state) {
    glm::vec3 eye = ToGlm(Eye), at = ToGlm(Target), up = ToGlm(Up);
    glm::mat4 out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&eye);
        benchmark::DoNotOptimize(&at);
        benchmark::DoNotOptimize(&up);
        Build(&out, &eye, &at, &up);
        benchmark::DoNotOptimize(&out);
    });
}

template <Vector3* (*Op)(Vector3*, const Vector3*, const Vector3*)>
void OursVectorBinary(benchmark::State& state) {
    Vector3 a = Eye, b = Up, out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        Op(&out, &a, &b);
        benchmark::DoNotOptimize(&out);
    });
}

void GlmCross(benchmark::State& state) {
    glm::vec3 a = ToGlm(Eye), b = ToGlm(Up), out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        glmops::Cross(&out, &a, &b);
        benchmark::DoNotOptimize(&out);
    });
}

void OursDot(benchmark::State& state) {
    Vector3 a = Eye, b = Up;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        benchmark::DoNotOptimize(Vec3Dot(&a, &b));
    });
}

void GlmDot(benchmark::State& state) {
    glm::vec3 a = ToGlm(Eye), b = ToGlm(Up);
    Loop(state, [&] {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        benchmark::DoNotOptimize(glmops::Dot(&a, &b));
    });
}

void OursNormalize(benchmark::State& state) {
    Vector3 v = Eye, out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&v);
        Vec3Normalize(&out, &v);
        benchmark::DoNotOptimize(&out);
    });
}

void GlmNormalize(benchmark::State& state) {
    glm::vec3 v = ToGlm(Eye), out;
    Loop(state, [&] {
        benchmark::DoNotOptimize(&v);
        glmops::Normalize(&out, &v);
        benchmark::DoNotOptimize(&out);
    });
}

// Angles for the comparison with the C library, 65536 of each range, half of them negative: below
// 1 uniform in value; in the other ranges every float equally likely (uniform in the exponent), up
// to the largest float in the last. Each call takes the next angle of its range, so that a
// builder's branches see the mix of a range, not one angle over and over; and the run is long
// enough that the processor cannot learn it: replayed every few thousand calls, a sequence of
// angles lets the branch predictor learn which way the quadrant branches go, and a builder with
// such branches then measures faster than it runs on fresh angles.
struct AngleRange {
    const char* name;
    float low;
    float high;
};

const AngleRange AngleRanges[] = {
    {"below_1", 0.0f, 1.0f},
    {"to_2^10", 1.0f, 0x1p10f},
    {"to_2^27", 0x1p10f, 0x1p27f},
    {"from_2^27", 0x1p27f, 0x1.fffffep127f},
};

constexpr std::size_t AnglesPerRange = 65536; // a power of two

std::vector<float> AnglesIn(const AngleRange& range) {
    std::mt19937 random(12345);
    std::vector<float> angles(AnglesPerRange);
    for (float& angle : angles) {
        float magnitude;
        if (range.low == 0.0f) {
            magnitude = std::uniform_real_distribution<float>(range.low, range.high)(random);
        } else {
            std::uniform_int_distribution<std::uint32_t> bits(
                std::bit_cast<std::uint32_t>(range.low), std::bit_cast<std::uint32_t>(range.high));
            magnitude = std::bit_cast<float>(bits(random));
        }
        angle = (random() & 1u) ? -magnitude : magnitude;
    }
    return angles;
}

template <Matrix4* (*Build)(Matrix4*, float)>
void RotationOverAngles(benchmark::State& state, const std::vector<float>* angles) {
    Matrix4 out;
    std::size_t next = 0;
    Loop(state, [&] {
        float angle = (*angles)[next];
        next = (next + 1) & (AnglesPerRange - 1);
        benchmark::DoNotOptimize(angle);
        Build(&out, angle);
        benchmark::DoNotOptimize(&out);
    });
}

using Benchmark = void (*)(benchmark::State&);

struct Operation {
    const char* name;
    Benchmark ours;
    Benchmark glm; // null where GLM has no equivalent of the same computation
};

const Operation Operations[] = {
    {"MatrixTranslation", OursTranslation, GlmTranslation},
    {"MatrixRotationX", OursRotation<MatrixRotationX>, GlmRotation<glmops::RotationX>},
    {"MatrixRotationY", OursRotation<MatrixRotationY>, GlmRotation<glmops::RotationY>},
    {"MatrixRotationZ", OursRotation<MatrixRotationZ>, GlmRotation<glmops::RotationZ>},
    {"MatrixMultiply", OursMultiply, GlmMultiply},
    {"MatrixPerspectiveFovLH", OursPerspective<MatrixPerspectiveFovLH>, nullptr},
    {"MatrixPerspectiveFovRH", OursPerspective<MatrixPerspectiveFovRH>, nullptr},
    {"MatrixLookAtLH", OursLookAt<MatrixLookAtLH>, GlmLookAt<glmops::LookAtLH>},
    {"MatrixLookAtRH", OursLookAt<MatrixLookAtRH>, GlmLookAt<glmops::LookAtRH>},
    {"Vec3Add", OursVectorBinary<Vec3Add>, nullptr},
    {"Vec3Subtract", OursVectorBinary<Vec3Subtract>, nullptr},
    {"Vec3Cross", OursVectorBinary<Vec3Cross>, GlmCross},
    {"Vec3Dot", OursDot, GlmDot},
    {"Vec3Normalize", OursNormalize, GlmNormalize},
};

// The console output as usual, plus the time per iteration of every run, kept by benchmark
// name. The median of the repetitions, when there are repetitions, replaces the single runs: a
// burst of load from elsewhere on the machine slows a few repetitions, not the middle one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration && !fromMedian_.count(name)) {
                times_[name] = run.GetAdjustedRealTime();
            } else if (median) {
                fromMedian_[name] = true;
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\n%-24s %12s %12s %10s\n", "operation (ns)", "Quorvel", "GLM", "ours/GLM");
        for (const Operation& op : Operations) {
            const auto ours = times_.find(std::string(op.name) + "/Quorvel");
            const auto glm = times_.find(std::string(op.name) + "/GLM");
            if (ours == times_.end() || glm == times_.end()) {
                continue;
            }
            std::printf("%-24s %12.2f %12.2f %10.2f\n", op.name, ours->second, glm->second,
                        ours->second / glm->second);
        }

        // The four ranges side by side.
        std::printf("\nMatrixRotationX (ns) %13s %13s %13s %13s\n", "below 1", "1 to 2^10",
                    "2^10 to 2^27", "2^27 and more");
        const char* rows[] = {"Quorvel", "sincosf"};
        for (const char* row : rows) {
            std::printf("%-20s", row);
            for (const AngleRange& range : AngleRanges) {
                const auto t = times_.find(RangeName(range, row));
                std::printf(" %13.2f", t == times_.end() ? 0.0 : t->second);
            }
            std::printf("\n");
        }
        std::printf("%-20s", "ours/sincosf");
        for (const AngleRange& range : AngleRanges) {
            const auto ours = times_.find(RangeName(range, "Quorvel"));
            const auto libc = times_.find(RangeName(range, "sincosf"));
            if (ours == times_.end() || libc == times_.end()) {
                std::printf(" %13s", "-");
            } else {
                std::printf(" %13.2f", ours->second / libc->second);
            }
        }
        std::printf("\n");
    }

    static std::string RangeName(const AngleRange& range, const char* side) {
        return std::string("MatrixRotationX_") + range.name + "/" + side;
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, bool> fromMedian_;
};

double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char** argv) {
    for (const Operation& op : Operations) {
        benchmark::RegisterBenchmark((std::string(op.name) + "/Quorvel").c_str(), op.ours)
            ->Unit(benchmark::kNanosecond)
            ->ComputeStatistics("min", Fastest);
        if (op.glm != nullptr) {
            benchmark::RegisterBenchmark((std::string(op.name) + "/GLM").c_str(), op.glm)
                ->Unit(benchmark::kNanosecond)
                ->ComputeStatistics("min", Fastest);
        }
    }
    static std::vector<float> angles[std::size(AngleRanges)];
    for (std::size_t i = 0; i < std::size(AngleRanges); ++i) {
        const AngleRange& range = AngleRanges[i];
        angles[i] = AnglesIn(range);
        benchmark::RegisterBenchmark(RatioReporter::RangeName(range, "Quorvel").c_str(),
                                     RotationOverAngles<MatrixRotationX>, &angles[i])
            ->Unit(benchmark::kNanosecond)
            ->ComputeStatistics("min", Fastest);
        benchmark::RegisterBenchmark(RatioReporter::RangeName(range, "sincosf").c_str(),
                                     RotationOverAngles<libcops::RotationX>, &angles[i])
            ->Unit(benchmark::kNanosecond)
            ->ComputeStatistics("min", Fastest);
    }
    // By default every benchmark runs in several short repetitions, shuffled among the others,
    // and the table compares the median repetition of each: on a shared machine that keeps a
    // burst of load from landing on one side of a pair only. Flags given on the command line
    // override these.
    std::vector<char*> args = {argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=7", "--benchmark_min_time=0.1",
                              "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true"};
    for (std::string& d : defaults) {
        args.push_back(d.data());
    }
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
