#pragma once

#include <cstdint>

// Usage flags of the dynamic lists: dynamic, write-only, default pool, no-overwrite.
inline constexpr std::uint32_t DSP_USAGE_DYNAMICLIST = 27;

// What the vertex and index lists share: one buffer of the buffer manager (CDspBufferDX9), which must exist while
// lists hold buffers, with its creation, release, locks and the ring allocation of the dynamic lists. Lock and
// Unlock alternate strictly. GUI thread only.
class CDspBufferList {
public:
    virtual ~CDspBufferList();
    CDspBufferList(const CDspBufferList&) = delete;
    CDspBufferList& operator=(const CDspBufferList&) = delete;

    // size 0 = to the end of the buffer; discard forces a discarding lock, otherwise the buffer's default lock
    // applies. Refused while locked. out is null on failure.
    bool Lock(void*& out, std::uint32_t byteOffset, std::uint32_t byteSize, bool discard);
    void Unlock();
    template <typename T>
    bool LockAll(T*& out) {
        void* data = nullptr;
        const bool ok = Lock(data, 0, 0, false);
        out = static_cast<T*>(data);
        return ok;
    }

    std::int32_t GetBuffer() const { return m_Buffer; }
    std::uint32_t GetCount() const { return m_Count; }
    std::uint32_t GetUsage() const { return m_Usage; }
    std::uint32_t GetSize() const { return m_Size; }
    bool IsLocked() const { return (m_State & kLocked) != 0; }

protected:
    enum class EKind { Vertices, Indices };
    static constexpr std::uint32_t kLocked = 1u;

    explicit CDspBufferList(EKind kind) : m_Kind(kind) {}

    // Releases any buffer (unlocking it first) and clears the fields above and the ring's.
    void Release();
    // After Release: a buffer of count items of itemBytes each (a vertex list's stride and layout go to the buffer
    // manager with it; an index list's items are 2 or 4 bytes). The fields are set when the manager hands out a
    // buffer; false when the size is 0 or above 4 GiB or the manager refuses.
    bool CreateBuffer(std::uint32_t count, std::uint32_t itemBytes, std::uint32_t formatCode, std::uint32_t usage);
    // The dynamic lists' ring: locks the next byteCount bytes (rounded up to 16) behind the previous allocation
    // without overwriting it, or, when they do not fit before the end (or discard is forced), the buffer's start
    // with discard; `start` becomes the range's start. Null, with positions unchanged, when the lock fails, the
    // count is 0 or the request is larger than the buffer. The range stays locked until Unlock.
    void* AllocateRing(std::uint32_t byteCount, bool forceDiscard, std::uint32_t& start);

    std::int32_t m_Buffer = -1;
    std::uint32_t m_Count = 0;
    std::uint32_t m_State = 0;
    std::uint32_t m_Usage = 0;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Fill = 0;  // the ring's fill position

private:
    EKind m_Kind;
};
