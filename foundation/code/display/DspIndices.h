#pragma once

#include <cstdint>

// A list of 16- or 32-bit indices in one buffer of the buffer manager (CDspBufferDX9), which must exist while
// lists hold buffers. Lock and Unlock alternate strictly. GUI thread only.
class CDspIndices {
public:
    CDspIndices() = default;
    virtual ~CDspIndices();
    CDspIndices(const CDspIndices&) = delete;
    CDspIndices& operator=(const CDspIndices&) = delete;

    // Releases any buffer (unlocking it first), clears every field and creates count indices. → false and an
    // empty list (buffer -1, count 0) when the count is 0 or no buffer was made.
    bool Create(std::uint32_t count, bool index32, std::uint32_t usage);
    // size 0 = to the end; discard forces a discarding lock. Refused while locked; out is null on failure.
    bool Lock(void*& out, std::uint32_t byteOffset, std::uint32_t byteSize, bool discard);
    void Unlock();
    template <typename T>
    bool LockAll(T*& out) {
        void* data = nullptr;
        const bool ok = Lock(data, 0, 0, false);
        out = static_cast<T*>(data);
        return ok;
    }
    // Reorders the triangle list for the vertex cache and marks the list optimised.
    void Optimize(std::uint32_t vertexCount);

    std::int32_t GetBuffer() const { return m_Buffer; }
    std::uint32_t GetCount() const { return m_Count; }
    std::uint32_t GetUsage() const { return m_Usage; }
    std::uint32_t GetSize() const { return m_Size; }
    // Byte offset to bind the list at (the start of the last ring allocation).
    std::uint32_t GetOffset() const { return m_Offset; }
    bool IsLocked() const { return (m_State & 1u) != 0; }
    bool IsOptimized() const { return (m_State & 4u) != 0; }

protected:
    std::int32_t m_Buffer = -1;
    std::uint32_t m_Count = 0;
    std::uint32_t m_State = 0;
    std::uint32_t m_Usage = 0;
    std::uint32_t m_Size = 0;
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
    // Null, with positions unchanged, when the lock fails, the count is 0 or larger than the buffer.
    void* Allocate(std::uint32_t byteCount, bool forceDiscard);

private:
    std::uint32_t m_Fill = 0;
};
