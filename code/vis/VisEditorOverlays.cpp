/*
 * Marks cells of the world with small meshes in the editor and keeps the marks in step with the
 * world's notifications. CVisCellPins owns the nodes by cell, while the two kinds of view decide
 * which cells get a pin and where it stands. The flag view fills itself on construction and then
 * adds or erases single pins as bits change; the height view waits to be shown, pins the whole
 * grid and afterwards only moves pins it already has. Hiding destroys the pins, so notifications
 * are ignored until the next showing rebuilds from the world's current data. Without a world
 * neither view listens or builds.
 */
#include "VisEditorOverlays.h"

#include <algorithm>

#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "VisFileNode.h"

namespace {
// May return null, so both views test the result before they listen or build.
CGdWorld* OverlayWorld() {
    CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    return ids ? ids->GetWorld() : nullptr;
}

// Whole numbers up to 16777216 are exact as floats, so within that range equal cells give equal
// keys and the column comparison in ForEachIn holds.
CVisCellPins::SCellKey CellKeyOf(std::uint32_t x, std::uint32_t z) {
    return {static_cast<float>(x), static_cast<float>(z)};
}
}  // namespace

CVisCellPins::CVisCellPins(IDrwScene* scene, std::string meshName) : m_MeshName(std::move(meshName)), m_Scene(scene) {}

CVisCellPins::~CVisCellPins() = default;

void CVisCellPins::Add(std::uint32_t x, std::uint32_t z, const CMatMatrix43& transform) {
    auto pin = std::make_unique<CVisFileNode>(m_Scene, m_MeshName, false, transform);
    pin->SetFlags(pin->GetFlags() & ~(CDrwNode::FlagOwnEntry | CDrwNode::FlagHideInFog));
    // Assigning through the key destroys a pin the cell already had, so a cell holds one pin at
    // most.
    m_Pins[CellKeyOf(x, z)] = std::move(pin);
}

CVisFileNode* CVisCellPins::Find(std::uint32_t x, std::uint32_t z) const {
    const auto it = m_Pins.find(CellKeyOf(x, z));
    return it == m_Pins.end() ? nullptr : it->second.get();
}

void CVisCellPins::Erase(std::uint32_t x, std::uint32_t z) { m_Pins.erase(CellKeyOf(x, z)); }

void CVisCellPins::Clear() { m_Pins.clear(); }

CVisBlockBits::CVisBlockBits(IDrwScene* scene, std::uint8_t mask, const std::string& meshName,
                             const char* description)
    : m_Mask(mask), m_Pins(scene, meshName), m_World(OverlayWorld()) {
    if (!m_World) return;
    // Fetched before Build, because AddPin dereferences it for each flagged cell.
    m_HeightField = &m_World->GetHeightField();
    m_WorldListening.Listen(*m_World, static_cast<CGdWorldListener*>(this), description);
    Build();
}

CVisBlockBits::~CVisBlockBits() {
    // Listening ends first, so no flag change can add a pin while the map is being emptied.
    m_WorldListening.Undo();
    m_Pins.Clear();
}

void CVisBlockBits::AddPin(std::uint32_t x, std::uint32_t z) {
    // The height field is sampled in cell units but the transform is in world units. Cell (3, 5)
    // samples the height at (3.5, 5.5) and stands at those numbers times kCellSize.
    const float cx = static_cast<float>(x) + 0.5f, cz = static_cast<float>(z) + 0.5f;
    CMatMatrix43 at;
    at.t = {cx * CGdWorld::kCellSize, m_HeightField->GetHeight(cx, cz), cz * CGdWorld::kCellSize};
    m_Pins.Add(x, z, at);
}

// Adds without clearing, so it relies on an empty map: it runs from the constructor or after a
// hide has emptied the pins.
void CVisBlockBits::Build() {
    if (!m_World) return;
    const CGdByteGrid& flags = m_World->GetWorldFlags();
    const std::uint32_t width = m_World->GetWorldSizeX(), depth = m_World->GetWorldSizeY();
    for (std::uint32_t x = 0; x < width; ++x)
        for (std::uint32_t z = 0; z < depth; ++z)
            if (flags.Get(x, z) & m_Mask) AddPin(x, z);
}

void CVisBlockBits::SetVisible(bool visible) {
    const std::int32_t flag = visible ? 1 : 0;
    // Without this return a repeated show would recreate every pin.
    if (flag == m_Visible) return;
    m_Visible = flag;
    if (visible) Build();
    else m_Pins.Clear();
}

void CVisBlockBits::OnWorldFlagsChanged(CGdWorld*, std::uint32_t column, std::uint32_t row, std::uint32_t set,
                                        std::uint8_t bits) {
    // A hidden overlay is built from the flags as they are when shown again.
    if (!(bits & m_Mask) || !m_Visible) return;
    // Looking the pin up first makes repeats harmless: setting a cell that has a pin, or clearing
    // one that has none, changes nothing.
    const bool has = m_Pins.Find(column, row) != nullptr;
    if (has && !set) m_Pins.Erase(column, row);
    else if (!has && set) AddPin(column, row);
}

CVisHandBlockBits::CVisHandBlockBits(IDrwScene* scene)
    : CVisBlockBits(scene, CGdWorld::FLAG_BLOCK, kMesh, "CVisHandBlockBits::CVisHandBlockBits") {}

CVisWaterBlockBits::CVisWaterBlockBits(IDrwScene* scene)
    : CVisBlockBits(scene, CGdWorld::FLAG_WATER_BLOCK, kMesh, "CVisWaterBlockBits::CVisWaterBlockBits") {}

CVisAviaticHeightmapView::CVisAviaticHeightmapView(IDrwScene* scene)
    : m_Pins(scene, kMesh), m_World(OverlayWorld()) {
    if (m_World)
        m_WorldListening.Listen(*m_World, static_cast<CGdWorldListener*>(this),
                                "CVisAviaticHeightmapView::CVisAviaticHeightmapView");
}

CVisAviaticHeightmapView::~CVisAviaticHeightmapView() {
    m_WorldListening.Undo();
    m_Pins.Clear();
}

// Converts world units to the field's grid before sampling: with an inverse cell size of 0.5, x =
// 10 samples at 5. A sampled height of 12 gives a pin at 19. Callers must have checked m_World.
float CVisAviaticHeightmapView::PinHeight(float x, float z) const {
    const CGeoHeightField& field = m_World->GetAviaticHeightField();
    return field.GetHeight(x * field.GetInvCellSizeX(), z * field.GetInvCellSizeZ()) + kLift;
}

void CVisAviaticHeightmapView::Build() {
    if (!m_World) return;
    const std::uint32_t width = m_World->GetWorldSizeX(), depth = m_World->GetWorldSizeY();
    for (std::uint32_t i = 0; i < width; ++i) {
        for (std::uint32_t j = 0; j < depth; ++j) {
            // The cell's corner, no half-cell offset.
            const float x = static_cast<float>(i) * CGdWorld::kCellSize, z = static_cast<float>(j) * CGdWorld::kCellSize;
            CMatMatrix43 at;
            at.t = {x, PinHeight(x, z), z};
            m_Pins.Add(i, j, at);
        }
    }
}

void CVisAviaticHeightmapView::SetVisible(bool visible) {
    const std::int32_t flag = visible ? 1 : 0;
    if (flag == m_Visible) return;
    m_Visible = flag;
    if (visible) Build();
    else m_Pins.Clear();
}

void CVisAviaticHeightmapView::OnGridChanged(CGdWorld*, const SGdCellRect& rect, std::uint32_t) {
    if (!m_Visible || !m_World) return;
    const std::int32_t width = m_World->GetWorldSizeX(), depth = m_World->GetWorldSizeY();
    // The margin is clamped to the world before the casts to unsigned below, where a negative
    // start would become a huge index. In a world 100 cells wide, an edit from 4 to 6 refreshes 0
    // up to, but not including, 16.
    const std::int32_t x0 = std::max(rect.x0 - kRefreshMargin, 0), x1 = std::min(rect.x1 + kRefreshMargin, width);
    const std::int32_t z0 = std::max(rect.z0 - kRefreshMargin, 0), z1 = std::min(rect.z1 + kRefreshMargin, depth);
    // An edit far outside the world leaves an inverted range: 115 to 120 in a width of 100 becomes
    // 105 to 100.
    if (x0 >= x1 || z0 >= z1) return;
    m_Pins.ForEachIn(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(z0), static_cast<std::uint32_t>(x1),
                     static_cast<std::uint32_t>(z1), [this](CVisFileNode& pin) {
                         // The pin's own x and z are reused, so only the height is sampled again
                         // and no node is created.
                         CMatMatrix43 at = pin.GetLocalTransform();
                         at.t.y = PinHeight(at.t.x, at.t.z);
                         pin.SetTransform(at);
                     });
}
