/*
 * Passes the calls of a settings panel on to the central view, which is looked up each time
 * instead of being stored, so a host can be created before the view exists.
 */
#include "EdMouseToolHost.h"

#include "EdGameWidget.h"

void CEdGameWidgetToolHost::SetMouseToolValue(CEdMouseTool::EMouseTool tool,
                                              const CEdMouseTool::SToolValue& value) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetMouseToolValue(tool, &value);
}

void CEdGameWidgetToolHost::SetMouseTool(CEdMouseTool::EMouseTool tool) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetMouseTool(tool);
}

CEdSessionData* CEdGameWidgetToolHost::GetSessionData() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? &view->GetSessionData() : nullptr;
}
