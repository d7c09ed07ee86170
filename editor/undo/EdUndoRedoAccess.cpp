#include "EdUndoRedoAccess.h"

#include <cmath>

#include "BaseAssert.h"
#include "EdGameWidget.h"
#include "GdIdAdministration.h"

namespace EdUndoRedoAccess {

void ReportOutside(uint32_t x, uint32_t y) {
    AssertFailedMsg(".\\TplArray2D.h", 58, "TplArray2D::GetData", "Array indices are out of range! X:%u, Y:%u", x, y);
}

CGdWorld* World() { return CGdIdAdministration::GetInstance().GetWorld(); }

CLogTypeBase* LogType(CLogTypeBase* given) {
    if (given) return given;
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? view->GetLogType() : nullptr;
}

void MarkAviaticOutdated() {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetAviaticMapOutdated(true);
}

uint16_t ToCell(float value) {
    // Negative cells, NaN and values past 16 bits would alias onto real cells when narrowed; they become
    // the last 16-bit cell, which no grid (at most 4,096 cells a side) holds.
    if (!std::isfinite(value) || value <= -1.0f || value >= 65536.0f) return UINT16_MAX;
    return uint16_t(int32_t(value));
}

}  // namespace EdUndoRedoAccess
