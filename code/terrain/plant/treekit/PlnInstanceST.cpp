/*
 * Tells the renderer what to draw for one placed tree: the triangle count and opacity of the
 * branch strip, the frond strip and a leaf level, and the crossed quads of its billboard. Each of
 * these queries has the kit instance fill the geometry record that belongs to the tree's resource,
 * then reads it at once. The next query on the same tree overwrites that record, so results are
 * copied out and no reference into it may be kept.
 */
#include "PlnInstanceST.h"

#include <utility>
#include <vector>

#include "PlnMain.h"
#include "PlnResourceST.h"

namespace {

// The current level of a strip part: drawn when the kit shows it and the tree has a strip there.
bool PlnStripDraw(const STreeKitIndexed& part, const std::vector<std::uint16_t>& counts, std::uint32_t& primitives,
                  float& alpha) {
    // Written as a negated comparison so that a NaN alpha is rejected too. The sign of the level
    // is tested before the cast, which would turn −1 into a huge index.
    if (!(part.alphaValue > 0.0f) || counts.empty() || part.level < 0 ||
        std::size_t(part.level) >= counts.size())
        return false;
    const std::uint16_t n = counts[std::size_t(part.level)];
    if (n == 0) return false;
    // A strip of n indices holds n − 2 triangles; shorter ones hold none.
    primitives = n > 2 ? std::uint32_t(n - 2) : 0u;
    alpha = part.alphaValue * CPlnInstanceST::kAlphaScale;
    return true;
}

}  // namespace

CPlnInstanceST::CPlnInstanceST(std::unique_ptr<ITreeKitTree> instance, CPlnResourceST& resource)
    : CPlnInstance(resource), m_Instance(std::move(instance)), m_Tree(resource) {}

CPlnInstanceST::~CPlnInstanceST() {
    // Runs while the kit instance is still alive; the unique_ptr destroys it only after this body.
    if (m_Instance) m_Instance->DeleteTransientData();
}

bool CPlnInstanceST::GetBranchDraw(std::uint32_t& primitives, float& alpha) {
    STreeKitGeometry& geometry = m_Tree.GetGeometry();
    // The −1 arguments name no level; the level the kit writes into the record picks the index
    // count.
    m_Instance->GetGeometry(geometry, TREEKIT_BRANCHES, -1, -1, -1);
    return PlnStripDraw(geometry.branches, m_Tree.GetBranchIndexCounts(), primitives, alpha);
}

bool CPlnInstanceST::GetFrondDraw(std::uint32_t& primitives, float& alpha) {
    STreeKitGeometry& geometry = m_Tree.GetGeometry();
    m_Instance->GetGeometry(geometry, TREEKIT_FRONDS, -1, -1, -1);
    return PlnStripDraw(geometry.fronds, m_Tree.GetFrondIndexCounts(), primitives, alpha);
}

bool CPlnInstanceST::GetLeafDraw(std::uint32_t level, float& alpha, std::uint32_t& primitives) {
    STreeKitGeometry& geometry = m_Tree.GetGeometry();
    m_Instance->GetGeometry(geometry, TREEKIT_LEAVES, -1, -1, -1);
    for (const STreeKitLeaves& slot : geometry.leaves) {
        // Slots are matched by the level they hold, not by their position in the list.
        if (slot.level != std::int32_t(level)) continue;
        if (!slot.visible || slot.leafCount == 0) return false;
        alpha = slot.alphaValue * kAlphaScale;
        // Two triangles per leaf card, matching the six vertices BuildLeaves writes: 100 leaves
        // give 200.
        primitives = 2 * slot.leafCount;
        return true;
    }
    return false;
}

void CPlnInstanceST::AddBillboards(CPlnMain& batches) {
    STreeKitGeometry& geometry = m_Tree.GetGeometry();
    m_Instance->GetGeometry(geometry, TREEKIT_BILLBOARD, -1, -1, -1);
    const STreeKitBillboard& billboard = geometry.billboard;
    if (!billboard.visible) return;
    // Alpha goes into the top byte over white: 128 gives 0x80FFFFFF.
    const std::uint32_t color = std::uint32_t(std::uint8_t(billboard.alphaValue)) << 24 | 0xFFFFFFu;
    SPlnBillboardVertex quad[4];
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 3; ++c) quad[k].position[c] = billboard.corners[3 * k + c];
        quad[k].color = color;
        quad[k].texCoord[0] = billboard.texCoords[2 * k];
        quad[k].texCoord[1] = billboard.texCoords[2 * k + 1];
    }
    const float* p = m_Instance->GetTreePosition();
    const CMatVector3 position(p[0], p[1], p[2]);
    batches.AddBillboard(m_Tree.GetCompositeTitle(), position, quad);
    // The same quad turned a quarter: the two make a cross that shows from every side.
    for (SPlnBillboardVertex& corner : quad) std::swap(corner.position[0], corner.position[2]);
    batches.AddBillboard(m_Tree.GetCompositeTitle(), position, quad);
}

void CPlnInstanceST::ComputeLod() { m_Instance->ComputeLodLevel(); }
