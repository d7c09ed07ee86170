#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "TrnRect.h"

class CGeoFrustum;
class CGeoHeightField;
class CTrnDisplay;
class CTrnSector;
class CTrnSectorList;

// The terrain's sector tree over the world's grid: one root of 128 × 128 cells per 128-cell block, row by row,
// and the number of cells using each of the 32 texture layers. Owns the roots; reads the height field and the
// layer grid, which must outlive it.
class CTrnData {
public:
    static constexpr std::int32_t kRootSize = 128;
    static constexpr std::uint32_t kLayerCount = 32;

    // Grid size from the height field (0 × 0 when it holds no data; a null field counts as empty); counts
    // the layers of every grid cell (cells outside the layer grid are not counted, layer ids above 31 are
    // ignored); builds the roots.
    CTrnData(const CGeoHeightField* heights, const STrnLayerGrid& layers);
    ~CTrnData();
    CTrnData(const CTrnData&) = delete;
    CTrnData& operator=(const CTrnData&) = delete;

    // Every root that overlaps rect refreshes its leaves' heights and boxes.
    void UpdateHeights(const STrnRect& rect);
    // Every leaf overlapping rect refiles its triangles by layer triple.
    void UpdateTextures(const STrnRect& rect, CTrnDisplay& display);
    // Every leaf files its triangles by the display's layer triples.
    void AttachDisplay(CTrnDisplay& display);
    // Appends the leaves in the frustum nearer than maxDistance, roots in order, children in child order.
    void CollectVisible(const CGeoFrustum& frustum, CTrnSectorList& list, float maxDistance);
    // Appends the leaves strictly overlapping rect.
    void CollectLeaves(CTrnSectorList& list, const STrnRect& rect);

    std::uint32_t GetWidth() const { return m_Width; }
    std::uint32_t GetHeight() const { return m_Height; }
    const CGeoHeightField* GetHeightField() const { return m_Heights; }
    const STrnLayerGrid& GetLayers() const { return m_Layers; }
    const std::vector<CTrnSector*>& GetRoots() const { return m_Roots; }
    std::uint32_t GetLayerCellCount(std::uint32_t layer) const { return m_LayerCounts[layer & 31u]; }

private:
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    const CGeoHeightField* m_Heights;
    STrnLayerGrid m_Layers;
    std::vector<CTrnSector*> m_Roots;
    std::array<std::uint32_t, kLayerCount> m_LayerCounts{};
};
