#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "DspMesh.h"
#include "DspVertices.h"

// Vertex list of the sky dome (16 bytes): x, y, z of a unit direction and a zero as signed 16-bit numbers
// scaled by 32767, then u and v likewise, then 4 unused bytes.
class CDrwSkyDomeVertices : public TDspFixedVertices<0x20000002, 16> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};

// The fixed hemisphere-plus-cap mesh the sky table is drawn on: 17 rings of 17 vertices (ring 0 the nadir,
// ring 1 the horizon, ring 16 the zenith; the last column repeats the first with u = 1) and 512 triangles
// with 16-bit indices. Built and uploaded once; the data is also kept on the CPU. GUI thread only.
class CDrwSkyDomeMesh : public CDspMesh {
public:
    static constexpr std::uint32_t kRings = 17;
    static constexpr std::uint32_t kVertexCount = kRings * kRings;
    static constexpr std::uint32_t kIndexCount = 1536;

    struct SVertex {
        std::int16_t x, y, z, zero, u, v;
        std::uint8_t unused[4];
    };
    static_assert(sizeof(SVertex) == 16);

    CDrwSkyDomeMesh();
    ~CDrwSkyDomeMesh() override;

    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;

    const std::array<SVertex, kVertexCount>& GetVertexData() const { return m_VertexData; }
    const std::array<std::uint16_t, kIndexCount>& GetIndexData() const { return m_IndexData; }

private:
    std::array<SVertex, kVertexCount> m_VertexData{};
    std::array<std::uint16_t, kIndexCount> m_IndexData{};
    std::unique_ptr<CDrwSkyDomeVertices> m_Vertices;
    std::unique_ptr<CDspIndices> m_Indices;
};
