/*
 * Fills a grid of rings and its triangle list in the CPU arrays, then copies both into display
 * buffers, all within the constructor. The getters hand out what was built there. If a buffer
 * cannot be locked its copy is skipped, while the CPU arrays stay complete.
 */
#include "DrwSkyDomeMesh.h"

#include <cmath>
#include <cstring>

#include "DspFormats.h"
#include "DspIndices.h"

CDrwSkyDomeMesh::CDrwSkyDomeMesh() : CDspMesh(kVertexCount, kIndexCount, 1, DSP_PRIM_TRIANGLELIST) {
    for (std::uint32_t i = 0; i < kRings; ++i) {
        const float b = i == 0 ? 0.0f : float(i - 1) * 0.033333335f + 0.5f;
        const float v = 2.0f * b - 1.0f;
        // Squaring v packs the rings towards the horizon: ring 2 has v = 1/15 and lies at 0.4°,
        // ring 9 has v = 8/15 and lies at 25.6°. The unsquared v is the texture coordinate,
        // matching the row spacing of the sky table.
        const float elevation = std::copysign(v * v, v) * 1.5707964f;
        for (std::uint32_t j = 0; j < kRings; ++j) {
            const float u = float(j) / 16.0f;
            const float azimuth = u * 6.2831855f;
            SVertex& out = m_VertexData[i * kRings + j];
            out.x = std::int16_t(std::cos(azimuth) * std::cos(elevation) * 32767.0f);
            out.y = std::int16_t(std::sin(elevation) * 32767.0f);
            out.z = std::int16_t(std::sin(azimuth) * std::cos(elevation) * 32767.0f);
            out.zero = 0;
            out.u = std::int16_t(u * 32767.0f);
            out.v = std::int16_t(v * 32767.0f);
        }
    }
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i + 1 < kRings; ++i) {
        const std::uint32_t k = kRings * i;
        // Stops one column short so that c + 1 stays in the same ring. The first cell gives 0, 18,
        // 17 and 0, 1, 18; the last reaches index 288.
        for (std::uint32_t c = k; c < k + 16; ++c) {
            for (std::uint32_t index : {c, c + 18, c + 17, c, c + 1, c + 18})
                m_IndexData[n++] = std::uint16_t(index);
        }
    }
    SetBox({-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f});

    m_Vertices = std::make_unique<CDrwSkyDomeVertices>(kVertexCount, 0);
    SVertex* vertices = nullptr;
    if (m_Vertices->LockAll(vertices) && vertices) {
        std::memcpy(vertices, m_VertexData.data(), sizeof(m_VertexData));
        m_Vertices->Unlock();
    }
    m_Indices = std::make_unique<CDspStdIndices>(kIndexCount, 0);
    std::uint16_t* indices = nullptr;
    if (m_Indices->LockAll(indices) && indices) {
        std::memcpy(indices, m_IndexData.data(), sizeof(m_IndexData));
        m_Indices->Unlock();
    }
}

CDrwSkyDomeMesh::~CDrwSkyDomeMesh() = default;

CDspVertices* CDrwSkyDomeMesh::GetVertices(std::uint32_t stream) { return stream == 0 ? m_Vertices.get() : nullptr; }

CDspIndices* CDrwSkyDomeMesh::GetIndices() { return m_Indices.get(); }
