/*
 * Paints cell types with a brush. Each of three mouse buttons has its own slot in m_Textures; a
 * press only makes a slot active, and every Update then runs Paint at the current mouse position
 * until a release ends the undo step. With Control held, Paint reads the type under the mouse into
 * the active slot instead of painting.
 */
#include "EdMouseToolTexture.h"

#include <QMouseEvent>
#include <vector>

#include "EdBrush.h"
#include "EdGameWidget.h"
#include "GdByteGrid.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MatVector2.h"

void CEdMouseToolTexture::SetValue(const SToolValue& value) {
    m_Textures[eLeft] = value.slot[0];
    m_Textures[eMiddle] = value.slot[1];
    m_Textures[eRight] = value.slot[2];
}

void CEdMouseToolTexture::Draw() {
    const float colour[3] = {1.0f, 0.5f, 0.5f};
    DrawFootprint(colour);
}

void CEdMouseToolTexture::Update() {
    if (m_Active != eNone) Paint();
}

void CEdMouseToolTexture::MousePress(QMouseEvent* event) {
    switch (event->button()) {
        case Qt::LeftButton:
            m_Active = eLeft;
            break;
        case Qt::MiddleButton:
            m_Active = eMiddle;
            break;
        case Qt::RightButton:
            m_Active = eRight;
            break;
        default:
            break;
    }
}

// Any release stops painting, even while another button is still down.
void CEdMouseToolTexture::MouseRelease(QMouseEvent*) {
    m_Active = eNone;
    CommitUndo();
}

void CEdMouseToolTexture::Paint() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CGdWorld* world = World();
    if (m_Active == eNone || !view || !world) return;
    const CGdByteGrid& types = world->GetTypes();
    float cx = 0.0f, cz = 0.0f;
    if (view->IsKeyPressed(Qt::Key_Control) == 1) {
        // Picking reads only; the grid access is never committed.
        WorldToCell(m_X, m_Z, cx, cz);
        // Contains gets signed values and is asked before the casts to uint32_t, which cannot
        // represent a negative cell.
        if (IsInMap(m_X, m_Z) && types.Contains(int64_t(cx), int64_t(cz)))
            m_Textures[m_Active] = types.Get(uint32_t(cx), uint32_t(cz));
        return;
    }
    const CEdBrush* brush = view->GetBrush();
    if (!brush) return;
    const uint8_t texture = m_Textures[m_Active];
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    // A copy: painting must not see the brush change under it.
    const std::vector<CMatVector2> offsets = brush->GetOffsets();
    for (const CMatVector2& offset : offsets) {
        const float x = m_X + offset.x, z = m_Z + offset.y;
        if (!IsInMap(x, z)) continue;
        WorldToCell(x, z, cx, cz);
        if (!types.Contains(int64_t(cx), int64_t(cz))) continue;
        // The old type is recorded before SetType replaces it, so that undo can bring it back.
        // Offsets beyond the map's edge are skipped one by one, and the rest of the brush still
        // paints.
        RecordTexture(x, z, types.Get(uint32_t(cx), uint32_t(cz)));
        grid.SetType(CMatVector2(cx, cz), texture);
    }
    world->Commit(grid);
}
