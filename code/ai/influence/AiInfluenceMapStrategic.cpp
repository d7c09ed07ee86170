/*
 * Keeps per-cell counts of a clan's entities in 16-bit layers and spreads some of them into
 * influence layers that fade with distance. CAiInfluenceMapStrategic picks a store by kind and
 * forwards adding, removing and spreading to it; the store chooses the layer to count in and does
 * the arithmetic. Counting and spreading are separate: an influence layer shows the counts as they
 * were at the last Propagate, so it must be run again after entities have changed. Cells come from
 * the shared grid, and the spread also reads the blocked layer of the resource map, which must
 * have the same number of cells.
 */
#include "AiInfluenceMapStrategic.h"

#include <cassert>

#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceSweep.h"
#include "BaseStream.h"
#include "GdFigure.h"

namespace {
std::unique_ptr<CAiInfluenceMapData> AiStrategicStore(int32_t kind) {
    const uint32_t cells = CAiInfluenceMapGrid::Instance().GetCellCount();
    if (kind == CAiInfluenceMapStrategic::KIND_FRIENDLY) return std::make_unique<CAiInfluenceMapStrategicFriendly>(cells);
    if (kind == CAiInfluenceMapStrategic::KIND_HOSTILE) return std::make_unique<CAiInfluenceMapStrategicHostile>(cells);
    return nullptr;
}
}  // namespace

CAiInfluenceMapDataStrategic::CAiInfluenceMapDataStrategic(uint32_t layers, uint32_t cells, uint32_t keptLayer,
                                                           uint32_t workerLayer, uint32_t warriorLayer)
    : CAiInfluenceMapData(layers, cells),
      m_KeptLayer(keptLayer),
      m_WorkerLayer(workerLayer),
      m_WarriorLayer(warriorLayer) {}

void CAiInfluenceMapDataStrategic::Save(CBaseStreamOutput& out, int mode) const {
    if (mode != 2) return;
    const Layer& kept = m_Layers[m_KeptLayer];
    out << kVersion << uint32_t(kept.size());
    // Cells are widened to 32 bits, the width Load reads back. The other layers are not written,
    // so a loaded store has its counts only after the entities are entered again.
    for (uint16_t value : kept) out << uint32_t(value);
}

void CAiInfluenceMapDataStrategic::Load(CBaseStreamInput& in, int mode) {
    if (mode != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) return;
    const uint32_t count = BaseReadCount(in, sizeof(uint32_t));
    Layer& kept = m_Layers[m_KeptLayer];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        in >> value;
        // The value is read even when its cell lies past the layer, so that the stream ends up
        // behind the record when the saved map was larger.
        if (i < kept.size()) kept[i] = uint16_t(value);
    }
}

// The layer follows from the figure's task at the time of the call. An add and its later removal
// cancel out only if the task was 1 at both or at neither, and if x and z lie in the same cell.
void CAiInfluenceMapDataStrategic::Enter(const CGdEntity& entity, bool add, float x, float z) {
    uint32_t layer = kNoLayer;
    if (entity.GetCategory() == CGdEntity::CATEGORY_FIGURE) {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        if (figure) layer = figure->GetTask() == 1 ? m_WorkerLayer : m_WarriorLayer;
    } else if (entity.GetCategory() == CGdEntity::CATEGORY_BUILDING) {
        layer = m_WorkerLayer;
    }
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    // An empty grid has no cell to index, so this test has to come before CellIndexAtWorld.
    if (layer == kNoLayer || grid.GetCellCount() == 0) return;
    uint16_t& value = m_Layers[layer][grid.CellIndexAtWorld(x, z)];
    // A removal of an entity never entered (say a team change of a stranger) stops at 0.
    if (add) {
        AiInfluenceAddSaturating(value, 1);
    } else {
        AiInfluenceSubtractFloored(value, 1);
    }
}

void CAiInfluenceMapDataStrategic::Spread(uint32_t source, uint32_t target, float decay, uint8_t iterations) {
    Layer& targetCells = m_Layers.at(target);
    const Layer& sourceCells = m_Layers.at(source);
    // Starting from zero makes the result depend on the present counts alone and not on the
    // previous spread.
    std::fill(targetCells.begin(), targetCells.end(), uint16_t(0));
    const CAiInfluenceMapData* resources = CAiInfluenceMapResource::Instance().GetData();
    const Layer& blockedCells = resources->GetLayer(CAiInfluenceMapResource::LAYER_BLOCKED);
    assert(blockedCells.size() == targetCells.size());
    // Covers builds in which assert is compiled out: the sweeps index all three arrays with the
    // same cell number. The target then stays all zero.
    if (blockedCells.size() != targetCells.size()) return;

    uint16_t* t = targetCells.data();
    const uint16_t* s = sourceCells.data();
    const uint16_t* blocked = blockedCells.data();
    const double factor = decay;
    // With decay 0.5, a neighbour counting 3 entities and still at influence 0 gives (0 + 300) ×
    // 0.5 = 150. The next cell in the same sweep sees that 150 and a count of 0 and gains 75, then
    // 37, so truncation finally ends the trail. A cell blocked with 1 still gains here but passes
    // nothing on.
    auto update = [t, s, blocked, factor](uint32_t c, uint32_t n) {
        if (blocked[c] >= 2) return;
        const uint32_t gain =
            blocked[n] != 0 ? 0u : AiInfluenceLow16((double(t[n]) + 100.0 * double(s[n])) * factor);
        AiInfluenceAddSaturating(t[c], gain);
    };
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    // The target is not cleared between rounds, so each iteration adds to the last. With
    // mirrorFirst false a border cell is its own neighbour and gains from its own count.
    for (uint8_t i = 0; i < iterations; ++i) AiInfluenceSweeps(grid.GetCountX(), grid.GetCountZ(), false, update);
}

CAiInfluenceMapStrategicFriendly::CAiInfluenceMapStrategicFriendly(uint32_t cells)
    : CAiInfluenceMapDataStrategic(4, cells, LAYER_KEPT, LAYER_WORKERS, LAYER_WARRIORS) {}

// Only workers and buildings make territory; the warrior counts stay unspread.
void CAiInfluenceMapStrategicFriendly::Propagate(float decay, uint8_t iterations) {
    Spread(LAYER_WORKERS, LAYER_TERRITORY, decay, iterations);
}

CAiInfluenceMapStrategicHostile::CAiInfluenceMapStrategicHostile(uint32_t cells)
    : CAiInfluenceMapDataStrategic(5, cells, LAYER_KEPT, LAYER_WORKERS, LAYER_WARRIORS) {}

void CAiInfluenceMapStrategicHostile::Propagate(float decay, uint8_t iterations) {
    Spread(LAYER_WORKERS, LAYER_WORKER_INFLUENCE, decay, iterations);
    Spread(LAYER_WARRIORS, LAYER_WARRIOR_INFLUENCE, decay, iterations);
}

CAiInfluenceMapStrategic::CAiInfluenceMapStrategic(int32_t kind) : CAiInfluenceMap(AiStrategicStore(kind)), m_Kind(kind) {}

void CAiInfluenceMapStrategic::Spread(float decay, uint32_t iterations) {
    // The count is cut to 8 bits, so iterations must stay below 256; 256 would arrive as 0 and
    // leave the influence layers merely cleared.
    if (CAiInfluenceMapData* data = GetData()) data->Propagate(decay, uint8_t(iterations));
}

void CAiInfluenceMapStrategic::AddEntity(const CGdEntityPositioned& entity) {
    const CMatVector3& position = entity.GetWorldPosition();
    if (CAiInfluenceMapData* data = GetData()) data->Enter(entity, true, position.x, position.z);
}

void CAiInfluenceMapStrategic::RemoveEntity(const CGdEntityPositioned& entity) {
    const CMatVector3& position = entity.GetWorldPosition();
    RemoveEntityAt(entity, position.x, position.z);
}

// After a move the entity already reports its new position, so the caller passes the old one here
// to take it out of the cell it was counted in.
void CAiInfluenceMapStrategic::RemoveEntityAt(const CGdEntityPositioned& entity, float x, float z) {
    if (CAiInfluenceMapData* data = GetData()) data->Enter(entity, false, x, z);
}

uint16_t CAiInfluenceMapStrategic::GetValue(int32_t x, int32_t y, uint32_t layer) const {
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const CAiInfluenceMapData* data = GetData();
    // The signs are tested before the casts, since a negative coordinate would turn into a huge
    // unsigned one. The layer test keeps GetLayer from throwing.
    if (!data || x < 0 || y < 0 || uint32_t(x) >= grid.GetCountX() || uint32_t(y) >= grid.GetCountZ() ||
        layer >= data->GetLayerCount()) {
        return 0;
    }
    return data->GetLayer(layer)[grid.CellIndex(uint32_t(x), uint32_t(y))];
}
