// A frame as the device records it, and the rule by which a frame that asks for exactly what the
// back buffer already holds is not drawn again. Plain data and decisions: carrying operations out
// is an executor's (gl_executor.h); the swap chain (swap_chain.h) keeps the held frame.
#pragma once

#include <d3d8.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The operations of a frame's record: a tag, then the operation's fields as they lie.
enum class OperationTag : std::uint32_t { Clear = 1, Draw = 2 };

struct ClearOperation {
    DWORD flags;
    D3DCOLOR colour;
    float z;
};

// A draw with every state it is drawn with, followed in the record by the vertex bytes it reads
// (rounded up to whole words, with zeros).
struct DrawOperation {
    DWORD depthTest;
    DWORD lighting;
    DWORD cullMode;
    DWORD vertexFormat;
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    DWORD primitiveType;
    UINT primitiveCount;
    UINT stride;
    UINT vertexBytes;
};
static_assert(sizeof(ClearOperation) == 12 && sizeof(DrawOperation) == 16 + 3 * 64 + 16,
              "records compare byte for byte: no padding");

// The vertices a draw of this Direct3D primitive type and count reads; false for types the
// device does not draw (Direct3D's point and line rasterisation is not carried out).
bool VerticesOf(D3DPRIMITIVETYPE type, UINT count, std::size_t* vertices);

// What carries a frame's operations out. The vertices lie in the record, whose storage stays put
// while the record is reused frame after frame.
class FrameExecutor {
public:
    virtual ~FrameExecutor() = default;
    virtual void Clear(const ClearOperation& clear) = 0;
    virtual void Draw(const DrawOperation& draw, const unsigned char* vertices) = 0;
};

// What a frame asked of the back buffer: each clear and draw in order, with everything it reads
// (its arguments, the states and transforms it is drawn with, the vertices themselves). Frames
// with the same record draw the same image.
class FrameRecord {
public:
    // Empties the record; its storage is kept for the next frame.
    void Reset() { bytes_.clear(); }
    bool Empty() const { return bytes_.empty(); }
    std::size_t Size() const { return bytes_.size(); }

    // Appends an operation and returns the offset it starts at. The vertices are copied, as the
    // caller may change them right after.
    std::size_t Append(const ClearOperation& clear);
    std::size_t Append(const DrawOperation& draw, const void* vertices);

    // Carries out, in order, the operations from the one at offset to the end.
    void Visit(std::size_t offset, FrameExecutor& executor) const;

    // True when this record from offset to its end lies in other at the same place: with every
    // byte before offset already known to match, this record is then the start of other's.
    bool MatchesFrom(std::size_t offset, const FrameRecord& other) const;

private:
    unsigned char* Grow(OperationTag tag, const void* fields, std::size_t size, std::size_t data);

    std::vector<unsigned char> bytes_;
};

// How a frame ended.
struct FrameEnd {
    // The back buffer was drawn into; otherwise it holds what it held before the frame.
    bool drawn = false;
    // The frame's image depends on nothing drawn before it: it starts by clearing the colour,
    // and clears the depth buffer before any draw that tests depth. Only such a frame's record
    // tells what the back buffer holds.
    bool standsAlone = false;
};

// What the back buffer holds between frames, as far as a frame's record tells it.
class HeldFrame {
public:
    // The record of the frame whose image the back buffer holds, or null when that is not known.
    const FrameRecord* Record() const { return known_ ? &record_ : nullptr; }
    // A frame has ended as end says. A drawn frame that stands alone is held from then on (a
    // copy: the frame's own storage, which its draws read from, stays put); after any other
    // drawn frame nothing is known; a kept frame changes nothing.
    void After(const FrameRecord& frame, FrameEnd end);

private:
    FrameRecord record_;
    bool known_ = false;
};

// The frame being recorded, and whether its operations are carried out or wait. A frame begins
// with the record of what the back buffer holds, if that is known. While the frame's record is
// the start of that one, each appended operation waits; the first that differs runs everything
// that waited, and from then on each runs at once. A frame that ends up the same as the held one
// is kept: nothing of it is carried out, since its image is already there.
class Frame {
public:
    // What an appended operation did: it waits, it had everything that waited carried out with
    // it, or it was carried out at once.
    enum class Step { Waits, RunsWaiting, Runs };

    // depthBuffer: the device has a depth buffer (without one, draws test no depth).
    Frame(FrameExecutor& executor, bool depthBuffer);

    // Starts a new frame; held is the record whose image the back buffer holds, or null when
    // that is not known. held must stay as it is until the frame ends.
    void Begin(const FrameRecord* held);
    Step Append(const ClearOperation& clear);
    Step Append(const DrawOperation& draw, const void* vertices);
    // Has the back buffer hold the frame so far (for reading it): what waits is carried out, and
    // from then on each operation runs at once. Before any operation it already holds that.
    void RunWaiting();
    // Ends the frame, carrying out whatever still waits unless the frame is the held one.
    FrameEnd Finish();

    // The record of the frame so far; after Finish, of the whole frame until the next Begin.
    const FrameRecord& Record() const { return record_; }

private:
    Step Decide(std::size_t offset);

    FrameExecutor& executor_;
    bool depthBuffer_;
    FrameRecord record_;
    const FrameRecord* held_ = nullptr;
    bool waiting_ = false; // the record so far is the start of held_'s
    bool ran_ = false;     // an operation of this frame has been carried out
    bool startsWithClear_ = false;
    bool depthCleared_ = false;
    bool readsEarlierFrames_ = false;
};

} // namespace platform
