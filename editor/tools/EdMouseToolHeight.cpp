/*
 * Raises, levels and smooths terrain under the brush, with grass smoothing as a second mode of the
 * last tool. Buttons set flags, and Apply or Smooth does the work from Update; the additive and
 * fixed tools instead work once per press when apply-once is set. Their edits run inside
 * EditBrushCells, where the old value is recorded before the new one is written. A button release
 * closes the undo entry, so the updates in between form one step.
 */
#include "EdMouseToolHeight.h"

#include <QMouseEvent>
#include <algorithm>

#include "EdGameWidget.h"
#include "EdUndoRedoGrass.h"
#include "EdUndoRedoManager.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MatVector2.h"
#include "VisGrass.h"

namespace {

const char* const kGrassUndoLabel = "Undo grass smoothing";

// Falls back to layer 0 without a view.
uint32_t SessionGrassLayer() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? view->GetSessionData().GetGrassLayer() : 0u;
}

}  // namespace

// --- additive ---

void CEdMouseToolHeightAdditive::SetValue(const SToolValue& value) {
    m_Strength = value.value;
    m_ApplyOnce = value.stepMode;
}

void CEdMouseToolHeightAdditive::Draw() {
    const float colour[3] = {0.1f, 0.1f, 1.0f};
    DrawFootprint(colour);
}

void CEdMouseToolHeightAdditive::Update() {
    if (!m_ApplyOnce) Apply();
}

void CEdMouseToolHeightAdditive::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Raise = 1;
    if (event->button() == Qt::RightButton) m_Lower = 1;
    if (m_ApplyOnce) Apply();
}

void CEdMouseToolHeightAdditive::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Raise = 0;
    if (event->button() == Qt::RightButton) m_Lower = 0;
    // Releasing either button closes the entry. If the other is still held, the following updates
    // record into the next entry and become a separate undo step.
    CommitUndo();
}

void CEdMouseToolHeightAdditive::Apply() {
    // Raising wins while both buttons are held.
    const float amount = m_Raise ? m_Strength : (m_Lower ? -m_Strength : 0.0f);
    // Returning before EditBrushCells matters: even a pass with amount 0 would commit the grid and
    // mark the aviatic map outdated on each idle update.
    if (!m_Raise && !m_Lower) return;
    EditBrushCells(true, [&](CGdWorldGrid& grid, float x, float z, float weight) {
        const float h = GetHeight(x, z);
        RecordHeight(x, z, h);
        // With strength 2 and a rim weight of 0.5, a height of 10 becomes 11 when raising and 9
        // when lowering.
        SetHeight(grid, x, z, h + amount * weight);
    });
}

// --- fixed ---

void CEdMouseToolHeightFixed::SetValue(const SToolValue& value) {
    m_Target = value.value;
    m_ApplyOnce = value.stepMode;
}

void CEdMouseToolHeightFixed::Draw() {
    const float colour[3] = {1.0f, 0.0f, 0.0f};
    DrawFootprint(colour);
}

void CEdMouseToolHeightFixed::Update() {
    if (!m_ApplyOnce) Apply();
}

void CEdMouseToolHeightFixed::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Set = 1;
    // Runs for other buttons too, but Apply returns unless the left one has set the flag.
    if (m_ApplyOnce) Apply();
}

void CEdMouseToolHeightFixed::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Set = 0;
    CommitUndo();
}

void CEdMouseToolHeightFixed::Apply() {
    if (!m_Set) return;
    // The cell's own height is recorded, not the terrain interpolated at the brush point: a point between
    // cells (spray) would otherwise leave a blend of its neighbours in the cell after undo.
    // The rim scales the target toward 0; it does not blend with the old height.
    EditBrushCells(true, [&](CGdWorldGrid& grid, float x, float z, float weight) {
        RecordHeight(x, z, GetHeight(x, z));
        // A target of 20 at rim weight 0.25 writes 5, whatever the height was before.
        SetHeight(grid, x, z, m_Target * weight);
    });
}

// --- smoothing ---

CEdMouseToolSmooth::CEdMouseToolSmooth() : m_GrassUndo(std::make_unique<CEdUndoRedoGrass>(kGrassUndoLabel)) {}

CEdMouseToolSmooth::~CEdMouseToolSmooth() = default;

void CEdMouseToolSmooth::SetValue(const SToolValue& value) {
    m_Strength = value.value;
    // isRts carries the smoothing mode here: nonzero smooths heights, zero smooths grass density.
    m_Mode = value.isRts;
}

void CEdMouseToolSmooth::Draw() {
    const float colour[3] = {0.6f, 0.6f, 0.6f};
    DrawFootprint(colour);
}

void CEdMouseToolSmooth::Update() {
    // Runs again on each update while the button is held, so the smoothing builds up with time.
    if (m_Smoothing) Smooth();
}

void CEdMouseToolSmooth::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Smoothing = 1;
}

void CEdMouseToolSmooth::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Smoothing = 0;
    // Both entries are closed whichever mode was used; the undo list drops the one that recorded
    // nothing. New entries replace them at once, since Smooth uses m_GrassUndo without a null
    // test.
    CommitUndo();
    CEdUndoRedoManager::GetInstance().Push(m_GrassUndo.release());
    m_GrassUndo = std::make_unique<CEdUndoRedoGrass>(kGrassUndoLabel);
}

void CEdMouseToolSmooth::Smooth() {
    const uint8_t layer = uint8_t(SessionGrassLayer());
    // The rim is left out, so the weight is always 1 and the edit ignores it.
    EditBrushCells(false, [&](CGdWorldGrid& grid, float x, float z, float) {
        if (m_Mode) {
            RecordHeight(x, z, GetHeight(x, z));
            SmoothHeightAt(grid, x, z);
        } else {
            float cx = 0.0f, cz = 0.0f;
            WorldToCell(x, z, cx, cz);
            m_GrassUndo->AddDensityCell(cx, cz, layer, GetGrassDensity(cx, cz));
            SmoothGrassAt(grid, cx, cz);
        }
    });
    if (!m_Mode && World())
        if (IVisGrass* grass = IVisGrass::Find()) grass->RefreshLayers();
}

void CEdMouseToolSmooth::SmoothHeightAt(CGdWorldGrid& grid, float x, float z) {
    float sum = 0.0f;
    // One world unit is about 0.71 of a cell, enough to round to the neighbour from a grid point:
    // around x = 14 (cell 10), 13 falls in cell 9 and 15 in cell 11.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
            if (dx || dz) sum += GetHeight(x + float(dx), z + float(dz));
    const float h = GetHeight(x, z);
    const float mean = sum * 0.125f;
    // Moves the height toward the mean of the eight neighbours by the strength: 10 with a mean of
    // 6 and strength 0.5 becomes 8. Strength 0 changes nothing and 1 gives the mean itself.
    SetHeight(grid, x, z, h - (h - mean) * m_Strength);
}

void CEdMouseToolSmooth::SmoothGrassAt(CGdWorldGrid& grid, float cellX, float cellZ) {
    float sum = 0.0f;
    // Steps of four terrain cells reach the adjacent density cells: from cell 8, the cells 4 and
    // 12 lie in density cells 1 and 3 beside 2.
    for (int dx = -4; dx <= 4; dx += 4)
        for (int dz = -4; dz <= 4; dz += 4)
            if (dx || dz) sum += float(GetGrassDensity(cellX + float(dx), cellZ + float(dz)));
    const float d = float(GetGrassDensity(cellX, cellZ));
    const float mean = sum * 0.125f;
    // Strengths outside 0 … 1 must not wrap the byte.
    const int32_t density = std::clamp(int32_t(d - (d - mean) * m_Strength), 0, 255);
    // The fraction was cut off by the integer conversion: density 100, mean 61 and strength 0.25
    // give 90.25, stored as 90.
    grid.SetGrassValue(CMatVector2(cellX, cellZ), SessionGrassLayer(), uint8_t(density));
}
