/*
 * Lays the coarse grid over the world and converts between world points, cells and cell numbers. A
 * single slot holds the current grid: Instance fills it on demand from the world box,
 * ExchangeInstance swaps it, and DestroyInstance, registered as a clean-up with the AI data store,
 * empties it. Each axis has its own count and scale, and the conversions use nothing else.
 */
#include "AiInfluenceMapGrid.h"

#include <bit>
#include <cmath>

#include "AiDataStore.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "MatVector2.h"

namespace {
std::unique_ptr<CAiInfluenceMapGrid>& AiGridInstanceSlot() {
    static std::unique_ptr<CAiInfluenceMapGrid> instance;
    return instance;
}

// The factor is a float constant multiplied in double, as the game's x87 code did.
uint32_t AiGridCellCount(float extent) {
    // An extent of 1024.7 is cut to 1024 and gives 91.43, so 91 cells. A zero, negative or NaN
    // extent fails the comparison below and gives 0.
    const double cells = std::trunc(double(extent)) * double(0.08928572f);
    return cells > 0.0 ? uint32_t(cells) : 0u;
}

// Taken from the cut count, so that the whole cells span the extent exactly: 91 cells over 1024
// units give 0.08887, or about 11.25 units per cell.
float AiGridScale(uint32_t count, float extent) {
    return extent > 0.0f ? float(double(count) / double(extent)) : 0.0f;
}

uint32_t AiGridAxisCell(float coordinate, float scale, uint32_t count) {
    const double cell = std::fabs(double(coordinate) * double(scale));
    // Must come before count - 1, which would wrap to 0xFFFFFFFF for an empty axis.
    if (count == 0) return 0;
    // Compared as double before the cast, so a huge or NaN coordinate ends in the last cell and is
    // never converted out of range.
    return cell < double(count - 1) ? uint32_t(cell) : count - 1;
}
}  // namespace

CAiInfluenceMapGrid& CAiInfluenceMapGrid::Instance() {
    std::unique_ptr<CAiInfluenceMapGrid>& slot = AiGridInstanceSlot();
    if (!slot) {
        const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
        const CGeoAABox box = world ? world->GetWorldBox() : CGeoAABox();
        // Only the far corner counts, as the world begins at 0.
        slot = std::make_unique<CAiInfluenceMapGrid>(box.max.x, box.max.z);
        CAiDataStore::AddCleanUp(&CAiInfluenceMapGrid::DestroyInstance);
    }
    return *slot;
}

bool CAiInfluenceMapGrid::HasInstance() { return AiGridInstanceSlot() != nullptr; }

void CAiInfluenceMapGrid::DestroyInstance() { AiGridInstanceSlot().reset(); }

std::unique_ptr<CAiInfluenceMapGrid> CAiInfluenceMapGrid::ExchangeInstance(std::unique_ptr<CAiInfluenceMapGrid> grid) {
    if (grid) CAiDataStore::AddCleanUp(&CAiInfluenceMapGrid::DestroyInstance);
    // After the swap the parameter holds the previous grid, which the caller then owns. With null
    // the slot is left empty and the next Instance call builds from the world.
    std::swap(grid, AiGridInstanceSlot());
    return grid;
}

CAiInfluenceMapGrid::CAiInfluenceMapGrid(float extentX, float extentZ)
    : m_CountX(AiGridCellCount(extentX)), m_CountZ(AiGridCellCount(extentZ)) {
    m_ScaleX = AiGridScale(m_CountX, extentX);
    m_ScaleZ = AiGridScale(m_CountZ, extentZ);
}

std::unique_ptr<CAiInfluenceMapGrid> CAiInfluenceMapGrid::WithCells(uint32_t countX, uint32_t countZ) {
    std::unique_ptr<CAiInfluenceMapGrid> grid(new CAiInfluenceMapGrid());
    grid->m_CountX = countX;
    grid->m_CountZ = countZ;
    // Fixed rather than derived from an extent, so here cells are 11.2 units whatever the counts.
    grid->m_ScaleX = float(1.0 / 11.2);
    grid->m_ScaleZ = grid->m_ScaleX;
    return grid;
}

void CAiInfluenceMapGrid::WorldToCell(float x, float z, uint32_t& cellX, uint32_t& cellZ) const {
    cellX = AiGridAxisCell(x, m_ScaleX, m_CountX);
    cellZ = AiGridAxisCell(z, m_ScaleZ, m_CountZ);
}

void CAiInfluenceMapGrid::WorldToCellBits(uint32_t xBits, uint32_t zBits, uint32_t& cellX, uint32_t& cellZ) const {
    WorldToCell(std::bit_cast<float>(xBits), std::bit_cast<float>(zBits), cellX, cellZ);
}

void CAiInfluenceMapGrid::CellToWorld(uint32_t cellX, uint32_t cellZ, float& x, float& z) const {
    CellToWorld(float(cellX), float(cellZ), x, z);
}

void CAiInfluenceMapGrid::CellToWorld(float cellX, float cellZ, float& x, float& z) const {
    x = float(double(cellX) / double(m_ScaleX));
    z = float(double(cellZ) / double(m_ScaleZ));
}

uint32_t CAiInfluenceMapGrid::CellIndexAtWorld(float x, float z) const {
    uint32_t cellX = 0;
    uint32_t cellZ = 0;
    WorldToCell(x, z, cellX, cellZ);
    return CellIndex(cellX, cellZ);
}

void CAiInfluenceMapGrid::WorldToCell(const CMatVector2& world, int32_t& x, int32_t& y) const {
    uint32_t cellX = 0;
    uint32_t cellZ = 0;
    WorldToCell(world.x, world.y, cellX, cellZ);
    x = int32_t(cellX);
    y = int32_t(cellZ);
}
