/*
 * Supplies the sequence editor with the camera manager, the view size and the spline tool. The
 * default object asks for the CEdGameWidget on each call and stores no pointer to it, answering
 * null or 0 while there is none. A view set through Install takes precedence in Get.
 */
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
        // The cast also gives null when the tool is of another type.
        return view ? dynamic_cast<IEdSplineTakeView*>(view->GetMouseTool(CEdMouseTool::eSplineEdit))
                    : nullptr;
    }
};

CEdCentralSequenceView s_CentralSequenceView;
IEdSequenceView* s_InstalledSequenceView = nullptr;

}  // namespace

IEdSequenceView& IEdSequenceView::Get() {
    return s_InstalledSequenceView ? *s_InstalledSequenceView : s_CentralSequenceView;
}

// Passing the returned pointer back to Install later restores the former state.
IEdSequenceView* IEdSequenceView::Install(IEdSequenceView* view) {
    IEdSequenceView* previous = s_InstalledSequenceView;
    s_InstalledSequenceView = view;
    return previous;
}
