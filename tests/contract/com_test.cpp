// COM's start and end on the calling thread: CoInitialize counts its calls, and only the first
// of a balanced run returns S_OK.
#include "contract.h"

#include "param_case.h"

namespace contract {
namespace {

// Each case is a script of COM start and end calls, played in order on one thread, with every
// start's result checked against the script.
struct ComStep {
    bool initialize;       // CoInitialize(NULL); otherwise CoUninitialize()
    HRESULT result = S_OK; // CoInitialize's
};

struct ComCase {
    const char* name;
    std::vector<ComStep> steps;
};

using testsupport::PrintTo;

class ComBalance : public ::testing::TestWithParam<ComCase> {};

TEST_P(ComBalance, OnlyTheFirstOfABalancedRunReturnsOk) {
    int step = 0;
    for (const ComStep& s : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++step);
        if (s.initialize) {
            // A mismatch does not stop the script, so its closing CoUninitialize calls still bring
            // the thread's count back to zero for the next case.
            EXPECT_EQ(CoInitialize(NULL), s.result);
        } else {
            CoUninitialize();
        }
    }
}

constexpr bool Init = true;
constexpr bool Uninit = false;

// Nested takes the count through 1, 2, 1, 2, 1, 0, 1, 0, so S_OK is expected only on a rise from
// 0. The other case ends COM at 0 first and still expects S_OK from the start that follows.
INSTANTIATE_TEST_SUITE_P(Runs, ComBalance,
                         ::testing::Values(ComCase{"Nested",
                                                   {{Init, S_OK},
                                                    {Init, S_FALSE},
                                                    {Uninit},
                                                    {Init, S_FALSE},
                                                    {Uninit},
                                                    {Uninit},
                                                    {Init, S_OK},
                                                    {Uninit}}},
                                           ComCase{"ExtraUninitializeIsHarmless",
                                                   {{Uninit}, {Init, S_OK}, {Uninit}}}),
                         testsupport::CaseName{});

} // namespace
} // namespace contract
