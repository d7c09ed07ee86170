#pragma once

#include <cstdint>

#include "DspBufferList.h"

// A list of 16- or 32-bit indices in one buffer of the buffer manager (see CDspBufferList).
class CDspIndices : public CDspBufferList {
public:
    CDspIndices() : CDspBufferList(EKind::Indices) {}

    // Releases any buffer (unlocking it first), clears every field and creates count indices. → false and an
    // empty list (buffer -1, count 0) when the count is 0 or no buffer was made.
    bool Create(std::uint32_t count, bool index32, std::uint32_t usage);
    // Reorders the triangle list for the vertex cache and marks the list optimised.
    void Optimize(std::uint32_t vertexCount);

    // Byte offset to bind the list at (the start of the last ring allocation).
    std::uint32_t GetOffset() const { return m_Offset; }
    bool IsOptimized() const { return (m_State & kOptimized) != 0; }

protected:
    static constexpr std::uint32_t kOptimized = 4u;
    std::uint32_t m_Offset = 0;
};

class CDspStdIndices : public CDspIndices {
public:
    CDspStdIndices(std::uint32_t count, std::uint32_t usage) { Create(count, false, usage); }
};

class CDspBigIndices : public CDspIndices {
public:
    CDspBigIndices(std::uint32_t count, std::uint32_t usage) { Create(count, true, usage); }
};

// 16-bit indices rewritten every frame: a ring like CDspDynamicVertices::Allocate.
class CDspDynamicIndices16 : public CDspIndices {
public:
    explicit CDspDynamicIndices16(std::uint32_t byteSize);
    std::uint32_t GetFillPosition() const { return m_Fill; }
    // The next range of the ring (CDspBufferList::AllocateRing); the offset becomes its start.
    void* Allocate(std::uint32_t byteCount, bool forceDiscard) { return AllocateRing(byteCount, forceDiscard, m_Offset); }
};
