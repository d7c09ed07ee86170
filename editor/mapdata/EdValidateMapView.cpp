/*
 * Answers the validation's questions by fetching the central view, the id administration or the
 * path manager anew on each call. It stores none of these pointers, so a view created or closed
 * between two calls is noticed by the next one.
 */
#include "EdValidateMapView.h"

#include <type_traits>
#include <utility>

#include "EdGameWidget.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "VisMain.h"

// The reports go to the path manager by reference, without a conversion, which requires both names
// to mean the same type.
static_assert(std::is_same_v<TEdSectorIsles, TGdSectorCellLists>, "the report types must stay the same");

CLogTypeBase* CEdValidateMapViewGame::GetLogType() const {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? view->GetLogType() : nullptr;
}

CGdWorld* CEdValidateMapViewGame::GetWorld() const { return CGdIdAdministration::GetInstance().GetWorld(); }

float CEdValidateMapViewGame::GetOceanLevel() const {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    // Either the view or its visualisation may be absent; both cases end in 0.
    const CVisMain* visualisation = view ? view->GetVisMain() : nullptr;
    return visualisation ? visualisation->GetOceanLevel() : 0.0f;
}

bool CEdValidateMapViewGame::FindSectorIsles(TEdSectorIsles& report) {
    return CGdPathManager::GetInstance().FindSectorIsles(report);
}

bool CEdValidateMapViewGame::FindDeadEnds(TEdSectorIsles& report) {
    return CGdPathManager::GetInstance().FindDeadEnds(report);
}

void CEdValidateMapViewGame::ShowOverlay(int kind, const std::vector<CMatVector2>& isle, const float colour[3]) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!view) return;
    std::vector<std::pair<float, float>> points;
    points.reserve(isle.size());
    // Keeps the order of the cells, since the first one decides where the camera goes.
    for (const CMatVector2& cell : isle) points.emplace_back(cell.x, cell.y);
    view->ShowOverlay(kind, points, colour);
}

void CEdValidateMapViewGame::SetOverlayVisible(int kind, bool visible) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetOverlayVisible(kind, visible);
}
