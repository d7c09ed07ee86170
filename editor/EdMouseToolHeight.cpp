/*
 * Three brush tools for the terrain: raising or lowering it, setting it to a fixed height, and
 * smoothing heights or grass. Mouse events only keep the position and the button flags; the work
 * is done in passes, run from Update while a button is held or, in step mode, once per press. Each
 * pass opens one grid access, visits the cells under the brush, records the old value before
 * writing the new one, and commits the access at the end. Releasing a button closes the undo
 * entry, so a whole stroke is undone in one step.
 */
#include "EdMouseToolHeight.h"

#include <QMouseEvent>
#include <algorithm>
#include <vector>

#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdUndoRedoGrass.h"
#include "EdUndoRedoManager.h"
#include "GdGrass.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MatVector2.h"
#include "VisGrass.h"

namespace {

CEdGameWidget* View() { return CEdGameWidget::GetInstance(); }

// The view's brush, or null (a grid tool does nothing without one).
CEdBrush* Brush() { return View() ? View()->GetBrush() : nullptr; }

void FollowMouse(float& x, float& z) {
    if (CEdGameWidget* view = View()) view->GetMousePosition(x, z);
}

void DrawBrush(float x, float z, const float colour[3]) {
    if (CEdBrush* brush = Brush()) brush->DrawFootprint(x, z, colour);
}

// Rim cells of an active range; empty otherwise.
std::vector<CEdBrushRange::STile> ActiveRim(const CEdBrush& brush) {
    std::vector<CEdBrushRange::STile> rim;
    if (brush.m_RangeActive) brush.GetRimCells(rim);
    return rim;
}

// Heights changed: the world takes the grid access and the next save recomputes the flying heights.
void Finish(CGdWorld& world, const CGdWorldGrid& grid) {
    world.Commit(grid);
    if (CEdGameWidget* view = View()) view->SetAviaticMapOutdated(true);
}

const char* const kGrassUndoLabel = "Undo grass smoothing";

}  // namespace

// --- additive ---

void CEdMouseToolHeightAdditive::SetValue(const SToolValue& value) {
    m_Strength = value.value;
    m_ApplyOnce = value.stepMode;
}

void CEdMouseToolHeightAdditive::Draw() {
    const float colour[3] = {0.1f, 0.1f, 1.0f};
    DrawBrush(m_X, m_Z, colour);
}

// In step mode the press has already done the work, so holding the button adds nothing.
void CEdMouseToolHeightAdditive::Update() {
    if (!m_ApplyOnce) Apply();
}

void CEdMouseToolHeightAdditive::MouseMove(QMouseEvent*) { FollowMouse(m_X, m_Z); }

void CEdMouseToolHeightAdditive::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Raise = 1;
    if (event->button() == Qt::RightButton) m_Lower = 1;
    // Must follow the flags, since Apply reads them to find the direction. Another button leaves
    // both unset and Apply returns without a change.
    if (m_ApplyOnce) Apply();
}

void CEdMouseToolHeightAdditive::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Raise = 0;
    if (event->button() == Qt::RightButton) m_Lower = 0;
    // The release of either button ends the undo entry, even while the other is still held; later
    // passes go into the next entry.
    CommitUndo();
}

// Raising wins when both buttons are down. Without a view, a brush or a world the pass is skipped.
void CEdMouseToolHeightAdditive::Apply() {
    float amount = 0.0f;
    if (m_Raise)
        amount = m_Strength;
    else if (m_Lower)
        amount = -m_Strength;
    else
        return;
    CEdBrush* brush = Brush();
    CGdWorld* world = World();
    if (!brush || !world) return;
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    const std::vector<CMatVector2> offsets = brush->GetOffsets();
    // The offsets are relative to the mouse position, so parts of the brush can hang over the map
    // edge; those cells are skipped.
    for (const CMatVector2& offset : offsets) {
        const float x = m_X + offset.x, z = m_Z + offset.y;
        if (!IsInMap(x, z)) continue;
        const float h = GetHeight(x, z);
        RecordHeight(x, z, h);
        SetHeight(grid, x, z, h + amount);
    }
    for (const CEdBrushRange::STile& cell : ActiveRim(*brush)) {
        const float x = m_X + cell.worldX, z = m_Z + cell.worldY;
        if (!IsInMap(x, z)) continue;
        const float h = GetHeight(x, z);
        RecordHeight(x, z, h);
        // Rim cells get a share of the change: with an amount of 2 and a strength of 0.25 the
        // ground rises by 0.5.
        SetHeight(grid, x, z, h + amount * cell.strength);
    }
    Finish(*world, grid);
}

// --- fixed ---

void CEdMouseToolHeightFixed::SetValue(const SToolValue& value) {
    m_Target = value.value;
    m_ApplyOnce = value.stepMode;
}

void CEdMouseToolHeightFixed::Draw() {
    const float colour[3] = {1.0f, 0.0f, 0.0f};
    DrawBrush(m_X, m_Z, colour);
}

void CEdMouseToolHeightFixed::Update() {
    if (!m_ApplyOnce) Apply();
}

void CEdMouseToolHeightFixed::MouseMove(QMouseEvent*) { FollowMouse(m_X, m_Z); }

void CEdMouseToolHeightFixed::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Set = 1;
    if (m_ApplyOnce) Apply();
}

void CEdMouseToolHeightFixed::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Set = 0;
    CommitUndo();
}

// Repeated passes over the same spot do not add up, because the target does not depend on the
// present height.
void CEdMouseToolHeightFixed::Apply() {
    if (!m_Set) return;
    CEdBrush* brush = Brush();
    CGdWorld* world = World();
    if (!brush || !world) return;
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    const std::vector<CMatVector2> offsets = brush->GetOffsets();
    for (const CMatVector2& offset : offsets) {
        const float x = m_X + offset.x, z = m_Z + offset.y;
        if (!IsInMap(x, z)) continue;
        RecordHeight(x, z, world->GetHeight(x, z));
        SetHeight(grid, x, z, m_Target);
    }
    for (const CEdBrushRange::STile& cell : ActiveRim(*brush)) {
        const float x = m_X + cell.worldX, z = m_Z + cell.worldY;
        if (!IsInMap(x, z)) continue;
        RecordHeight(x, z, world->GetHeight(x, z));
        SetHeight(grid, x, z, m_Target * cell.strength);
    }
    Finish(*world, grid);
}

// --- smoothing ---

CEdMouseToolSmooth::CEdMouseToolSmooth() : m_GrassUndo(std::make_unique<CEdUndoRedoGrass>(kGrassUndoLabel)) {}

CEdMouseToolSmooth::~CEdMouseToolSmooth() = default;

void CEdMouseToolSmooth::SetValue(const SToolValue& value) {
    m_Strength = value.value;
    // Non-zero smooths heights, zero smooths grass density.
    m_Mode = value.isRts;
}

void CEdMouseToolSmooth::Draw() {
    const float colour[3] = {0.6f, 0.6f, 0.6f};
    DrawBrush(m_X, m_Z, colour);
}

void CEdMouseToolSmooth::Update() {
    if (m_Smoothing) Smooth();
}

void CEdMouseToolSmooth::MouseMove(QMouseEvent*) { FollowMouse(m_X, m_Z); }

void CEdMouseToolSmooth::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Smoothing = 1;
}

void CEdMouseToolSmooth::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Smoothing = 0;
    CommitUndo();
    // Heights and grass have separate undo entries, and both are handed over here. A stroke made
    // in one mode fills only one of them. The grass entry is replaced at once because Smooth uses
    // it unchecked.
    CEdUndoRedoManager::GetInstance().Push(m_GrassUndo.release());
    m_GrassUndo = std::make_unique<CEdUndoRedoGrass>(kGrassUndoLabel);
}

void CEdMouseToolSmooth::Smooth() {
    CEdBrush* brush = Brush();
    CGdWorld* world = World();
    if (!brush || !world) return;
    // View() cannot be null here: Brush() returned a brush, and that comes from the view.
    const uint8_t layer = View()->GetSessionData().GetGrassLayer();
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    const std::vector<CMatVector2> offsets = brush->GetOffsets();
    for (const CMatVector2& offset : offsets) {
        const float x = m_X + offset.x, z = m_Z + offset.y;
        if (!IsInMap(x, z)) continue;
        if (m_Mode) {
            RecordHeight(x, z, GetHeight(x, z));
            SmoothHeightAt(grid, x, z);
        } else {
            float cx = 0.0f, cz = 0.0f;
            // Grass is addressed by cell, so the position is converted once and the same cell
            // serves the undo record and the write.
            WorldToCell(x, z, cx, cz);
            m_GrassUndo->AddDensityCell(cx, cz, layer, GetGrassDensity(cx, cz));
            SmoothGrassAt(grid, cx, cz);
        }
    }
    Finish(*world, grid);
    if (!m_Mode)
        if (IVisGrass* grass = IVisGrass::Find()) grass->RefreshLayers();
}

// Moves the height towards the mean of its eight neighbours, by the share m_Strength: height 10,
// mean 6 and strength 0.5 give 8. Strength 0 changes nothing and 1 gives the mean itself.
// GetHeight returns 0 for a neighbour off the map, and that still counts as one of the eight.
void CEdMouseToolSmooth::SmoothHeightAt(CGdWorldGrid& grid, float x, float z) {
    float sum = 0.0f;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
            if (dx || dz) sum += GetHeight(x + float(dx), z + float(dz));
    const float h = GetHeight(x, z);
    const float mean = sum * 0.125f;
    SetHeight(grid, x, z, h - (h - mean) * m_Strength);
}

void CEdMouseToolSmooth::SmoothGrassAt(CGdWorldGrid& grid, float cellX, float cellZ) {
    float sum = 0.0f;
    // Steps of 4 cells reach the neighbouring density entries; a step of 1 would mostly read the
    // same entry again.
    for (int dx = -4; dx <= 4; dx += 4)
        for (int dz = -4; dz <= 4; dz += 4)
            if (dx || dz) sum += float(GetGrassDensity(cellX + float(dx), cellZ + float(dz)));
    const float d = float(GetGrassDensity(cellX, cellZ));
    const float mean = sum * 0.125f;
    // Clamped before the cast to a byte, which would otherwise wrap: density 10, mean 200 and
    // strength 1.5 give 295, stored as 255. Fractions are cut off.
    const int32_t density = std::clamp(int32_t(d - (d - mean) * m_Strength), 0, 255);
    const uint32_t layer = View() ? View()->GetSessionData().GetGrassLayer() : 0u;
    grid.SetGrassValue(CMatVector2(cellX, cellZ), layer, uint8_t(density));
}
