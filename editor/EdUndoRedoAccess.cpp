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

uint16_t ToCell(float value) {
    // NaN and values beyond the 32-bit range name no cell of any grid.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f) return UINT16_MAX;
    return uint16_t(int32_t(value));
}

}  // namespace EdUndoRedoAccess
