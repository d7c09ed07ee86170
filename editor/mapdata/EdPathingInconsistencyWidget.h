#pragma once

#include <array>
#include <vector>

#include "EdPathingInconsistencyWidgetBase.h"
#include "EdValidateMapView.h"

// One list of the map validation: the sectors of one path-manager report, largest first, and the isles of
// the chosen sector as colour swatches. Choosing an isle draws its cells into the view's overlay of the list's
// kind (0 pathing, 1 dead ends) and moves the camera onto it; "Hide" hides that overlay. The n-th isle of every
// sector gets the same colour. GUI thread only.
class CEdPathingInconsistencyWidget : public CEdPathingInconsistencyWidgetBase {
    Q_OBJECT
public:
    using TSectorIsles = TEdSectorIsles;
    using TColour = std::array<float, 3>;

    // `view` is not owned and must outlive the list. The controls start disabled.
    CEdPathingInconsistencyWidget(QWidget* parent, IEdValidateMapView& view);
    ~CEdPathingInconsistencyWidget() override;

    void SetTitle(const QString& title);
    void SetKind(int kind) { m_Kind = kind; }
    int GetKind() const { return m_Kind; }
    // Empties the list, clears "Hide", disables the controls and hides the kind's overlay.
    void Reset();
    // The controls are enabled only when allowed and the list holds a result.
    void SetEnabled(bool allowed);
    // Lists the sectors by their cell count, largest first (equal sizes by ascending id), selects the first
    // and its first isle. An empty result leaves the list empty and disabled.
    void SetResult(const TSectorIsles& result);
    // Fixes the width; a filled list selects its sector again so the swatches fit the new combo size.
    void SetWidth(int width);

    const TSectorIsles& GetResult() const { return m_Result; }
    // One per isle of the selected sector, in isle order.
    const std::vector<TColour>& GetIsleColours() const { return m_IsleColours; }

public slots:
    void OnSelectSector() override;
    void OnSelectIsle() override;
    void OnHide() override;

private:
    // The isles of the sector named by the sector box; null when it names none of the result.
    const std::vector<std::vector<CMatVector2>>* SelectedIsles() const;

    IEdValidateMapView& m_View;
    TSectorIsles m_Result;
    std::vector<TColour> m_IsleColours;
    int m_Kind = 0;
};
