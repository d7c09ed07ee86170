/*
 * Paints one bit of the world's block grid in strokes. Mouse presses only set button flags; each
 * Update then runs a pass over the brush offsets around the tool position, changing cells and
 * recording them in the open undo entry. A button release hands that entry to the undo manager and
 * opens a fresh one. Drawing is separate and shows an indicator per brush offset whether or not a
 * button is held.
 */
#include "EdMouseToolBlockBit.h"

#include <QMouseEvent>

#include "EdBrush.h"
#include "EdEntityPreview.h"
#include "EdGameWidget.h"
#include "EdUndoRedoBlockbits.h"
#include "EdUndoRedoManager.h"
#include "GdWorld.h"
#include "MatMatrix43.h"
#include "MatVector2.h"

namespace {

const char* const kBlockUndoLabel = "Undo Blockbit modifications";
// The painted range stops this many cells short of the far map edges.
constexpr int kFarRows = 2;
constexpr float kIndicatorLift = 0.3f;

}  // namespace

CEdMouseToolBlockBit::CEdMouseToolBlockBit(std::string indicatorPath, uint8_t mask)
    : m_Mask(mask),
      m_IndicatorPath(std::move(indicatorPath)),
      m_Indicator(std::make_unique<CEdEntityPreview>()),
      m_BlockUndo(std::make_unique<CEdUndoRedoBlockbits>(kBlockUndoLabel)) {}

CEdMouseToolBlockBit::~CEdMouseToolBlockBit() = default;

void CEdMouseToolBlockBit::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Set = 1;
    if (event->button() == Qt::RightButton) m_Clear = 1;
}

void CEdMouseToolBlockBit::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_Set = 0;
    if (event->button() == Qt::RightButton) m_Clear = 0;
    // The raw pointer passes to the manager, so a new entry must follow at once: Paint uses
    // m_BlockUndo without a null check.
    CEdUndoRedoManager::GetInstance().Push(m_BlockUndo.release());
    m_BlockUndo = std::make_unique<CEdUndoRedoBlockbits>(kBlockUndoLabel);
}

void CEdMouseToolBlockBit::Update() { Paint(); }

void CEdMouseToolBlockBit::Paint() {
    if (!m_Set && !m_Clear) return;
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CEdBrush* brush = view ? view->GetBrush() : nullptr;
    // A copy: the brush must not change under the pass.
    if (brush) Paint(std::vector<CMatVector2>(brush->GetOffsets()));
}

void CEdMouseToolBlockBit::Paint(const std::vector<CMatVector2>& offsets) {
    CGdWorld* world = World();
    if (!world || (!m_Set && !m_Clear)) return;
    const bool set = m_Set != 0;
    // For a map 64 cells wide this is 62, so cells up to 61 are painted and 62 and 63 are skipped.
    // The cast to int keeps the subtraction signed for tiny maps.
    const float lastX = float(int(world->GetWorldSizeX()) - kFarRows);
    const float lastZ = float(int(world->GetWorldSizeY()) - kFarRows);
    for (const CMatVector2& offset : offsets) {
        float cx = 0.0f, cz = 0.0f;
        WorldToCell(m_X + offset.x, m_Z + offset.y, cx, cz);
        if (cx >= lastX || cz >= lastZ) continue;
        const CMatVector2 cell(cx, cz);
        // Skips cells already in the wanted state. This also covers two offsets that fall in the
        // same cell: the first one writes the bit, so the second finds nothing to change and the
        // cell is recorded once per pass.
        if (world->HasBlockBits(cell, m_Mask) == set) continue;
        m_BlockUndo->AddCell(cx, cz, m_Mask, set ? 1u : 0u);
        if (set)
            world->SetWorldFlags(cell, m_Mask);
        else
            world->ClearWorldFlags(cell, m_Mask);
    }
}

bool CEdMouseToolBlockBit::HasIndicator() {
    if (!m_IndicatorTried) {
        // Set before loading, so a missing file is tried once and not again on every frame.
        m_IndicatorTried = true;
        m_Indicator->LoadMesh(m_IndicatorPath);
    }
    return m_Indicator->HasMesh();
}

void CEdMouseToolBlockBit::Draw() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CEdBrush* brush = view ? view->GetBrush() : nullptr;
    if (!brush || !World() || !HasIndicator()) return;
    // One height, taken at the tool position, serves all the indicators, so they lie in one plane
    // even over uneven ground.
    const float h = GetHeight(m_X, m_Z) + kIndicatorLift;
    CMatMatrix43 at;
    for (const CMatVector2& offset : brush->GetOffsets()) {
        float cx = 0.0f, cz = 0.0f;
        WorldToCell(m_X + offset.x, m_Z + offset.y, cx, cz);
        // Adding half a cell centres the model: cell 3 is drawn at 3.5 cell sizes.
        at.t = CMatVector3((cx + 0.5f) * CGdWorld::kCellSize, h, (cz + 0.5f) * CGdWorld::kCellSize);
        m_Indicator->Draw(*view, at, nullptr);
    }
}
