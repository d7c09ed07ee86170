/*
 * Turns a water's position and level into flagged cells of the world, and takes them back when the
 * water goes. A constructor first settles the water id and its registry entry, then floods
 * outwards from the start cell, since each flooded cell is written with that id. Removal walks the
 * same neighbourhood but follows the water flags and ids instead of the terrain. The world's flag
 * grid and water registry are the shared state, and they are looked up afresh for each operation
 * because the world may be absent.
 */
#include "GdWater.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "BaseStream.h"
#include "GdIdAdministration.h"
#include "GdReadReplacements.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"

namespace {
// Version 1 stored the index of an old colour preset; eight of them existed, the rest fall back.
const char* const kOldColorPresets[] = {"default", "Lake1",   "Lake2",   "Lake3",
                                        "Lake4",   "default", "default", "default"};

struct SWaterCell {
    int64_t x;
    int64_t z;
};

CGdWorld* World() {
    return CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
}

// Rounds down, not towards zero, so a point just off the map stays off it: with cells of 1.4, x =
// 3.0 gives cell 2 and x = -0.1 gives cell -1, which the grid does not contain.
SWaterCell StartCell(const CMatVector3& position) {
    return SWaterCell{CGdWater::CellOf(std::floor(double(position.x) * CGdWorld::kInverseCellSize)),
                      CGdWater::CellOf(std::floor(double(position.z) * CGdWorld::kInverseCellSize))};
}

// Carries cell indices, not world units, in a vector, as the world's cell functions called below
// are given them.
CMatVector2 CellPoint(const SWaterCell& cell) {
    return CMatVector2(float(cell.x), float(cell.z));
}

// Queues without any test, so a cell can wait in the queue several times or lie off the map; the
// loops sort that out when they take it off.
void PushNeighbours(std::deque<SWaterCell>& queue, const SWaterCell& cell) {
    queue.push_back({cell.x - 1, cell.z});
    queue.push_back({cell.x + 1, cell.z});
    queue.push_back({cell.x, cell.z - 1});
    queue.push_back({cell.x, cell.z + 1});
}
}  // namespace

CGdWater::CGdWater(const CMatVector3& position, const SWaterData& data, uint32_t formatVersion)
    : CGdEntityGrounded(CATEGORY_WATER, position),
      m_FormatVersion(formatVersion),
      m_Level(data.Level),
      m_Type(data.Type),
      m_ColorParameters(data.ColorParameters),
      m_WaveParameters(data.WaveParameters),
      m_LavaParameters(data.LavaParameters) {
    // The id has to be settled before CreateArea writes it into the cells. A throwing constructor
    // does not run ~CGdWater, so the hold member is what takes the entry out again.
    if (CGdWorld* world = World()) {
        HoldRegistration();
        m_WaterId = world->GetWaterRegistry().AllocateWaterId(this);
    }
    CGdWater::UpdateBounds(position);
    CreateArea(false);
}

CGdWater::CGdWater(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityGrounded(CATEGORY_WATER, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // The whole byte is kept because bit 7 decides legacy mode; only the range check and the field
    // layout use the plain number, so 0x85 is read as version 5.
    m_FormatVersion = version;
    const uint8_t plain = version & 0x7F;
    if (plain < 1 || plain > kVersion)
        throw std::runtime_error("CGdWater::CGdWater: mapfile: wrong version!");
    uint8_t type = 0;
    in >> m_Level >> type;
    m_Type = type;
    CGdReadReplacements replaced;
    replaced.KeepWithin("Level", m_Level, -kPositionLimit, kPositionLimit, kDryLevel);
    if (plain == 1) {
        // In version 1 the type byte doubles as the preset index: 2 gives "Lake2", while 9 lies
        // past the table and gives "default".
        m_ColorParameters = type < std::size(kOldColorPresets) ? kOldColorPresets[type] : "default";
        m_WaveParameters = "default";
    } else {
        in >> m_ColorParameters;
        // The lava name sits between the other two from version 4 on, and the id follows only in
        // version 5. Older records keep id 0, which is never entered into the registry.
        if (plain >= 4) in >> m_LavaParameters;
        in >> m_WaveParameters;
        if (plain == 5) in >> m_WaterId;
    }
    replaced.Report(".\\GdWater.cpp", __LINE__, "CGdWater::CGdWater", "impossible level",
                    "ID: " + std::to_string(GetID()));
    CGdWorld* world = World();
    if (world && m_WaterId != 0) {
        HoldRegistration();
        world->GetWaterRegistry().Register(m_WaterId, this);
    }
    CreateArea(true);
}

CGdWater::~CGdWater() {
    // RemoveArea asks the registry which cells belong to this water, so it runs before the entry
    // is taken out.
    RemoveArea();
    m_Registration.Undo();
}

void CGdWater::HoldRegistration() {
    // The world is reached again when the entry goes (it may be gone by then); a water read later under
    // the same id took the entry over: that one keeps it.
    m_Registration.Hold([water = static_cast<const CGdEntity*>(this)] {
        if (CGdWorld* world = World()) world->GetWaterRegistry().Unregister(water);
    });
}

int64_t CGdWater::CellOf(double whole) {
    // Also false for NaN.
    if (!(std::fabs(whole) < 0x1p62)) return -1;
    // Below 2^62 the conversion is defined, and the flood's steps to neighbouring cells cannot
    // overflow.
    return int64_t(whole);
}

float CGdWater::GetCellGround(const CGdWorld& world, int64_t column, int64_t row, bool legacy) {
    const float x = float(column), z = float(row);
    const float h = world.GetTileHeight(x, z);
    if (legacy) return h;
    // One low corner is enough to flood a cell: with samples 3, 3, 3 and 1 and level 2 the lowest
    // is 1, so the cell is taken, while a legacy water that samples a 3 leaves it dry.
    return std::min({h, world.GetTileHeight(x + 1.0f, z), world.GetTileHeight(x, z + 1.0f),
                     world.GetTileHeight(x + 1.0f, z + 1.0f)});
}

CGdWater::SWaterData CGdWater::GetData() const {
    return SWaterData{m_Level, m_Type, m_ColorParameters, m_WaveParameters, m_LavaParameters};
}

// --- records ---

void CGdWater::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityGrounded::Save(out, mode, links);
    out << uint8_t(IsLegacy() ? (kVersion | kLegacyBit) : kVersion) << m_Level << uint8_t(m_Type);
    // The order must match the reading constructor. A water read from an older record is written
    // with all the fields of version 5, id 0 included.
    out << m_ColorParameters << m_LavaParameters << m_WaveParameters << m_WaterId;
}

void CGdWater::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityGrounded::Crc(checksum);
    // The preset names and the water id are not fed here, so changing only those leaves this part
    // of the checksum as it was.
    checksum << m_Level << uint8_t(m_Type);
}

// --- the area ---

bool CGdWater::IsOffMap(const CMatVector2& point) {
    const CGdWorld* world = World();
    if (!world) return true;
    const SWaterCell cell = StartCell(CMatVector3(point.x, 0.0f, point.y));
    return !world->GetWorldFlags().Contains(cell.x, cell.z);
}

void CGdWater::CreateArea(bool rejoin) {
    CGdWorld* world = World();
    if (!world) return;
    const CGdByteGrid& flags = world->GetWorldFlags();
    const CGdWaterRegistry& registry = world->GetWaterRegistry();
    const bool legacy = IsLegacy();
    // Cells of this water met again while re-joining; each is entered once.
    rejoin = rejoin && m_WaterId != 0;
    // An ordinary flood needs no visited list, since the water flag it sets stops a second entry.
    // Re-joining passes through its own flagged cells, so it would circle for ever without these
    // marks.
    std::vector<bool> rejoined(rejoin ? size_t(flags.GetWidth()) * flags.GetHeight() : 0, false);

    std::deque<SWaterCell> queue{StartCell(GetWorldPosition())};
    while (!queue.empty()) {
        const SWaterCell cell = queue.front();
        queue.pop_front();
        const double cx = (double(cell.x) + 0.5) * CGdWorld::kCellSize;
        const double cz = (double(cell.z) + 0.5) * CGdWorld::kCellSize;
        // Cells off the map are dropped without ending the flood, so a lake may run up to the
        // edge. Contains also has to come before the casts below, which would wrap a negative
        // index.
        if (!world->IsInsideWorld(CMatVector2(float(cx), float(cz))) || !flags.Contains(cell.x, cell.z))
            continue;
        const uint8_t cellFlags = flags.Get(uint32_t(cell.x), uint32_t(cell.z));
        // A blocked cell is a wall: water neither enters it nor spreads through it.
        if (cellFlags & CGdWorld::FLAG_WATER_BLOCK) continue;
        const size_t index = size_t(cell.z) * flags.GetWidth() + size_t(cell.x);
        if (cellFlags & CGdWorld::FLAG_WATER) {
            // Flagged cells stop the flood, so a touching water keeps its cells; only a re-joining
            // water enters those registered under its own id, once each.
            if (!rejoin || rejoined[index] || registry.GetCell(cell.x, cell.z) != m_WaterId) continue;
        }
        const double h = GetCellGround(*world, cell.x, cell.z, legacy);
        // Ground above the level forms the shore: its neighbours are not queued from here.
        if (!IsUnderLevel(h, m_Level)) continue;
        if (rejoin) rejoined[index] = true;
        // With level 10, ground at 9.5 is still shallow and ground at 9.25 is deep.
        const bool shallow = double(m_Level) - h <= kShallowDepth;
        world->SetWaterCell(CellPoint(cell), m_Level, shallow ? 1 : 0, m_WaterId);
        PushNeighbours(queue, cell);
    }
}

// Starts at the water's own start cell and spreads over connected flagged cells; level and terrain
// play no part. If the start cell does not carry this water, nothing is cleared.
void CGdWater::RemoveArea() {
    CGdWorld* world = World();
    if (!world) return;
    const CGdByteGrid& flags = world->GetWorldFlags();
    const CGdWaterRegistry& registry = world->GetWaterRegistry();
    std::deque<SWaterCell> queue{StartCell(GetWorldPosition())};
    while (!queue.empty()) {
        const SWaterCell cell = queue.front();
        queue.pop_front();
        const double x = double(cell.x) * CGdWorld::kCellSize, z = double(cell.z) * CGdWorld::kCellSize;
        if (!world->IsInsideWorld(CMatVector2(float(x), float(z))) || !flags.Contains(cell.x, cell.z))
            continue;
        if (!(flags.Get(uint32_t(cell.x), uint32_t(cell.z)) & CGdWorld::FLAG_WATER)) continue;
        // A water with an id clears only its own cells, so that a touching water keeps its area. Waters
        // of old records (id 0) clear every water cell connected to their start.
        if (m_WaterId != 0 && registry.GetCell(cell.x, cell.z) != m_WaterId) continue;
        // Clearing the flag also marks the cell as done: a second visit finds no water and stops.
        // It must therefore happen here, or the loop would not end.
        world->ClearCellFlags(CellPoint(cell), CGdWorld::FLAG_WATER | CGdWorld::FLAG_DEEP_WATER);
        PushNeighbours(queue, cell);
    }
}
