/*
 * Writes a frame's clears and draws into one run of bytes and compares it with the record of the
 * image already held, so that a repeated frame is not drawn again. Each operation is recorded
 * first and carried out from the record, either at once or after a wait. Begin resets the state,
 * each Append compares or runs, and Finish yields the FrameEnd from which HeldFrame::After decides
 * whether the record can be compared against later.
 */
#include "frame.h"

#include <cstring>

namespace platform {

// Four triangles read 12 vertices as a list but 6 as a strip or fan. On false, *vertices is left
// untouched.
bool VerticesOf(D3DPRIMITIVETYPE type, UINT count, std::size_t* vertices) {
    switch (type) {
    case D3DPT_TRIANGLELIST:
        *vertices = std::size_t{count} * 3;
        return true;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        *vertices = std::size_t{count} + 2;
        return true;
    default:
        return false;
    }
}

namespace {
std::size_t Padded(std::size_t bytes) {
    // Rounds up to a multiple of four: 5 gives 8, 8 stays 8.
    return (bytes + 3) & ~std::size_t{3};
}
} // namespace

unsigned char* FrameRecord::Grow(OperationTag tag, const void* fields, std::size_t size,
                                 std::size_t data) {
    const std::size_t start = bytes_.size();
    bytes_.resize(start + sizeof tag + size + Padded(data));
    // Taken only after the resize, which may move the storage; the returned pointer likewise holds
    // only until the next growth.
    unsigned char* at = bytes_.data() + start;
    std::memcpy(at, &tag, sizeof tag);
    std::memcpy(at + sizeof tag, fields, size);
    return at + sizeof tag + size;
}

std::size_t FrameRecord::Append(const ClearOperation& clear) {
    const std::size_t start = bytes_.size();
    Grow(OperationTag::Clear, &clear, sizeof clear, 0);
    return start;
}

std::size_t FrameRecord::Append(const DrawOperation& draw, const void* vertices) {
    const std::size_t start = bytes_.size();
    const std::size_t size = draw.vertexBytes;
    unsigned char* data = Grow(OperationTag::Draw, &draw, sizeof draw, size);
    std::memcpy(data, vertices, size);
    std::memset(data + size, 0, Padded(size) - size);
    return start;
}

void FrameRecord::Visit(std::size_t offset, FrameExecutor& executor) const {
    while (offset < bytes_.size()) {
        const unsigned char* at = bytes_.data() + offset;
        OperationTag tag{};
        std::memcpy(&tag, at, sizeof tag);
        at += sizeof tag;
        if (tag == OperationTag::Clear) {
            ClearOperation clear{};
            std::memcpy(&clear, at, sizeof clear);
            executor.Clear(clear);
            offset += sizeof tag + sizeof clear;
        } else {
            DrawOperation draw{};
            std::memcpy(&draw, at, sizeof draw);
            executor.Draw(draw, at + sizeof draw);
            // Must advance by exactly what Grow added: with 36 vertex bytes, 4 + 224 + 36 = 264.
            offset += sizeof tag + sizeof draw + Padded(draw.vertexBytes);
        }
    }
}

bool FrameRecord::MatchesFrom(std::size_t offset, const FrameRecord& other) const {
    // The size test comes first, as it keeps memcmp inside other's bytes.
    return bytes_.size() <= other.bytes_.size() &&
           std::memcmp(other.bytes_.data() + offset, bytes_.data() + offset,
                       bytes_.size() - offset) == 0;
}

void HeldFrame::After(const FrameRecord& frame, FrameEnd end) {
    if (!end.drawn) {
        return;
    }
    // Cleared too when the frame depends on earlier ones, so the stale record_ is no longer
    // offered.
    known_ = end.standsAlone;
    if (known_) {
        record_ = frame;
    }
}

Frame::Frame(FrameExecutor& executor, bool depthBuffer)
    : executor_(executor), depthBuffer_(depthBuffer) {}

void Frame::Begin(const FrameRecord* held) {
    record_.Reset();
    held_ = held;
    waiting_ = held != nullptr;
    ran_ = false;
    startsWithClear_ = false;
    depthCleared_ = false;
    readsEarlierFrames_ = false;
}

Frame::Step Frame::Append(const ClearOperation& clear) {
    // Tested before the append, so only the frame's first operation counts.
    if (record_.Empty()) {
        startsWithClear_ = (clear.flags & D3DCLEAR_TARGET) != 0;
    }
    depthCleared_ = depthCleared_ || (clear.flags & D3DCLEAR_ZBUFFER) != 0;
    return Decide(record_.Append(clear));
}

Frame::Step Frame::Append(const DrawOperation& draw, const void* vertices) {
    // A draw that tests depth before this frame has cleared the depth buffer reads what earlier
    // frames left there (one that comes first draws over their colour: the frame does not start
    // with a clear).
    if (draw.depthTest == D3DZB_TRUE && depthBuffer_ && !depthCleared_) {
        readsEarlierFrames_ = true;
    }
    return Decide(record_.Append(draw, vertices));
}

Frame::Step Frame::Decide(std::size_t offset) {
    if (waiting_) {
        // Comparing the new bytes is enough: waiting_ still being true means all earlier ones
        // matched.
        if (record_.MatchesFrom(offset, *held_)) {
            return Step::Waits;
        }
        // Runs from offset 0, which includes the operation just appended, so it must not be
        // visited again here.
        RunWaiting();
        return Step::RunsWaiting;
    }
    ran_ = true;
    record_.Visit(offset, executor_);
    return Step::Runs;
}

void Frame::RunWaiting() {
    // With nothing recorded the back buffer already holds the frame so far: the held one's
    // image, which the operations still to come may ask for again.
    if (!waiting_ || record_.Empty()) {
        return;
    }
    waiting_ = false;
    ran_ = true;
    record_.Visit(0, executor_);
}

FrameEnd Frame::Finish() {
    // While waiting, the record is a prefix of the held one, so equal sizes mean equal records; a
    // shorter frame is still drawn.
    if (waiting_ && record_.Size() == held_->Size()) {
        return {}; // the same frame as the one held: its image is already there
    }
    RunWaiting();
    return {ran_, ran_ && startsWithClear_ && !readsEarlierFrames_};
}

} // namespace platform
