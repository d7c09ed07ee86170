/*
 * Keeps the amount and kind of tracked deposits per grid cell and spreads them into one layer per
 * kind. The constructor enters the deposits already in the world, marks blocked cells and spreads
 * all three kinds. From then on the listener callbacks change only the amount and kind layers; the
 * spread layers stay as they were until Recompute runs for their kind. What is taken out of a cell
 * must match what was entered there, so each handler works with the cell and amount that were
 * entered.
 */
#include "AiInfluenceMapResource.h"

#include <memory>

#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceSweep.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdObjectResource.h"
#include "GdPathManagerService.h"
#include "GdTriggerManager.h"

namespace {
std::unique_ptr<CAiInfluenceMapResource>& AiResourceMapSlot() {
    static std::unique_ptr<CAiInfluenceMapResource> instance;
    return instance;
}

constexpr const char* kAiResourceMapLabel = "CAiInfluenceMapResource::CAiInfluenceMapResource";
constexpr const char* kAiResourceMapAddLabel = "CAiInfluenceMapResource::Add";
}  // namespace

CAiInfluenceMapResource& CAiInfluenceMapResource::Instance() {
    std::unique_ptr<CAiInfluenceMapResource>& slot = AiResourceMapSlot();
    if (!slot) {
        slot.reset(new CAiInfluenceMapResource());
        CAiDataStore::AddCleanUp(&CAiInfluenceMapResource::DestroyInstance);
    }
    return *slot;
}

bool CAiInfluenceMapResource::HasInstance() { return AiResourceMapSlot() != nullptr; }

void CAiInfluenceMapResource::DestroyInstance() { AiResourceMapSlot().reset(); }

CAiInfluenceMapResource::CAiInfluenceMapResource()
    : CAiInfluenceMap(std::make_unique<CAiInfluenceMapResourceData>(CAiInfluenceMapGrid::Instance().GetCellCount())) {
    m_IdListening.ListenToInstance<CGdIdAdministration>(static_cast<CGdIdAdministrationListener*>(this),
                                                        kAiResourceMapLabel);
    // Deposits that exist already are entered by this walk; OnEntityCreate handles those reported
    // later.
    CGdEntityIterator resources(CGdEntity::CATEGORY_RESOURCE_OBJECT);
    while (CGdEntity* entity = resources.Next()) {
        auto* resource = dynamic_cast<CGdObjectResource*>(entity);
        if (!resource || !IsTracked(*resource)) continue;
        Add(*resource);
        uint32_t& count = m_DepositCounts[int32_t(resource->GetGood())];
        // Stops at the highest value rather than wrapping to 0. The handlers below leave these
        // counts alone.
        if (count != 0xFFFFFFFFu) ++count;
    }
    ComputeBlocked();
    Recompute(KIND_STONE);
    Recompute(KIND_SILVER);
    Recompute(KIND_LENYA);
}

CAiInfluenceMapResource::~CAiInfluenceMapResource() {
    m_Listened.clear();
    m_IdListening.Undo();
}

// Takes 16 points per cell, at 1/8, 3/8, 5/8 and 7/8 of each axis, and marks the cell when at
// least half have path value 0: 8 such points give 1, 7 give 0. For x = 3 the samples lie at
// 3.125, 3.375, 3.625 and 3.875, clear of the cell's borders.
void CAiInfluenceMapResource::ComputeBlocked() {
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const IGdPathManager& paths = IGdPathManager::Get();
    CAiInfluenceMapData::Layer& blocked = Cells(LAYER_BLOCKED);
    for (uint32_t x = 0; x < grid.GetCountX(); ++x) {
        for (uint32_t z = 0; z < grid.GetCountZ(); ++z) {
            uint32_t count = 0;
            for (uint32_t a = 0; a < 4; ++a) {
                for (uint32_t b = 0; b < 4; ++b) {
                    float worldX = 0.0f;
                    float worldZ = 0.0f;
                    grid.CellToWorld(float(double(x) + 0.125 + 0.25 * a), float(double(z) + 0.125 + 0.25 * b),
                                     worldX, worldZ);
                    if (paths.GetLLPCellValue(worldX, worldZ) == 0) ++count;
                }
            }
            blocked[grid.CellIndex(x, z)] = count >= 8 ? 1 : 0;
        }
    }
}

bool CAiInfluenceMapResource::IsTracked(const CGdObjectResource& resource) const {
    return CAiDataStore::Instance().IsTrackedResourceKind(int32_t(resource.GetGood()));
}

// A world without extent has no cells to enter anything into.
bool CAiInfluenceMapResource::HasCells() const { return CAiInfluenceMapGrid::Instance().GetCellCount() != 0; }

// Uses the present position, so after a move it no longer names the cell the deposit was entered
// in.
uint32_t CAiInfluenceMapResource::CellOf(const CGdObjectResource& resource) const {
    const CMatVector3& position = resource.GetWorldPosition();
    return CAiInfluenceMapGrid::Instance().CellIndexAtWorld(position.x, position.z);
}

void CAiInfluenceMapResource::Unlisten(CGdObjectResource& resource) {
    m_Listened.erase(&resource);
}

void CAiInfluenceMapResource::Add(CGdObjectResource& resource) {
    if (!IsTracked(resource) || !HasCells()) return;
    // A deposit already in the table is not listened to twice, but its amount is added on every
    // call. A caller entering it again must take it out first.
    if (const auto [entry, added] = m_Listened.try_emplace(&resource); added)
        entry->second.Listen(resource, static_cast<CGdObjectResourceListener*>(this), kAiResourceMapAddLabel);
    const uint32_t cell = CellOf(resource);
    AddSaturating(cell, LAYER_AMOUNT, resource.GetResourceAmountCurrent());
    // A cell holds one kind, that of the first deposit: 300 of stone followed by 200 of silver
    // read as 500 of stone.
    if (Cells(LAYER_KIND)[cell] == 0) SetValue(cell, LAYER_KIND, uint16_t(resource.GetGood()));
}

void CAiInfluenceMapResource::Remove(CGdObjectResource& resource) {
    // During teardown the layers are left alone, and this returns before IsTracked asks the data
    // store.
    if (CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_TEARDOWN) return;
    if (IsTracked(resource)) TakeOut(resource);
}

void CAiInfluenceMapResource::RemoveAndUnlisten(CGdObjectResource& resource) {
    if (!IsTracked(resource)) return;
    Unlisten(resource);
    TakeOut(resource);
}

void CAiInfluenceMapResource::TakeOut(const CGdObjectResource& resource) {
    if (HasCells()) TakeOut(resource, CellOf(resource));
}

// The cell is a parameter because a moved deposit must leave its old cell. The amount subtracted
// is the current one, which equals the amount entered as long as OnAmountChanged has followed
// every change.
void CAiInfluenceMapResource::TakeOut(const CGdObjectResource& resource, uint32_t cell) {
    Subtract(cell, LAYER_AMOUNT, resource.GetResourceAmountCurrent());
    // The kind stays while other deposits still have an amount here: 500 less 300 leaves 200 and
    // the kind; only 0 frees the cell for another kind.
    if (Cells(LAYER_AMOUNT)[cell] == 0) SetValue(cell, LAYER_KIND, 0);
}

// 0 means that the kind has no spread layer, and Recompute then does nothing, so no spread layer
// may have index 0.
uint32_t CAiInfluenceMapResource::PropagatedLayer(int32_t kind) {
    switch (kind) {
        case KIND_STONE: return LAYER_STONE;
        case KIND_SILVER: return LAYER_SILVER;
        case KIND_LENYA: return LAYER_LENYA;
        default: return 0;
    }
}

uint32_t CAiInfluenceMapResource::GetRecomputeStep(int32_t kind) const {
    switch (kind) {
        case KIND_STONE: return m_StoneStep;
        case KIND_SILVER: return m_SilverStep;
        case KIND_LENYA: return m_LenyaStep;
        default: return 0;
    }
}

bool CAiInfluenceMapResource::IsRecomputeDue(int32_t kind, uint32_t step) const {
    // The unsigned difference stays right when the step counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 steps. Exactly kRecomputeInterval steps is not yet due.
    return step - GetRecomputeStep(kind) > kRecomputeInterval;
}

void CAiInfluenceMapResource::Recompute(int32_t kind) {
    const uint32_t targetLayer = PropagatedLayer(kind);
    if (targetLayer == 0) return;
    // Stored for IsRecomputeDue. The return above has dropped unknown kinds, so whatever is
    // neither stone nor silver is lenya.
    const uint32_t step = CGdTriggerManager::GetInstance().GetStep();
    (kind == KIND_STONE ? m_StoneStep : kind == KIND_SILVER ? m_SilverStep : m_LenyaStep) = step;

    CAiInfluenceMapData::Layer& target = Cells(targetLayer);
    // The companion layer directly follows its spread layer; the layer numbering must keep these
    // pairs together.
    CAiInfluenceMapData::Layer& companion = Cells(targetLayer + 1);
    const CAiInfluenceMapData::Layer& amounts = Cells(LAYER_AMOUNT);
    const CAiInfluenceMapData::Layer& kinds = Cells(LAYER_KIND);
    std::fill(companion.begin(), companion.end(), uint16_t(0));
    // Starts again from the raw amounts, with 0 for cells of other kinds, so repeated calls do not
    // pile up earlier spreads.
    for (size_t cell = 0; cell < target.size(); ++cell) target[cell] = kinds[cell] == uint16_t(kind) ? amounts[cell] : 0;

    // A fifth of the neighbour, rounded to float first as the game stored it, added and cut to 16 bits.
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    uint16_t* cells = target.data();
    // A cell of 100 beside a neighbour of 50 becomes 110. Reading and writing the same layer lets
    // a raised cell pass its gain on within the same sweep, so the sweep order affects the result.
    auto spread = [cells](uint32_t c, uint32_t n) {
        const float share = float(0.2 * double(cells[n]));
        cells[c] = AiInfluenceLow16(double(cells[c]) + double(share));
    };
    for (int pass = 0; pass < 2; ++pass) AiInfluenceSweeps(grid.GetCountX(), grid.GetCountZ(), true, spread);
}

void CAiInfluenceMapResource::OnWorldPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) {
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_RESOURCE_OBJECT) return;
    auto* resource = dynamic_cast<CGdObjectResource*>(entity);
    if (!resource) return;
    // Out of the cell it left: taken out where it stands now, the old cell would keep the amount for good.
    if (IsTracked(*resource)) {
        Unlisten(*resource);
        if (HasCells()) TakeOut(*resource, CAiInfluenceMapGrid::Instance().CellIndexAtWorld(previous.x, previous.z));
    }
    // Enters the deposit at its new position and listens to it again, since the entry was dropped
    // above; Add itself skips kinds that are not tracked.
    Add(*resource);
}

void CAiInfluenceMapResource::OnAmountChanged(CGdObjectResource* resource, uint16_t oldAmount, uint16_t newAmount) {
    if (!resource || !IsTracked(*resource) || !HasCells()) return;
    const uint32_t cell = CellOf(*resource);
    // The old amount goes first so that the sum does not hit the ceiling: 65000 with 1000 replaced
    // by 900 gives 64900, while adding first would stop at 65535 and end at 64535.
    Subtract(cell, LAYER_AMOUNT, oldAmount);
    AddSaturating(cell, LAYER_AMOUNT, newAmount);
}

void CAiInfluenceMapResource::OnResourceDestroyed(CGdObjectResource* resource) {
    if (!resource || !IsTracked(*resource)) return;
    Remove(*resource);
    // Done separately because Remove leaves the table entry, keyed by the deposit's address, and
    // returns early during teardown.
    Unlisten(*resource);
}

void CAiInfluenceMapResource::OnEntityCreate(CGdEntity* entity) {
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_RESOURCE_OBJECT) return;
    if (auto* resource = dynamic_cast<CGdObjectResource*>(entity)) Add(*resource);
}

void CAiInfluenceMapResource::OnMapTeardown() {
    // Ends only the listening to the id administration; entries for single deposits stay until
    // they are unlistened or the map is destroyed. The destructor calls Undo once more.
    m_IdListening.Undo();
}
