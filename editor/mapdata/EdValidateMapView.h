#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "MatVector2.h"

class CGdWorld;
class CLogTypeBase;

// Sector id to its isles; an isle is a list of fine path-grid cells (column, row). The path manager's own
// report type has the same form.
using TEdSectorIsles = std::map<int32_t, std::vector<std::vector<CMatVector2>>>;

// What the map validation uses of the open map and its view: the logic type (team setups, map type), the
// world, the ocean height, the path manager's two reports and the view's cell overlays (one per kind: 0
// pathing, 1 dead ends). CEdValidateMapViewGame answers from the central view; tests give their own.
class IEdValidateMapView {
public:
    virtual ~IEdValidateMapView() = default;

    // Null while no map exists.
    virtual CLogTypeBase* GetLogType() const = 0;
    virtual CGdWorld* GetWorld() const = 0;
    // 0 without a visualisation.
    virtual float GetOceanLevel() const = 0;
    // Both empty `report` first and answer whether they found anything. Without a path manager a failed
    // assertion is reported (and what it throws passes out).
    virtual bool FindSectorIsles(TEdSectorIsles& report) = 0;
    virtual bool FindDeadEnds(TEdSectorIsles& report) = 0;
    // Exactly the isle's cells in the kind's overlay, in that colour; the camera goes to the first cell.
    virtual void ShowOverlay(int kind, const std::vector<CMatVector2>& isle, const float colour[3]) = 0;
    virtual void SetOverlayVisible(int kind, bool visible) = 0;
};

// The central view (CEdGameWidget), its visualisation, the id administration's world and the path manager.
// Without a central view there is no logic type and the overlay calls do nothing.
class CEdValidateMapViewGame : public IEdValidateMapView {
public:
    CLogTypeBase* GetLogType() const override;
    CGdWorld* GetWorld() const override;
    float GetOceanLevel() const override;
    bool FindSectorIsles(TEdSectorIsles& report) override;
    bool FindDeadEnds(TEdSectorIsles& report) override;
    void ShowOverlay(int kind, const std::vector<CMatVector2>& isle, const float colour[3]) override;
    void SetOverlayVisible(int kind, bool visible) override;
};
