/*
 * Holds a world's path data behind a single instance and keeps its parts consistent. Queries turn
 * world points into grid points with ToGrid, then ask the fine grid or the rectangle world.
 * Blocking changes are applied at once or queued until ApplyPendingBlocking, depending on
 * BlockingState. The length cache is keyed by rectangle addresses, so it is emptied when blockers
 * change or rectangles are rebuilt; blocker changes applied in a ready world also restart the
 * scheduled searches.
 */
#include "GdPathManager.h"

#include <algorithm>
#include <stdexcept>

#include "BaseAssert.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdPathFootprint.h"
#include "GdPathLLPGrid.h"
#include "GdPathWaypointBuilder.h"
#include "MatMatrix43.h"
#include "MatVector3.h"
#include "PathRect.h"
#include "PathRectWorld.h"
#include "PathScheduler.h"

namespace {
// A function-local static is built on first use, so callers do not depend on the initialisation
// order of other sources.
std::unique_ptr<CGdPathManager>& PathManagerInstance() {
    static std::unique_ptr<CGdPathManager> instance;
    return instance;
}

const char* const kNoInstance = "PathManager needs to be created first !!";
}  // namespace

CGdPathManager& CGdPathManager::Create(uint16_t width, uint16_t height, const CGdBitGrid& blockBits) {
    // The old instance is destroyed before the new one is built, so the two never exist together.
    PathManagerInstance().reset();
    PathManagerInstance().reset(new CGdPathManager(width, height, blockBits));
    return *PathManagerInstance();
}

void CGdPathManager::Destroy() {
    PathManagerInstance().reset();
}

CGdPathManager& CGdPathManager::GetInstance() {
    if (!PathManagerInstance()) {
        AssertFailedMsg("code/gd/gdpathmanager", 211, "CGdPathManager::GetInstance", "%s", kNoInstance);
        // Going on from the report must not hand out a null reference.
        throw std::logic_error(kNoInstance);
    }
    return *PathManagerInstance();
}

bool CGdPathManager::HasInstance() {
    return PathManagerInstance() != nullptr;
}

std::unique_ptr<CGdPathManager> CGdPathManager::Exchange(std::unique_ptr<CGdPathManager> instance) {
    // After the swap the parameter holds the previous instance, which passes to the caller
    // undestroyed.
    PathManagerInstance().swap(instance);
    return instance;
}

// The grid must come first, since the rectangle world and both views refer to it; the rectangle
// map in turn needs the rectangle world's index.
CGdPathManager::CGdPathManager(uint16_t width, uint16_t height, const CGdBitGrid& blockBits) {
    // The doubled size has to fit 16 bits, so a side may have at most 32767 tiles; 100 tiles give
    // 200 cells.
    const uint16_t cellsX = uint16_t(2 * width), cellsY = uint16_t(2 * height);
    m_Grid = std::make_unique<CGdPathLLPGrid>(cellsX, cellsY);
    // The scheduler is given the address of the budget member, not its value.
    m_Scheduler = std::make_unique<CGdPathScheduler>(&m_SearchBudget);
    m_RectWorld = std::make_unique<CPathRectWorld>(cellsX, cellsY, &blockBits, *m_Grid);
    m_RectMap = std::make_unique<CPathRectWorldMap>(m_RectWorld->GetIndex());
    m_LLPMap = std::make_unique<CGdPathLLPMap>(0.7f, 1, *m_Grid);
    m_AviaticLLPMap = std::make_unique<CGdPathAviaticLLPMap>(1, 0.7f, *m_Grid);
    m_WaypointBuilder = std::make_unique<CGdPathWaypointBuilder>();
    m_SearchBudget = kSearchBudget;
}

CGdPathManager::~CGdPathManager() {
    m_PathLengthCache.clear();
}

// The added half makes a later truncation pick the nearest grid index: 7.0 becomes about 10.5 and
// cell 10, 0.4 becomes about 1.07 and cell 1.
CMatVector2 CGdPathManager::ToGrid(const CMatVector2& world) {
    const float x = world.x * kWorldToGrid;
    const float y = world.y * kWorldToGrid;
    return CMatVector2(x + 0.5f, y + 0.5f);
}

// --- queries ---

uint8_t CGdPathManager::GetLLPCellValue(const CMatVector2& pos) const {
    return GetLLPCellValueAtGrid(ToGrid(pos));
}

uint8_t CGdPathManager::GetLLPCellValueAtGrid(const CMatVector2& gridPoint) const {
    // Tested as floats before the casts, because converting a negative or NaN value to unsigned is
    // undefined.
    if (!m_Grid->IsInside(gridPoint.x, gridPoint.y)) return CGdPathLLPGrid::kBlocked;
    return m_Grid->Get(uint32_t(gridPoint.x), uint32_t(gridPoint.y));
}

uint8_t CGdPathManager::GetLLPCellValueAt(uint32_t x, uint32_t y) const {
    return m_Grid->Get(x, y);
}

CPathSector* CGdPathManager::GetSectorAt(const CMatVector2& pos) const {
    return GetSectorAtGrid(ToGrid(pos));
}

CPathSector* CGdPathManager::GetSectorAtGrid(const CMatVector2& gridPoint) const {
    return m_RectWorld->GetSectorAt(gridPoint);
}

bool CGdPathManager::IsSameSector(const CMatVector2& a, const CMatVector2& b) const {
    return m_RectWorld->IsSameSector(ToGrid(a), ToGrid(b));
}

bool CGdPathManager::IsSameSector(const CMatVector3& a, const CMatVector3& b) const {
    return IsSameSector(CMatVector2(a.x, a.z), CMatVector2(b.x, b.z));
}

CPathRect* CGdPathManager::GetPathRect(float x, float z) const {
    const CMatVector2 g = ToGrid(CMatVector2(x, z));
    // Written as negated comparisons so that NaN is rejected too.
    if (!(g.x >= 0.0f) || !(g.y >= 0.0f)) return nullptr;
    // For the class test, points past the far edge count as the last cell: with 200 columns, 205
    // becomes 199.9 and so column 199.
    const float cx = std::min(g.x, float(m_Grid->GetWidth()) - 0.1f);
    const float cy = std::min(g.y, float(m_Grid->GetHeight()) - 0.1f);
    if (GetLLPCellValueAtGrid(CMatVector2(cx, cy)) == CGdPathLLPGrid::kBlocked) return nullptr;
    return m_RectWorld->GetRectAt(g);
}

bool CGdPathManager::IsShapeFree(const CMatMatrix43& transform, const CGeoMesh& shape, bool withMargin) {
    return m_RectWorld->IsShapeFree(transform, shape, withMargin);
}

bool CGdPathManager::IsFootprintFree(const SGdPathFootprint& placement, bool useSecondRaster) const {
    return m_RectWorld->IsFootprintFree(placement.rasters[useSecondRaster ? 1 : 0], placement.offsetX,
                                        placement.offsetY);
}

void CGdPathManager::GetSearchBudgetUsage(uint32_t& budget, uint32_t& used) const {
    budget = uint32_t(m_Scheduler->GetNominalBudget());
    // With a nominal budget of 10000 and 7500 left, 2500 is reported as used.
    used = uint32_t(m_Scheduler->GetNominalBudget() - m_Scheduler->GetBudgetLeft());
}

void CGdPathManager::RestartSearches() {
    m_Scheduler->RestartAll();
}

void CGdPathManager::BuildWaypoints(const CMatVector2& from, const std::vector<CPathRect*>& path,
                                    std::vector<CMatVector2>& out, const CMatVector2& to, bool appendTarget) const {
    m_WaypointBuilder->Build(from, path, out, to, appendTarget);
}

// --- blocking ---

uint32_t CGdPathManager::BlockingState() const {
    // Without an administration the world counts as ready, so changes take effect immediately.
    return CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetState()
                                              : uint32_t(CGdIdAdministration::STATE_READY);
}

void CGdPathManager::SetEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, bool noSplit) {
    const uint32_t state = BlockingState();
    const CMatMatrix43 transform = entity.GetTransform();
    if (state == CGdIdAdministration::STATE_READY) {
        m_RectWorld->AddBlocker(&entity, transform, shape, noSplit, true);
        // Comes after the change, so that restarted goals look up the new rectangles instead of
        // keeping pointers to replaced ones.
        RestartSearches();
    } else if (state == CGdIdAdministration::STATE_EDITOR) {
        m_RectWorld->AddBlocker(&entity, transform, shape, noSplit, false);
    } else {
        m_RectWorld->QueueBlocker(&entity, transform, shape);
    }
    m_PathLengthCache.clear();
}

// Takes the transform separately because the entity may already have moved, while the shape has to
// be removed from where it was registered.
void CGdPathManager::RemoveEntityBlockingAt(const CGdEntityPositioned& entity, const CGeoMesh& shape,
                                            const CMatMatrix43& transform) {
    if (BlockingState() == CGdIdAdministration::STATE_EDITOR) {
        m_RectWorld->RemoveBlocker(&entity, transform, shape, false);
    } else {
        m_RectWorld->RemoveBlocker(&entity, transform, shape, true);
        RestartSearches();
    }
    m_PathLengthCache.clear();
}

void CGdPathManager::RemoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape) {
    const uint32_t state = BlockingState();
    if (state == CGdIdAdministration::STATE_READY || state == CGdIdAdministration::STATE_EDITOR) {
        RemoveEntityBlockingAt(entity, shape, entity.GetTransform());
    } else {
        // In the remaining states the shape was only queued, so dropping its queue entry is
        // enough.
        m_RectWorld->UnqueueBlocker(&entity);
    }
    m_PathLengthCache.clear();
}

void CGdPathManager::MoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape,
                                        const CMatMatrix43& oldTransform, bool noSplit) {
    const uint32_t state = BlockingState();
    const CMatMatrix43 current = entity.GetTransform();
    if (state == CGdIdAdministration::STATE_READY || state == CGdIdAdministration::STATE_EDITOR) {
        // Only rotation and the ground position count; a pure change of height leaves the
        // blocking, and thus the running searches, alone.
        if (current.RotationDiffers(oldTransform) || current.t.x != oldTransform.t.x ||
            current.t.z != oldTransform.t.z) {
            // The old placement goes first, then SetEntityBlocking registers the entity's current
            // transform.
            RemoveEntityBlockingAt(entity, shape, oldTransform);
            SetEntityBlocking(entity, shape, noSplit);
        }
    } else {
        // The earlier entry is withdrawn so that the old placement is not applied along with the
        // new one.
        m_RectWorld->UnqueueBlocker(&entity);
        m_RectWorld->QueueBlocker(&entity, current, shape);
    }
    m_PathLengthCache.clear();
}

// Leaves the length cache alone, since the rectangles that key it are not replaced here.
void CGdPathManager::RefreshRegion(const SPathTileRegion& region, bool blockGridOnly) {
    m_RectWorld->RefreshRegion(region, blockGridOnly);
}

void CGdPathManager::ApplyPendingBlocking(int32_t rebuildLocally) {
    m_RectWorld->ApplyQueuedBlockers(rebuildLocally != 0);
    // Rectangles were replaced: cached lengths would be keyed by stale addresses.
    m_PathLengthCache.clear();
}

// Replaces the rectangles whatever the state, so the cache goes with them; scheduled searches are
// not restarted here.
void CGdPathManager::RebuildAll() {
    m_RectWorld->RebuildAll();
    m_PathLengthCache.clear();
}
