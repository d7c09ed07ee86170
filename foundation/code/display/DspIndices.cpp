#include "DspIndices.h"

#include "DspBufferDX9.h"
#include "DspVertices.h"

namespace {
CDspBufferDX9* Buffers() { return CDspBufferDX9::GetInstance(); }
}  // namespace

CDspIndices::~CDspIndices() { Create(0, false, 0); }

bool CDspIndices::Create(std::uint32_t count, bool index32, std::uint32_t usage) {
    if (m_Buffer != -1) {
        if (CDspBufferDX9* buffers = Buffers()) {
            if (IsLocked()) buffers->UnlockIndexBuffer(m_Buffer);
            buffers->ReleaseIndexBuffer(m_Buffer);
        }
        m_Buffer = -1;
    }
    m_Count = m_State = m_Usage = m_Size = m_Offset = 0;
    const std::uint64_t size = static_cast<std::uint64_t>(count) * (index32 ? 4u : 2u);
    if (size == 0 || size > 0xFFFFFFFFu) return false;
    CDspBufferDX9* buffers = Buffers();
    std::int32_t handle = -1;
    const bool ok = buffers && buffers->CreateIndexBuffer(count, index32 ? 1u : 0u, usage, handle);
    if (handle != -1) {
        m_Buffer = handle;
        m_Count = count;
        m_Usage = usage;
        m_Size = static_cast<std::uint32_t>(size);
    }
    return ok;
}

bool CDspIndices::Lock(void*& out, std::uint32_t byteOffset, std::uint32_t byteSize, bool discard) {
    out = nullptr;
    CDspBufferDX9* buffers = Buffers();
    if (IsLocked() || m_Buffer == -1 || !buffers) return false;
    if (!buffers->LockIndexBuffer(m_Buffer, out, byteOffset, byteSize, discard)) {
        out = nullptr;
        return false;
    }
    m_State |= 1u;
    return true;
}

void CDspIndices::Unlock() {
    if (!IsLocked()) return;
    if (CDspBufferDX9* buffers = Buffers()) buffers->UnlockIndexBuffer(m_Buffer);
    m_State &= ~1u;
}

void CDspIndices::Optimize(std::uint32_t vertexCount) {
    if (CDspBufferDX9* buffers = Buffers()) buffers->OptimizeIndexBuffer(m_Buffer, vertexCount);
    m_State |= 4u;
}

CDspDynamicIndices16::CDspDynamicIndices16(std::uint32_t byteSize) { Create(byteSize / 2, false, DSP_USAGE_DYNAMICLIST); }

void* CDspDynamicIndices16::Allocate(std::uint32_t byteCount, bool forceDiscard) {
    const std::uint64_t n = (static_cast<std::uint64_t>(byteCount) + 15) & ~std::uint64_t{15};
    if (n == 0 || n > m_Size) return nullptr;
    const auto size = static_cast<std::uint32_t>(n);
    void* data = nullptr;
    if (!forceDiscard && m_Fill + n < m_Size) {
        if (!Lock(data, m_Fill, size, false)) return nullptr;
        m_Offset = m_Fill;
        m_Fill += size;
    } else {
        if (!Lock(data, 0, size, true)) return nullptr;
        m_Offset = 0;
        m_Fill = size;
    }
    return data;
}
