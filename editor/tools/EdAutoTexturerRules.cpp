/*
 * Reads an XML rule file into passes of rules and paints map cells whose height, slope and current
 * slot satisfy a rule. Load builds the passes in file order, and that order decides the result,
 * since later passes work on what earlier ones committed. For each inner cell a pass asks Matches
 * first and then PickTexture, which draws a slot by weight. Painting goes through a grid access
 * taken from the world and takes effect as one commit at the end of the pass.
 */
#include "EdAutoTexturerRules.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "BaseStreamException.h"
#include "EdBitGrid.h"
#include "GdByteGrid.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "ResRand.h"
#include "XmlFile.h"

namespace {

constexpr uint16_t kSlotCount = 32;
constexpr double kDegreesPerRadian = 57.29578;

// False for an empty handle as well as for comments and other nodes that are not elements.
bool IsElement(const CXmlNodeHandle& node) {
    return node.GetNode() && node.GetNode()->ToElement() != nullptr;
}

float FloatAttribute(const CXmlNodeHandle& node, const char* name, float fallback) {
    float value = fallback;
    // A failed read returns the fallback, whatever the getter left in the variable.
    return node.GetAttributeFloat(name, value) ? value : fallback;
}

int IntAttribute(const CXmlNodeHandle& node, const char* name, int fallback) {
    int value = fallback;
    return node.GetAttributeInt(name, value) ? value : fallback;
}

CEdAutoTexturerRule ReadRule(const CXmlNodeHandle& node) {
    CEdAutoTexturerRule rule(node.GetAttribute("name"),
                             FloatAttribute(node, "minslope", CEdAutoTexturerRules::kDefaultMinSlope),
                             FloatAttribute(node, "maxslope", CEdAutoTexturerRules::kDefaultMaxSlope),
                             FloatAttribute(node, "minheight", CEdAutoTexturerRules::kDefaultMinHeight),
                             FloatAttribute(node, "maxheight", CEdAutoTexturerRules::kDefaultMaxHeight));
    CXmlNodeHandle child(node);
    if (!child.ToFirstChild()) return rule;
    do {
        // In a do-while loop, continue jumps to the condition, so the handle still moves on to the
        // next sibling.
        if (!IsElement(child)) continue;
        const std::string name = child.GetName();
        if (name == "texture") {
            // Probabilities are written in percent: 25 becomes a weight of 0.25, and a missing
            // attribute becomes 0.01. They need not add up to 100, because PickTexture scales its
            // draw by the total.
            const float probability = FloatAttribute(child, "probability", 1.0f);
            rule.AddTexture(uint16_t(IntAttribute(child, "id", 0)), float(double(probability) * 0.01));
        } else if (name == "skiptexture") {
            rule.AddSkipTexture(IntAttribute(child, "id", 0));
        }
    } while (child.ToNextSibling());
    return rule;
}

// The cells of a map with a border of one cell left out on every side.
template <class TVisit>
void ForEachInnerCell(const CGdWorld& world, TVisit visit) {
    // Signed sizes keep the limits below valid for tiny maps; a map less than three cells wide or
    // high has no inner cell.
    const int width = world.GetWorldSizeX(), height = world.GetWorldSizeY();
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) visit(uint16_t(x), uint16_t(y));
}

// Cell (3, 7) gives (3.5, 7.5).
CMatVector2 CellCentre(uint16_t x, uint16_t y) {
    return CMatVector2(float(x) + 0.5f, float(y) + 0.5f);
}

}  // namespace

CEdAutoTexturerRule::CEdAutoTexturerRule(std::string name, float minSlope, float maxSlope, float minHeight,
                                         float maxHeight)
    : m_Name(std::move(name)), m_MinSlope(minSlope), m_MaxSlope(maxSlope), m_MinHeight(minHeight),
      m_MaxHeight(maxHeight) {
    // ResRand's default is the C library's rand, which this seeds.
    std::srand(unsigned(std::time(nullptr)));
}

void CEdAutoTexturerRule::AddTexture(uint16_t slot, float weight) {
    // The running total is stored instead of the weight itself: weights 0.25 and 0.75 become the
    // thresholds 0.25 and 1.0.
    m_TotalWeight += weight;
    m_Textures.push_back(STexture{slot, m_TotalWeight});
}

void CEdAutoTexturerRule::AddSkipTexture(int id) {
    m_SkipSlots.insert(uint8_t(id & 0xFF));
}

uint16_t CEdAutoTexturerRule::PickTexture() const {
    // The weights are scaled for draws of 0 … 32767; a wider C library range would pick past the end.
    const float draw = float(ResRand() & 0x7FFF) * m_TotalWeight;
    // The factor is 1/32767, so v runs from 0 to the total weight. With thresholds 0.25 and 1.0, a
    // draw of 8000 gives about 0.244 and takes the first entry, while 20000 gives about 0.61 and
    // takes the second.
    const float v = float(double(draw) * 3.0518509e-05);
    for (const STexture& texture : m_Textures)
        if (texture.cumulativeWeight >= v) return texture.slot;
    // Slot 0 can be painted like the others, so a matching rule without textures paints slot 0.
    return 0;
}

float CEdAutoTexturerRule::Slope(const CGeoHeightField& heights, uint32_t x, uint32_t y) {
    const double h00 = heights.GetSample(x, y), h10 = heights.GetSample(x + 1, y),
                 h01 = heights.GetSample(x, y + 1), h11 = heights.GetSample(x + 1, y + 1);
    const double sx = heights.GetCellSizeX(), sy = heights.GetCellSizeZ();
    // The normal of the cell, from the height differences summed over both pairs of opposite
    // edges, hence the 2 in ny. With cell size 1 and the x + 1 side higher by 1, it is (-2, 2, 0);
    // unitY is then 0.7071 and the slope 45 degrees.
    const double nx = (h00 + h01 - h10 - h11) * sy, ny = 2.0 * sx * sy, nz = (h00 + h10 - h01 - h11) * sx;
    const float unitY = float(ny / std::sqrt(nx * nx + ny * ny + nz * nz));
    return float(std::acos(double(unitY)) * kDegreesPerRadian);
}

bool CEdAutoTexturerRule::Matches(uint16_t x, uint16_t y, const CGeoHeightField& heights,
                                  uint8_t currentSlot) const {
    if (m_SkipSlots.count(currentSlot) || heights.IsEmpty()) return false;
    const float height = heights.GetSample(x, y);
    // Written as a negated range test so that a NaN height, which fails both comparisons, is
    // rejected.
    if (!(m_MinHeight <= height && height <= m_MaxHeight)) return false;
    const float slope = Slope(heights, x, y);
    return m_MinSlope <= slope && slope <= m_MaxSlope;
}

void CEdAutoTexturerPass::ApplyToMap(CGdWorld& world) const {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    const CGeoHeightField& heights = world.GetHeightField();
    const CGdByteGrid& types = world.GetTypes();
    ForEachInnerCell(world, [&](uint16_t x, uint16_t y) {
        if (!types.Contains(x, y)) return;
        for (const CEdAutoTexturerRule& rule : m_Rules) {
            if (!rule.Matches(x, y, heights, types.Get(x, y))) continue;
            const uint16_t slot = rule.PickTexture();
            // A pick outside the slot range leaves the cell alone, and the next rule is still
            // tried.
            if (slot < kSlotCount) grid.SetType(CellCentre(x, y), uint8_t(slot));
        }
    });
    world.Commit(grid);
}

void CEdAutoTexturerPass::ApplyToSelection(CGdWorld& world, const CEdBitGrid& selection) const {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    const CGeoHeightField& heights = world.GetHeightField();
    const CGdByteGrid& types = world.GetTypes();
    ForEachInnerCell(world, [&](uint16_t x, uint16_t y) {
        // Both Contains tests come before the reads they guard, as the selection and the type grid
        // may differ in size from the map.
        if (!types.Contains(x, y) || !selection.Contains(x, y) || !selection.GetBit(x, y)) return;
        for (const CEdAutoTexturerRule& rule : m_Rules) {
            if (!rule.Matches(x, y, heights, types.Get(x, y))) continue;
            const uint16_t slot = rule.PickTexture();
            if (slot < kSlotCount) grid.SetType(CellCentre(x, y), uint8_t(slot));
            // The first match ends the search even if its pick was out of range and painted
            // nothing.
            break;
        }
    });
    world.Commit(grid);
}

CEdAutoTexturerRules::CEdAutoTexturerRules(const std::string& path) {
    Load(path);
}

bool CEdAutoTexturerRules::Load(const std::string& path) {
    // Reset before reading, so a failed reload does not leave the old passes in place.
    m_Loaded = false;
    m_Passes.clear();
    std::unique_ptr<CXmlFile> file;
    try {
        file = std::make_unique<CXmlFile>(path);
    } catch (const CBaseStreamException&) {
        return false;
    }
    if (!file->IsLoaded()) return false;
    CXmlNodeHandle node(*file);
    // A document without nodes skips the loop, which would otherwise use the handle once before
    // testing it.
    if (node.GetNode()) {
        do {
            if (!IsElement(node) || node.GetName() != "pass") continue;
            // The reference stays valid while the rules are added, because m_Passes does not grow
            // again until the next pass element. A pass without children remains in the list and
            // counts as a pass.
            CEdAutoTexturerPass& pass = m_Passes.emplace_back(node.GetAttribute("name"));
            CXmlNodeHandle child(node);
            if (!child.ToFirstChild()) continue;
            do {
                if (IsElement(child) && child.GetName() == "rule") pass.AddRule(ReadRule(child));
            } while (child.ToNextSibling());
        } while (node.ToNextSibling());
    }
    // Well-formed XML counts as loaded even when it holds no pass.
    m_Loaded = true;
    return true;
}
