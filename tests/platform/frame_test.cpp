// The stand-in's frame reuse with no display: frames played through the frame module as the
// device plays them (each ends, the back buffer's held frame follows, the next begins with it),
// with an executor that writes down what it is given to carry out and when.
#include <gtest/gtest.h>

#include "direct3d_fixture.h"
#include "frame.h"
#include "param_case.h"

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::ClearOperation;
using platform::DrawOperation;
using platform::Frame;
using platform::FrameEnd;
using platform::FrameRecord;
using platform::HeldFrame;

using testsupport::Identity;

struct Vertex {
    float x, y, z;
    DWORD colour;
};
// Two triangles that differ in one vertex's colour, named by their first vertex's x.
constexpr Vertex TriangleD[3] = {
    {0.0f, 0.7f, 0, 0xFFFF0000}, {-0.7f, -0.7f, 0, 0xFF00FF00}, {0.7f, -0.7f, 0, 0xFF0000FF}};
constexpr Vertex TriangleE[3] = {
    {1.0f, 0.7f, 0, 0xFFFF0000}, {-0.7f, -0.7f, 0, 0xFF00FF00}, {0.7f, -0.7f, 0, 0xFF0000FF}};

DrawOperation TriangleDraw(DWORD depthTest) {
    return {depthTest,
            0,
            D3DCULL_NONE,
            D3DFVF_XYZ | D3DFVF_DIFFUSE,
            Identity,
            Identity,
            Identity,
            D3DPT_TRIANGLELIST,
            1,
            sizeof(Vertex),
            sizeof TriangleD};
}

// Writes each operation it carries out by the name the frames below give it.
class Recorder final : public platform::FrameExecutor {
public:
    void Clear(const ClearOperation& clear) override {
        const bool colour = (clear.flags & D3DCLEAR_TARGET) != 0;
        const bool depth = (clear.flags & D3DCLEAR_ZBUFFER) != 0;
        Write(colour && depth ? "cz" : colour ? "c" : "z");
        ++operations;
    }
    void Draw(const DrawOperation& draw, const unsigned char* vertices) override {
        Vertex first{};
        std::memcpy(&first, vertices, sizeof first);
        const char* name = first.x == TriangleE[0].x      ? "e"
                           : draw.depthTest == D3DZB_TRUE ? "D"
                                                          : "d";
        Write(name);
        ++operations;
        vertexStorage.push_back(vertices);
    }
    void Write(const std::string& token) { log += log.empty() ? token : " " + token; }

    std::string log; // of the frame being played
    // Of every frame: the operations carried out, and where each draw's vertices lay.
    int operations = 0;
    std::vector<const unsigned char*> vertexStorage;
};

// A device's frames: the frame being recorded, and what the back buffer holds.
class Frames {
public:
    explicit Frames(bool depthBuffer) : frame_(recorder_, depthBuffer) {}

    // Plays one frame given as tokens: c, z and cz clear the colour, the depth buffer or both;
    // d draws TriangleD with no depth test, D with it, e draws TriangleE; L locks the back
    // buffer. Returns what happened: each operation carried out where it ran, "." after each
    // append, "|" at a lock, then kept, drawn (not standing alone) or alone (drawn, standing
    // alone).
    std::string Play(const std::string& tokens) {
        recorder_.log.clear();
        std::istringstream in(tokens);
        for (std::string token; in >> token;) {
            if (token == "L") {
                frame_.RunWaiting();
                recorder_.Write("|");
                continue;
            }
            if (token == "c" || token == "z" || token == "cz") {
                const DWORD flags =
                    (token != "z" ? D3DCLEAR_TARGET : 0) | (token != "c" ? D3DCLEAR_ZBUFFER : 0);
                frame_.Append(ClearOperation{flags, 0, 1.0f});
            } else {
                frame_.Append(TriangleDraw(token == "D" ? D3DZB_TRUE : D3DZB_FALSE),
                              token == "e" ? TriangleE : TriangleD);
            }
            recorder_.Write(".");
        }
        const FrameEnd end = End();
        recorder_.Write(!end.drawn ? "kept" : end.standsAlone ? "alone" : "drawn");
        return recorder_.log;
    }

    // Ends the frame as the device's Present does, and begins the next.
    FrameEnd End() {
        const FrameEnd end = frame_.Finish();
        held_.After(frame_.Record(), end);
        frame_.Begin(held_.Record());
        return end;
    }

    Frame& Current() { return frame_; }
    const Recorder& Executor() const { return recorder_; }

private:
    Recorder recorder_;
    HeldFrame held_;
    Frame frame_;
};

struct Played {
    const char* frame;
    const char* happens;
};

struct ReuseCase {
    const char* name;
    bool depthBuffer;
    std::vector<Played> frames;
};

using testsupport::PrintTo;

const ReuseCase ReuseCases[] = {
    {"TheSameFrameIsKept",
     true,
     {{"c d", "c . d . alone"}, {"c d", ". . kept"}, {"c d", ". . kept"}}},
    // The clear waits until the draw differs, then both run; the new frame is held from then on.
    {"ADifferentDrawRunsWhatWaited",
     true,
     {{"c d", "c . d . alone"}, {"c e", ". c e . alone"}, {"c e", ". . kept"}}},
    {"ADifferentFirstOperationRunsAtOnce",
     true,
     {{"c d", "c . d . alone"}, {"cz d", "cz . d . alone"}, {"cz d", ". . kept"}}},
    // What the held frame drew after the prefix is in the back buffer: the prefix is drawn.
    {"AStrictPrefixIsDrawn", true, {{"c d e", "c . d . e . alone"}, {"c d", ". . c d alone"}}},
    {"AFrameLongerThanTheHeldOneIsDrawn",
     true,
     {{"c d", "c . d . alone"}, {"c d e", ". . c d e . alone"}, {"c d e", ". . . kept"}}},
    // Frames that draw over what earlier frames left are drawn every time.
    {"AFrameThatDoesNotStartWithAColourClearReadsEarlierFrames",
     true,
     {{"d", "d . drawn"}, {"d", "d . drawn"}, {"z d", "z . d . drawn"}, {"z d", "z . d . drawn"}}},
    {"DepthClearedAfterADepthTestedDrawReadsEarlierFrames",
     true,
     {{"c D z", "c . D . z . drawn"}, {"c D z", "c . D . z . drawn"}}},
    {"DepthClearedBeforeADepthTestedDrawStandsAlone",
     true,
     {{"c z D", "c . z . D . alone"}, {"c z D", ". . . kept"}}},
    {"WithoutADepthBufferNoDrawTestsDepth", false, {{"c D", "c . D . alone"}, {"c D", ". . kept"}}},
    // Once a frame that reads earlier ones is drawn, what the back buffer holds is not known.
    {"AFrameThatReadsEarlierFramesForgetsTheHeldOne",
     true,
     {{"c d", "c . d . alone"}, {"d", "d . drawn"}, {"c d", "c . d . alone"}}},
    {"AnEmptyFrameKeepsWhatIsHeld",
     true,
     {{"", "kept"}, {"c d", "c . d . alone"}, {"", "kept"}, {"c d", ". . kept"}}},
    // A lock needs the back buffer to hold the frame so far: what waited runs, and the rest
    // at once.
    {"ALockInTheMiddleRunsWhatWaited",
     true,
     {{"c d", "c . d . alone"}, {"c L d", ". c | d . alone"}, {"c d", ". . kept"}}},
    {"ALockBeforeAnyOperationRunsNothing",
     true,
     {{"c d", "c . d . alone"}, {"L c d", "| . . kept"}}},
    {"ALockWithNothingHeld", true, {{"c L d", "c . | d . alone"}}},
};

class Reuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(Reuse, EachFrameRunsWhatItMustAndNoMore) {
    Frames frames(GetParam().depthBuffer);
    for (std::size_t i = 0; i < GetParam().frames.size(); ++i) {
        const Played& played = GetParam().frames[i];
        EXPECT_EQ(frames.Play(played.frame), played.happens)
            << "frame " << i + 1 << ": \"" << played.frame << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, Reuse, ::testing::ValuesIn(ReuseCases), testsupport::CaseName{});

// Every byte a frame gives counts: the same frame with any one byte of a clear's fields, a
// draw's fields or the vertices changed is drawn in full.
TEST(Reuse, AFrameThatDiffersInAnyOneByteIsDrawn) {
    struct Inputs {
        ClearOperation clear{D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00203040, 1.0f};
        DrawOperation draw = TriangleDraw(D3DZB_TRUE);
        Vertex vertices[12]{}; // room for a longer vertexBytes
    };
    Inputs base;
    std::memcpy(base.vertices, TriangleD, sizeof TriangleD);
    // The bytes to change, by where they lie in Inputs; of vertexBytes, only the low byte (to
    // stay within the vertices).
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < sizeof(ClearOperation); ++at) {
        positions.push_back(offsetof(Inputs, clear) + at);
    }
    for (std::size_t at = 0; at <= offsetof(DrawOperation, vertexBytes); ++at) {
        positions.push_back(offsetof(Inputs, draw) + at);
    }
    for (std::size_t at = 0; at < sizeof TriangleD; ++at) {
        positions.push_back(offsetof(Inputs, vertices) + at);
    }
    for (std::size_t position : positions) {
        Inputs changed = base;
        reinterpret_cast<unsigned char*>(&changed)[position] ^= 0x01;
        Frames frames(true);
        for (const Inputs* inputs : {&base, &base, &changed}) {
            frames.Current().Append(inputs->clear);
            frames.Current().Append(inputs->draw, inputs->vertices);
            frames.End();
        }
        // The first frame's two operations and the third's; the second was kept.
        EXPECT_EQ(frames.Executor().operations, 4) << "byte " << position;
    }
}

// Draws read their vertices from the frame's record, whose storage stays where it is while
// frames come and go (moving it makes the driver's vertex arrays move with it).
TEST(Reuse, DrawsReadTheirVerticesFromStorageThatStaysPut) {
    Frames frames(true);
    for (const char* frame : {"c d", "c e", "c d", "c e"}) {
        frames.Play(frame);
    }
    const std::vector<const unsigned char*>& storage = frames.Executor().vertexStorage;
    ASSERT_EQ(storage.size(), 4u);
    for (std::size_t i = 1; i < storage.size(); ++i) {
        EXPECT_EQ(storage[i], storage[0]) << "frame " << i + 1;
    }
}

} // namespace
