/*
 * Holds one vertex or index buffer of the buffer manager by handle and sends each creation, lock
 * and release to the manager's matching call, chosen by m_Kind. The manager is looked up again on
 * each call, so without one, creation and locks fail and Release merely clears the fields. The
 * kLocked bit in m_State keeps Lock and Unlock alternating, and AllocateRing builds on Lock to
 * hand out successive ranges.
 */
#include "DspBufferList.h"

#include "DspBufferDX9.h"

namespace {
CDspBufferDX9* Buffers() { return CDspBufferDX9::GetInstance(); }
}  // namespace

CDspBufferList::~CDspBufferList() { Release(); }

void CDspBufferList::Release() {
    if (m_Buffer != -1) {
        if (CDspBufferDX9* buffers = Buffers()) {
            if (m_Kind == EKind::Indices) {
                if (IsLocked()) buffers->UnlockIndexBuffer(m_Buffer);
                buffers->ReleaseIndexBuffer(m_Buffer);
            } else {
                if (IsLocked()) buffers->UnlockVertexBuffer(m_Buffer);
                buffers->ReleaseVertexBuffer(m_Buffer);
            }
        }
        // The handle is dropped even without a manager, because destroying the manager has already
        // released its buffers.
        m_Buffer = -1;
    }
    m_Count = m_State = m_Usage = m_Size = m_Fill = 0;
}

bool CDspBufferList::CreateBuffer(std::uint32_t count, std::uint32_t itemBytes, std::uint32_t formatCode,
                                  std::uint32_t usage) {
    // Multiplied in 64 bits so an oversized request is refused: 0x40000000 items of 4 bytes would
    // wrap to 0 in 32 bits.
    const std::uint64_t size = static_cast<std::uint64_t>(count) * itemBytes;
    if (size == 0 || size > 0xFFFFFFFFu) return false;
    CDspBufferDX9* buffers = Buffers();
    if (!buffers) return false;
    std::int32_t handle = -1;
    const bool ok = m_Kind == EKind::Indices
                        ? buffers->CreateIndexBuffer(count, itemBytes == 4 ? 1u : 0u, usage, handle)
                        : buffers->CreateVertexBuffer(static_cast<std::uint32_t>(size), formatCode, usage, itemBytes,
                                                      handle);
    // The fields follow the handle, not ok, so a handle given out along with a failure is still
    // recorded and Release can free it.
    if (handle != -1) {
        m_Buffer = handle;
        m_Count = count;
        m_Usage = usage;
        m_Size = static_cast<std::uint32_t>(size);
    }
    return ok;
}

bool CDspBufferList::Lock(void*& out, std::uint32_t byteOffset, std::uint32_t byteSize, bool discard) {
    out = nullptr;
    CDspBufferDX9* buffers = Buffers();
    if (IsLocked() || m_Buffer == -1 || !buffers) return false;
    const bool ok = m_Kind == EKind::Indices ? buffers->LockIndexBuffer(m_Buffer, out, byteOffset, byteSize, discard)
                                             : buffers->LockVertexBuffer(m_Buffer, out, byteOffset, byteSize, discard);
    if (!ok) {
        out = nullptr;
        return false;
    }
    m_State |= kLocked;
    return true;
}

void CDspBufferList::Unlock() {
    if (!IsLocked()) return;
    if (CDspBufferDX9* buffers = Buffers()) {
        if (m_Kind == EKind::Indices)
            buffers->UnlockIndexBuffer(m_Buffer);
        else
            buffers->UnlockVertexBuffer(m_Buffer);
    }
    m_State &= ~kLocked;
}

void* CDspBufferList::AllocateRing(std::uint32_t byteCount, bool forceDiscard, std::uint32_t& start) {
    const std::uint64_t n = (static_cast<std::uint64_t>(byteCount) + 15) & ~std::uint64_t{15};
    if (n == 0 || n > m_Size) return nullptr;
    const auto size = static_cast<std::uint32_t>(n);
    void* data = nullptr;
    // With m_Size 100, requests of 20 bytes round up to 32 and start at 0, 32 and 64; the next
    // would end at 128, so it restarts at 0 with discard. m_Fill moves only after a successful
    // lock.
    if (!forceDiscard && m_Fill + n < m_Size) {
        if (!Lock(data, m_Fill, size, false)) return nullptr;
        start = m_Fill;
        m_Fill += size;
    } else {
        if (!Lock(data, 0, size, true)) return nullptr;
        start = 0;
        m_Fill = size;
    }
    return data;
}
