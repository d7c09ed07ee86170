#pragma once

#include <cstdint>
#include <memory>

#include "DspIndices.h"
#include "DspMesh.h"
#include "DspVertices.h"
#include "PlnTreeMaterials.h"

// The vertex lists of the tree meshes (layouts in PlnTreeMaterials.h), written once.
template <typename Vertex>
class TPlnTreeVertices : public TDspFixedVertices<Vertex::kFormat, sizeof(Vertex)> {
public:
    static constexpr std::uint32_t kUsage = 2;
    explicit TPlnTreeVertices(std::uint32_t count)
        : TDspFixedVertices<Vertex::kFormat, sizeof(Vertex)>(count, kUsage) {}
};
using CPlnBranchVertices = TPlnTreeVertices<SPlnBranchVertex>;
using CPlnFrondVertices = TPlnTreeVertices<SPlnFrondVertex>;
using CPlnLeafVertices = TPlnTreeVertices<SPlnLeafVertex>;
static_assert(sizeof(SPlnBranchVertex) == 72 && sizeof(SPlnFrondVertex) == 48 &&
              sizeof(SPlnLeafVertex) == 52);

// Branches and fronds: one strip over all levels' vertices. Built with a placeholder index list, which the
// tree replaces by its level-0 strip.
template <typename Vertex>
class TPlnStripMesh : public CDspMesh {
public:
    TPlnStripMesh(std::uint32_t vertexCount, std::uint32_t indexCount)
        : CDspMesh(vertexCount, indexCount, 1, DSP_PRIM_TRIANGLESTRIP),
          m_Vertices(std::make_unique<TPlnTreeVertices<Vertex>>(vertexCount)),
          m_Indices(std::make_unique<CDspStdIndices>(indexCount + 2, 0)) {}
    ~TPlnStripMesh() override {
        m_Vertices.reset();
        m_Indices.reset();
    }
    CDspVertices* GetVertices(std::uint32_t) override { return m_Vertices.get(); }
    CDspIndices* GetIndices() override { return m_Indices.get(); }
    // Takes the list and its count.
    void SetIndices(std::unique_ptr<CDspStdIndices> indices) {
        m_Indices = std::move(indices);
        m_IndexCount = m_Indices ? m_Indices->GetCount() : 0;
    }

private:
    std::unique_ptr<TPlnTreeVertices<Vertex>> m_Vertices;
    std::unique_ptr<CDspStdIndices> m_Indices;
};
using CPlnBranchMesh = TPlnStripMesh<SPlnBranchVertex>;
using CPlnFrondMesh = TPlnStripMesh<SPlnFrondVertex>;

// Leaves of one level: six vertices (two triangles) per leaf, no indices.
class CPlnLeafMesh : public CDspMesh {
public:
    explicit CPlnLeafMesh(std::uint32_t vertexCount)
        : CDspMesh(vertexCount, vertexCount / 3, 1, DSP_PRIM_TRIANGLELIST),
          m_Vertices(std::make_unique<CPlnLeafVertices>(vertexCount)) {}
    CDspVertices* GetVertices(std::uint32_t) override { return m_Vertices.get(); }

private:
    std::unique_ptr<CPlnLeafVertices> m_Vertices;
};
