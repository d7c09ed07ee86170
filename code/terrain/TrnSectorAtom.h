#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "TrnSector.h"
#include "TrnVertices.h"

class CDspSingleScalarVertices;

// A leaf of the sector tree: 32 × 32 cells. It files its cells' triangles by layer triple (one batch per
// triple present), keeps the vertices the display streams for near drawing, and a 33 × 33 height stream
// for far drawing. Needs the buffer manager while it exists.
class CTrnSectorAtom : public CTrnSector {
public:
    // A triangle of a batch: the cell, its corner pattern 0..3 and the layer code s0 + 4·s1 + 16·s2 of the
    // corners' slots in the triple.
    struct STriangle {
        std::uint16_t column = 0;
        std::uint16_t row = 0;
        std::uint16_t pattern = 0;
        std::uint16_t code = 0;
    };
    struct SBatch {
        std::uint32_t capacity = 5;  // doubles when full
        std::vector<STriangle> triangles;
        std::vector<STrnNearVertex> vertices;  // 3 per triangle, in triangle order
    };

    // Corner offsets (column, row) of the four patterns.
    static constexpr std::uint8_t kPatterns[4][3][2] = {
        {{1, 0}, {0, 0}, {1, 1}}, {{0, 1}, {1, 1}, {0, 0}}, {{0, 0}, {0, 1}, {1, 0}}, {{1, 1}, {1, 0}, {0, 1}}};

    // The leaf at cell (x, z) of the data's grid; fills the height stream. No batches until a display attaches.
    CTrnSectorAtom(CTrnData* data, std::int32_t x, std::int32_t z);
    ~CTrnSectorAtom() override;

    // The vertices of the triple's batch when all 3 × triangles fit in capacity; else 0 and nothing copied.
    std::uint32_t CopyBatch(std::uint32_t triple, void* buffer, std::uint32_t capacity) override;
    // The height stream as stream 1 of the view.
    void BindHeightStream(CDspView& view) override;
    // Per batch: its triangles to its triple's entry and the total, and one entry.
    void CountBatches(STrnTripleStatistics& statistics) const override;
    // A leaf has no children: only its box.
    void Build() override;
    void AttachDisplay(CTrnDisplay& display) override;
    bool UpdateTextures(const STrnRect& rect, CTrnDisplay& display) override;
    bool UpdateHeights(const STrnRect& rect) override;

    // Drops the batches and files every cell again (the last two grid rows and columns of the map are never
    // triangulated).
    void RebuildBatches(CTrnDisplay& display);
    // Rewrites the batch vertices' heights and the height stream (a failed lock leaves the stream as it was).
    void RefreshHeights();

    // The weight coordinate of corner 0..2 for a layer code (codes with a slot of 3 hold 0).
    static float GetWeightCode(std::uint32_t code, std::uint32_t corner);

    const std::map<std::uint32_t, SBatch>& GetBatches() const { return m_Batches; }
    CDspSingleScalarVertices* GetHeightStream() const { return m_HeightStream.get(); }

private:
    float HeightAt(std::uint32_t column, std::uint32_t row) const;

    std::map<std::uint32_t, SBatch> m_Batches;
    std::unique_ptr<CDspSingleScalarVertices> m_HeightStream;
};
