/*
 * Forwards the requests of the tool panels to the one CEdGameWidget, which is looked up again on
 * each call, so a view created or destroyed later needs no registration here. The forwarders test
 * the view for null and then answer 0, false, null or do nothing. A view set by Install takes
 * precedence in Get, and callers of Get cannot tell the two apart.
 */
#include "EdToolView.h"

#include "EdGameWidget.h"
#include "EdMouseToolSelect.h"

namespace {

class CEdCentralToolView : public IEdToolView {
public:
    int GetCurrentMouseToolType() const override {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        const CEdMouseTool* tool = view ? view->GetCurrentMouseTool() : nullptr;
        return tool ? int(tool->GetType()) : 0;
    }
    void SetMouseTool(int kind) override {
        if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetMouseTool(kind);
    }
    void SetMouseToolValue(int kind, const CEdMouseTool::SToolValue& value) override {
        if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetMouseToolValue(kind, &value);
    }
    bool IsSelectChangeModeOn() const override {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        const CEdMouseToolSelect* select = view ? view->GetSelectTool() : nullptr;
        return select && select->GetChangeMode() != 0;
    }
    CLogTypeBase* GetLogType() const override {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? view->GetLogType() : nullptr;
    }
    CEdSessionData* GetSessionData() const override {
        CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? &view->GetSessionData() : nullptr;
    }
};

CEdCentralToolView s_CentralToolView;
// Not owned. Whoever installed the view must put the previous one back before destroying it, or
// Get would hand out a dangling reference.
IEdToolView* s_InstalledToolView = nullptr;

}  // namespace

IEdToolView& IEdToolView::Get() {
    return s_InstalledToolView ? *s_InstalledToolView : s_CentralToolView;
}

IEdToolView* IEdToolView::Install(IEdToolView* view) {
    IEdToolView* previous = s_InstalledToolView;
    s_InstalledToolView = view;
    return previous;
}
