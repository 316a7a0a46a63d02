// Benchmarks of every public math operation against GLM's, and of the sine and cosine against
// the C library's sincosf, with each figure's target beside it.
//
// Against GLM: each operation is called out of line (GLM's behind the same kind of call, in
// glm_ops.cpp, built with the same flags) over 256 varied inputs, each result stored to a slot of
// its own, so that neither side gains from replaying one input or from writing one place. The
// figure is the time per call; the target is ours <= GLM's for every operation, on the kernel the
// library picks here (the operations that run on a kernel also on the SSE2 one).
//
// Against sincosf: MatrixRotationX, and the same builder with the same matrix fill on sincosf,
// over 65536 shuffled angles in each of four ranges of magnitude (half of them negative; below 1
// uniform, above it every float equally likely): a long run, so that the processor cannot learn
// which way the branches of either go. Each kernel is measured; the targets are for the kernel
// with fused multiply-adds.
//
// The sides of each comparison are timed in turn within every iteration of one benchmark, each
// side first in its turn, so that a burst of load from elsewhere on the machine falls on all of
// them alike; a ratio is that of the sides' total times in one repetition, and the tables give
// the median of the repetitions (7 by default, shuffled among the other benchmarks). Meaningful
// in an optimised build only (the release preset: -O3 -DNDEBUG); the tables say so where the
// build is not one.
#include "glm_ops.h"
#include "matrix.h"
#include "vector.h"

#include "detail/kernel.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/type_ptr.hpp>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvel::math;
using detail::Kernel;

// The inputs of every operation, 256 of each, and the output slots, 256 of each kind.
constexpr int Calls = 256;

struct Inputs {
    float angle[Calls];
    float x[Calls];
    float y[Calls];
    float z[Calls];
    float fovY[Calls];
    float aspect[Calls];
    float zn[Calls];
    float zf[Calls];
    Matrix4 a[Calls];
    Matrix4 b[Calls];
    Vector3 u[Calls];
    Vector3 v[Calls];
    Vector3 w[Calls];
    glm::mat4 glmA[Calls];
    glm::mat4 glmB[Calls];
    glm::vec3 glmU[Calls];
    glm::vec3 glmV[Calls];
    glm::vec3 glmW[Calls];
};

struct Outputs {
    Matrix4 matrix[Calls];
    Vector3 vector[Calls];
    float scalar[Calls];
    glm::mat4 glmMatrix[Calls];
    glm::vec3 glmVector[Calls];
};

Inputs In;
Outputs Out;

glm::vec3 ToGlm(const Vector3& v) {
    return glm::vec3(v.x, v.y, v.z);
}

// The same sixteen floats in the same memory order (GLM reads them as columns).
glm::mat4 ToGlm(const Matrix4& m) {
    return glm::make_mat4(m.m);
}

void MakeInputs() {
    std::mt19937 random(12345);
    auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    auto vector = [&uniform] {
        return Vector3{uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)};
    };
    for (int i = 0; i < Calls; ++i) {
        In.angle[i] = uniform(-3.14159265f, 3.14159265f);
        In.x[i] = uniform(-10, 10);
        In.y[i] = uniform(-10, 10);
        In.z[i] = uniform(-10, 10);
        In.fovY[i] = uniform(0.5f, 2.0f);
        In.aspect[i] = uniform(0.5f, 2.0f);
        In.zn[i] = uniform(0.1f, 1.0f);
        In.zf[i] = uniform(10.0f, 1000.0f);
        for (int k = 0; k < 16; ++k) {
            In.a[i].m[k] = uniform(-2, 2);
            In.b[i].m[k] = uniform(-2, 2);
        }
        In.u[i] = vector();
        In.v[i] = vector();
        // An up direction not parallel to a viewing direction.
        In.w[i] = Vector3{uniform(-0.2f, 0.2f), 1.0f, uniform(-0.2f, 0.2f)};
        In.glmA[i] = ToGlm(In.a[i]);
        In.glmB[i] = ToGlm(In.b[i]);
        In.glmU[i] = ToGlm(In.u[i]);
        In.glmV[i] = ToGlm(In.v[i]);
        In.glmW[i] = ToGlm(In.w[i]);
    }
}

using Clock = std::chrono::steady_clock;

// The seconds that batches passes over the 256 inputs take; the compiler cannot drop or merge
// the calls (they are out of line) and the outputs count as read after each pass. Each side has
// a loop of its own, with a direct call: its code is the same but for the call's target, and
// starts on a boundary of 64 bytes, so that no side's loop sits worse for the processor's
// instruction fetch than another's.
template <typename Call>
[[gnu::noinline, gnu::aligned(64)]] double Timed(Call call, int batches) {
    const Clock::time_point start = Clock::now();
    for (int b = 0; b < batches; ++b) {
        for (int i = 0; i < Calls; ++i) {
            call(i);
        }
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Passes timed together: 4096 calls, far longer than reading the clock.
constexpr int Batches = 16;

struct Operation {
    const char* name;
    bool onKernel; // runs on the kernel that the library picks: measured on the SSE2 one too
};

const Operation Operations[] = {
    {"MatrixTranslation", false},
    {"MatrixRotationX", true},
    {"MatrixRotationY", true},
    {"MatrixRotationZ", true},
    {"MatrixMultiply", true},
    {"MatrixPerspectiveFovLH", true},
    {"MatrixPerspectiveFovRH", true},
    {"MatrixLookAtLH", false},
    {"MatrixLookAtRH", false},
    {"Vec3Add", false},
    {"Vec3Subtract", false},
    {"Vec3Cross", false},
    {"Vec3Dot", false},
    {"Vec3Normalize", false},
};

// One benchmark an operation: ours on the library's own choice of kernel, GLM's, and ours on the
// SSE2 kernel where the operation runs on one, timed in turn. Its counters are the time per call
// of each side in nanoseconds and the ratios to GLM.
template <typename Ours, typename Glm>
void Register(const char* name, bool onKernel, Ours ours, Glm glm) {
    benchmark::RegisterBenchmark(name, [onKernel, ours, glm](benchmark::State& state) {
        const int sides = onKernel ? 3 : 2;
        double seconds[3] = {0.0, 0.0, 0.0}; // ours, GLM, ours on the SSE2 kernel
        int turn = 0;
        for (auto _ : state) {
            for (int k = 0; k < sides; ++k) {
                const int side = (turn + k) % sides;
                if (side == 0) {
                    detail::SelectKernel(detail::DefaultKernel());
                    seconds[0] += Timed(ours, Batches);
                } else if (side == 1) {
                    seconds[1] += Timed(glm, Batches);
                } else {
                    detail::SelectKernel(Kernel::Sse2);
                    seconds[2] += Timed(ours, Batches);
                }
            }
            ++turn;
        }
        detail::SelectKernel(detail::DefaultKernel());
        const double calls = static_cast<double>(state.iterations()) * Batches * Calls;
        state.counters["Quorvel"] = seconds[0] / calls * 1e9;
        state.counters["GLM"] = seconds[1] / calls * 1e9;
        state.counters["ours/GLM"] = seconds[0] / seconds[1];
        if (onKernel) {
            state.counters["SSE2"] = seconds[2] / calls * 1e9;
            state.counters["SSE2/GLM"] = seconds[2] / seconds[1];
        }
    })->Unit(benchmark::kMicrosecond);
}

void RegisterOperations() {
    Register(
        "MatrixTranslation", false,
        [](int i) { MatrixTranslation(&Out.matrix[i], In.x[i], In.y[i], In.z[i]); },
        [](int i) { glmops::Translation(&Out.glmMatrix[i], In.x[i], In.y[i], In.z[i]); });
    Register(
        "MatrixRotationX", true, [](int i) { MatrixRotationX(&Out.matrix[i], In.angle[i]); },
        [](int i) { glmops::RotationX(&Out.glmMatrix[i], In.angle[i]); });
    Register(
        "MatrixRotationY", true, [](int i) { MatrixRotationY(&Out.matrix[i], In.angle[i]); },
        [](int i) { glmops::RotationY(&Out.glmMatrix[i], In.angle[i]); });
    Register(
        "MatrixRotationZ", true, [](int i) { MatrixRotationZ(&Out.matrix[i], In.angle[i]); },
        [](int i) { glmops::RotationZ(&Out.glmMatrix[i], In.angle[i]); });
    Register(
        "MatrixMultiply", true, [](int i) { MatrixMultiply(&Out.matrix[i], &In.a[i], &In.b[i]); },
        [](int i) { glmops::Multiply(&Out.glmMatrix[i], &In.glmA[i], &In.glmB[i]); });
    Register(
        "MatrixPerspectiveFovLH", true,
        [](int i) {
            MatrixPerspectiveFovLH(&Out.matrix[i], In.fovY[i], In.aspect[i], In.zn[i], In.zf[i]);
        },
        [](int i) {
            glmops::PerspectiveLH(&Out.glmMatrix[i], In.fovY[i], In.aspect[i], In.zn[i], In.zf[i]);
        });
    Register(
        "MatrixPerspectiveFovRH", true,
        [](int i) {
            MatrixPerspectiveFovRH(&Out.matrix[i], In.fovY[i], In.aspect[i], In.zn[i], In.zf[i]);
        },
        [](int i) {
            glmops::PerspectiveRH(&Out.glmMatrix[i], In.fovY[i], In.aspect[i], In.zn[i], In.zf[i]);
        });
    Register(
        "MatrixLookAtLH", false,
        [](int i) { MatrixLookAtLH(&Out.matrix[i], &In.u[i], &In.v[i], &In.w[i]); },
        [](int i) { glmops::LookAtLH(&Out.glmMatrix[i], &In.glmU[i], &In.glmV[i], &In.glmW[i]); });
    Register(
        "MatrixLookAtRH", false,
        [](int i) { MatrixLookAtRH(&Out.matrix[i], &In.u[i], &In.v[i], &In.w[i]); },
        [](int i) { glmops::LookAtRH(&Out.glmMatrix[i], &In.glmU[i], &In.glmV[i], &In.glmW[i]); });
    Register(
        "Vec3Add", false, [](int i) { Vec3Add(&Out.vector[i], &In.u[i], &In.v[i]); },
        [](int i) { glmops::Add(&Out.glmVector[i], &In.glmU[i], &In.glmV[i]); });
    Register(
        "Vec3Subtract", false, [](int i) { Vec3Subtract(&Out.vector[i], &In.u[i], &In.v[i]); },
        [](int i) { glmops::Subtract(&Out.glmVector[i], &In.glmU[i], &In.glmV[i]); });
    Register(
        "Vec3Cross", false, [](int i) { Vec3Cross(&Out.vector[i], &In.u[i], &In.v[i]); },
        [](int i) { glmops::Cross(&Out.glmVector[i], &In.glmU[i], &In.glmV[i]); });
    Register(
        "Vec3Dot", false, [](int i) { Out.scalar[i] = Vec3Dot(&In.u[i], &In.v[i]); },
        [](int i) { Out.scalar[i] = glmops::Dot(&In.glmU[i], &In.glmV[i]); });
    Register(
        "Vec3Normalize", false, [](int i) { Vec3Normalize(&Out.vector[i], &In.u[i]); },
        [](int i) { glmops::Normalize(&Out.glmVector[i], &In.glmU[i]); });
}

// The ranges of angles for the comparison with sincosf, each with its target for the kernel with
// fused multiply-adds: MatrixRotationX over the same builder on sincosf.
struct AngleRange {
    const char* name;
    const char* title;
    float low;
    float high;
    double target;
};

const AngleRange AngleRanges[] = {
    {"below_1", "below 1", 0.0f, 1.0f, 0.65},
    {"to_2^10", "1 to 2^10", 1.0f, 0x1p10f, 0.55},
    {"to_2^27", "2^10 to 2^27", 0x1p10f, 0x1p27f, 0.45},
    {"from_2^27", "2^27 and more", 0x1p27f, 0x1.fffffep127f, 0.75},
};

constexpr std::size_t AnglesPerRange = 65536;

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

std::vector<float> Angles[std::size(AngleRanges)];

// Every angle of the range once, the results stored to 256 slots in turn; in seconds.
template <Matrix4* (*Build)(Matrix4*, float)>
double OverAngles(const std::vector<float>& angles) {
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < angles.size(); ++i) {
        Build(&Out.matrix[i % Calls], angles[i]);
    }
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One benchmark a range: MatrixRotationX on the FMA kernel (where the processor has it) and on
// the SSE2 kernel, and the same builder on sincosf, timed in turn. Its counters are the time per
// call of each side in nanoseconds and the ratios to sincosf.
void RegisterRanges() {
    for (std::size_t r = 0; r < std::size(AngleRanges); ++r) {
        Angles[r] = AnglesIn(AngleRanges[r]);
        const std::vector<float>* angles = &Angles[r];
        const std::string name = std::string("MatrixRotationX_") + AngleRanges[r].name;
        benchmark::RegisterBenchmark(name.c_str(), [angles](benchmark::State& state) {
            const bool fma = detail::KernelAvailable(Kernel::Fma);
            double seconds[3] = {0.0, 0.0, 0.0}; // FMA kernel, SSE2 kernel, sincosf
            int turn = 0;
            for (auto _ : state) {
                for (int k = 0; k < 3; ++k) {
                    const int side = (turn + k) % 3;
                    if (side == 0 && fma) {
                        detail::SelectKernel(Kernel::Fma);
                        seconds[0] += OverAngles<MatrixRotationX>(*angles);
                    } else if (side == 1) {
                        detail::SelectKernel(Kernel::Sse2);
                        seconds[1] += OverAngles<MatrixRotationX>(*angles);
                    } else if (side == 2) {
                        seconds[2] += OverAngles<libcops::RotationX>(*angles);
                    }
                }
                ++turn;
            }
            detail::SelectKernel(detail::DefaultKernel());
            const double calls = static_cast<double>(state.iterations()) * AnglesPerRange;
            if (fma) {
                state.counters["FMA"] = seconds[0] / calls * 1e9;
                state.counters["FMA/libc"] = seconds[0] / seconds[2];
            }
            state.counters["SSE2"] = seconds[1] / calls * 1e9;
            state.counters["sincosf"] = seconds[2] / calls * 1e9;
            state.counters["SSE2/libc"] = seconds[1] / seconds[2];
        })->Unit(benchmark::kMillisecond);
    }
}

// The console output as usual, plus every benchmark's counters, kept by name: the median of the
// repetitions where there are repetitions (a burst of load from elsewhere on the machine slows a
// few repetitions, not the middle one), else the single run's.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration && !fromMedian_.count(name)) || median) {
                for (const auto& [counter, value] : run.counters) {
                    counters_[name][counter] = value.value;
                }
                if (median) {
                    fromMedian_[name] = true;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTables() const {
#if !defined(__OPTIMIZE__) || !defined(NDEBUG)
        std::printf("\nNOTE: not an optimised build (-O3 -DNDEBUG): these figures do not mean "
                    "much\n");
#endif
        std::printf("\nns a call, over %d varied inputs; target: ours / GLM <= 1.00 on the "
                    "kernel picked here (%s)\n",
                    Calls, detail::DefaultKernel() == Kernel::Fma ? "FMA" : "SSE2");
        std::printf("%-24s %9s %9s %9s %5s %9s %9s\n", "operation", "Quorvel", "GLM", "ours/GLM",
                    "met", "SSE2", "SSE2/GLM");
        bool allMet = true;
        for (const Operation& op : Operations) {
            const double* ours = Find(op.name, "Quorvel");
            const double* glm = Find(op.name, "GLM");
            const double* ratio = Find(op.name, "ours/GLM");
            if (ours == nullptr || glm == nullptr || ratio == nullptr) {
                continue;
            }
            // Met where the ratio as printed, to two places, is at most the target.
            const bool met = *ratio < 1.005;
            allMet = allMet && met;
            std::printf("%-24s %9.2f %9.2f %9.2f %5s", op.name, *ours, *glm, *ratio,
                        met ? "yes" : "NO");
            const double* sse2 = Find(op.name, "SSE2");
            const double* sse2Ratio = Find(op.name, "SSE2/GLM");
            if (sse2 != nullptr && sse2Ratio != nullptr) {
                std::printf(" %9.2f %9.2f\n", *sse2, *sse2Ratio);
            } else {
                std::printf(" %9s %9s\n", "-", "-");
            }
        }
        std::printf("every operation <= 1.00 of GLM's: %s\n", allMet ? "met" : "NOT met");

        std::printf("\nMatrixRotationX, ns a call, over %zu shuffled angles a range; target: the "
                    "FMA kernel / sincosf\n",
                    AnglesPerRange);
        std::printf("%-14s %9s %9s %9s %9s %7s %5s %9s\n", "angles", "FMA", "SSE2", "sincosf",
                    "FMA/libc", "target", "met", "SSE2/libc");
        for (const AngleRange& range : AngleRanges) {
            const std::string name = std::string("MatrixRotationX_") + range.name;
            const double* sse2 = Find(name, "SSE2");
            const double* libc = Find(name, "sincosf");
            const double* sse2Ratio = Find(name, "SSE2/libc");
            if (sse2 == nullptr || libc == nullptr || sse2Ratio == nullptr) {
                continue;
            }
            const double* fma = Find(name, "FMA");
            const double* ratio = Find(name, "FMA/libc");
            if (fma != nullptr && ratio != nullptr) {
                std::printf("%-14s %9.2f %9.2f %9.2f %9.2f %7.2f %5s %9.2f\n", range.title, *fma,
                            *sse2, *libc, *ratio, range.target,
                            *ratio < range.target + 0.005 ? "yes" : "NO", *sse2Ratio);
            } else {
                std::printf("%-14s %9s %9.2f %9.2f %9s %7.2f %5s %9.2f\n", range.title, "-", *sse2,
                            *libc, "-", range.target, "-", *sse2Ratio);
            }
        }
        if (!detail::KernelAvailable(Kernel::Fma)) {
            std::printf("(no fused multiply-adds on this processor: the FMA kernel is not "
                        "measured)\n");
        }
    }

private:
    const double* Find(const std::string& name, const std::string& counter) const {
        const auto it = counters_.find(name);
        if (it == counters_.end()) {
            return nullptr;
        }
        const auto value = it->second.find(counter);
        return value == it->second.end() ? nullptr : &value->second;
    }

    std::map<std::string, std::map<std::string, double>> counters_;
    std::map<std::string, bool> fromMedian_;
};

} // namespace

int main(int argc, char** argv) {
    MakeInputs();
    RegisterOperations();
    RegisterRanges();
    // By default every benchmark runs in several short repetitions, shuffled among the others,
    // and the tables compare the median repetition of each: on a shared machine that keeps a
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
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTables();
    benchmark::Shutdown();
    return 0;
}
