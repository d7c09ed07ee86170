/*
 * Paints grass by changing density values and stencil bits at the mouse cell while recording the
 * old values for undo. A press opens an undo entry, Apply adds to it from the press or from
 * Update, and a release hands it to the undo list. The presence of m_Undo marks an open stroke, so
 * Apply can open one itself when it finds none. Changes go through one grid access that is
 * committed at the end of the step, before the grass display is refreshed.
 */
#include "EdMouseToolGrass.h"

#include <QMouseEvent>
#include <algorithm>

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

const char* const kUndoLabel = "Undo grass modifications";

// The order the 3 × 3 stencil block around the cell is visited in (undo keeps the first record per cell).
constexpr int kBlock[9][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

}  // namespace

CEdMouseToolGrass::CEdMouseToolGrass() = default;

CEdMouseToolGrass::~CEdMouseToolGrass() = default;

void CEdMouseToolGrass::SetValue(const SToolValue& value) {
    m_Amount = value.slot[0];
    m_Layer = value.slot[1];
    m_SetMode = value.snapToGrid;
    m_DensityMode = value.spray;
    m_ApplyOnce = value.stepMode;
}

void CEdMouseToolGrass::Draw() {
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    CEdBrush* brush = view ? view->GetBrush() : nullptr;
    if (!brush) return;
    const float colour[3] = {0.1f, 1.0f, 0.1f};
    float x = m_X, z = m_Z;
    if (m_DensityMode) {
        // The centre of the 4 × 4 density cell the step changes.
        float cx = 0.0f, cz = 0.0f;
        WorldToCell(m_X, m_Z, cx, cz);
        const uint32_t ux = uint32_t(cx), uz = uint32_t(cz);
        // Rounds down to the first cell of the block, moves two cells on and converts to world
        // units at 1.4 per cell: cell 13 gives 12 + 2 = 14, which is 19.6.
        x = float(ux - ux % 4 + 2) * 1.4f;
        z = float(uz - uz % 4 + 2) * 1.4f;
    }
    brush->DrawFootprint(x, z, colour);
}

void CEdMouseToolGrass::Update() {
    if (!m_ApplyOnce) Apply();
}

void CEdMouseToolGrass::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Add = 1;
    if (event->button() == Qt::RightButton) m_Remove = 1;
    // A stroke whose release went to another window is closed here, so it stays undoable.
    PushPending();
    m_Undo = std::make_unique<CEdUndoRedoGrass>(kUndoLabel);
    // Must follow the opening of the new entry, so that the single step is recorded in this
    // stroke.
    if (m_ApplyOnce) Apply();
}

void CEdMouseToolGrass::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Add = 0;
    if (event->button() == Qt::RightButton) m_Remove = 0;
    PushPending();
}

void CEdMouseToolGrass::PushPending() {
    // The list drops an entry that recorded nothing.
    if (m_Undo) CEdUndoRedoManager::GetInstance().Push(m_Undo.release());
}

void CEdMouseToolGrass::Apply() {
    if (!m_Add && !m_Remove) return;
    CGdWorld* world = World();
    if (!world) return;
    // Adding wins while both buttons are held.
    const int32_t amount = m_Add ? int32_t(m_Amount) : -int32_t(m_Amount);
    // The amount is a signed byte: 128 and more turn round.
    const int32_t a = int32_t(int8_t(uint8_t(amount)));
    // A step without an open stroke (the other button's release pushed it) starts a new one.
    if (!m_Undo) m_Undo = std::make_unique<CEdUndoRedoGrass>(kUndoLabel);
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    float cx = 0.0f, cz = 0.0f;
    WorldToCell(m_X, m_Z, cx, cz);
    const int32_t d = GetGrassDensity(cx, cz);
    // Adding 20 to 250 gives 270, held at 255. In set mode the right button's -20 is held at 0, so
    // it clears the density.
    const int32_t density = std::clamp(m_SetMode ? a : d + a, 0, 255);
    const CGdBitGrid& stencil = world->GetGrass().GetStencil();
    // Signed 64-bit coordinates let a neighbour at -1 fail the test instead of wrapping to a large
    // cell number.
    auto inMap = [world](int64_t x, int64_t z) {
        return x >= 0 && z >= 0 && x < world->GetWorldSizeX() && z < world->GetWorldSizeY();
    };
    auto bitAt = [&stencil](int64_t x, int64_t z) -> uint32_t {
        return stencil.Contains(x, z) && stencil.Get(uint32_t(x), uint32_t(z)) ? 1u : 0u;
    };
    const int64_t x0 = int64_t(cx), z0 = int64_t(cz);
    if (!m_DensityMode) {
        const uint32_t wanted = a > 0 ? 1u : 0u;
        // A bit that already has the wanted value is neither recorded nor written, so holding the
        // button over one cell does not repeat the edit.
        if (inMap(x0, z0) && stencil.Contains(x0, z0) && wanted != bitAt(x0, z0) && d != 0) {
            m_Undo->AddBitCell(cx, cz, bitAt(x0, z0));
            grid.SetGrassBit(CMatVector2(cx, cz), wanted);
        }
    } else if (density != d) {
        const uint32_t wanted = density != 0 ? 1u : 0u;
        for (const auto& step : kBlock) {
            const int64_t x = x0 + step[0], z = z0 + step[1];
            // Cells are rejected one by one, so a step at the map's border still changes the part
            // of the block that lies inside.
            if (!inMap(x, z) || !stencil.Contains(x, z)) continue;
            m_Undo->AddBitCell(float(x), float(z), bitAt(x, z));
            grid.SetGrassBit(CMatVector2(float(x), float(z)), wanted);
        }
        if (inMap(x0, z0) && m_Layer < CGdGrass::kLayerCount &&
            world->GetGrass().GetDensityMap(m_Layer).Contains(x0 / 4, z0 / 4)) {
            // The old density goes into the entry before the new one is written. The division by 4
            // above finds the density cell: terrain cell 13 lies in density cell 3.
            m_Undo->AddDensityCell(cx, cz, m_Layer, uint8_t(d));
            grid.SetGrassValue(CMatVector2(cx, cz), m_Layer, uint8_t(density));
        }
    }
    world->Commit(grid);
    if (IVisGrass* grass = IVisGrass::Find()) grass->RefreshLayers();
}
