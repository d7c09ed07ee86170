/*
 * Computes the sizes of index lists and passes creation and vertex-cache reordering on to the
 * shared buffer code.
 */
#include "DspIndices.h"

#include "DspBufferDX9.h"

bool CDspIndices::Create(std::uint32_t count, bool index32, std::uint32_t usage) {
    Release();
    m_Offset = 0;
    return CreateBuffer(count, index32 ? 4u : 2u, 0, usage);
}

void CDspIndices::Optimize(std::uint32_t vertexCount) {
    if (CDspBufferDX9* buffers = CDspBufferDX9::GetInstance()) buffers->OptimizeIndexBuffer(m_Buffer, vertexCount);
    m_State |= kOptimized;
}

// Odd byte sizes round down: 7 bytes give 3 indices.
CDspDynamicIndices16::CDspDynamicIndices16(std::uint32_t byteSize) { Create(byteSize / 2, false, DSP_USAGE_DYNAMICLIST); }
