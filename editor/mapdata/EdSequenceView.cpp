#include "EdSequenceView.h"

#include "EdGameWidget.h"
#include "EdSplineTakeView.h"

namespace {

class CEdCentralSequenceView : public IEdSequenceView {
public:
    CEdCameraManager* GetCameraManager() const override {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? view->GetCameraManager() : nullptr;
    }
    int GetWidth() const override {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? view->width() : 0;
    }
    int GetHeight() const override {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? view->height() : 0;
    }
    IEdSplineTakeView* GetSplineTakeView() const override {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? dynamic_cast<IEdSplineTakeView*>(view->GetMouseTool(CEdMouseTool::eSplineEdit))
                    : nullptr;
    }
};

CEdCentralSequenceView s_Central;
IEdSequenceView* s_Installed = nullptr;

}  // namespace

IEdSequenceView& IEdSequenceView::Get() {
    return s_Installed ? *s_Installed : s_Central;
}

IEdSequenceView* IEdSequenceView::Install(IEdSequenceView* view) {
    IEdSequenceView* previous = s_Installed;
    s_Installed = view;
    return previous;
}
