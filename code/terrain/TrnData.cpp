/*
 * Cuts the grid into root sectors and passes height, texture, display and collection calls on to
 * them. The constructor first takes the grid size, then tallies layer use, and builds the roots
 * last. The other loops visit the roots in the order they were made and test no rectangle, frustum
 * or distance here, so that choice is left to the sectors.
 */
#include "TrnData.h"

#include <algorithm>

#include "GeoHeightField.h"
#include "TrnSector.h"

CTrnData::CTrnData(const CGeoHeightField* heights, const STrnLayerGrid& layers) : m_Heights(heights), m_Layers(layers) {
    if (heights && !heights->IsEmpty()) {
        m_Width = heights->GetColumns();
        m_Height = heights->GetRows();
    }
    if (!m_Layers.IsEmpty()) {
        const std::uint32_t w = std::min(m_Width, m_Layers.width), h = std::min(m_Height, m_Layers.height);
        for (std::uint32_t z = 0; z < h; ++z)
            for (std::uint32_t x = 0; x < w; ++x) {
                // The row stride is the layer grid's own width, not the clamped w: with a layer
                // width of 130, cell x 0, z 1 is entry 130.
                const std::uint8_t id = m_Layers.data[z * m_Layers.width + x];
                if (id < kLayerCount) ++m_LayerCounts[id];
            }
    }
    // Integer division drops a partial block: a width of 300 gives 2 columns, and cells 256 to 299
    // get no root.
    const std::int32_t rows = static_cast<std::int32_t>(m_Height) / kRootSize;
    const std::int32_t columns = static_cast<std::int32_t>(m_Width) / kRootSize;
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t j = 0; j < columns; ++j) {
            auto* root = new CTrnSector(this, j * kRootSize, i * kRootSize, kRootSize, kRootSize);
            root->Build();
            m_Roots.push_back(root);
        }
}

CTrnData::~CTrnData() {
    for (CTrnSector* root : m_Roots) delete root;
}

void CTrnData::UpdateHeights(const STrnRect& rect) {
    for (CTrnSector* root : m_Roots) root->UpdateHeights(rect);
}

void CTrnData::UpdateTextures(const STrnRect& rect, CTrnDisplay& display) {
    for (CTrnSector* root : m_Roots) root->UpdateTextures(rect, display);
}

void CTrnData::AttachDisplay(CTrnDisplay& display) {
    for (CTrnSector* root : m_Roots) root->AttachDisplay(display);
}

void CTrnData::CollectVisible(const CGeoFrustum& frustum, CTrnSectorList& list, float maxDistance) {
    for (CTrnSector* root : m_Roots) root->CollectVisible(frustum, list, maxDistance);
}

void CTrnData::CollectLeaves(CTrnSectorList& list, const STrnRect& rect) {
    for (CTrnSector* root : m_Roots) root->CollectLeaves(list, rect);
}
