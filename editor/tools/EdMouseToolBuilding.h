#pragma once

#include "EdMouseToolEntity.h"
#include "EdPlacement.h"

class CLogTypeBase;

// Places buildings (tool 8): a left click puts a building of the palette's type, team, kit, tag, level and
// initial workers at the tool position, levels the ground under it (outside the undo step) and pushes one
// undo step. Control frees the placement from the footprint test (held, or toggled on release with the
// rotation panel's `ctrlToggles`). Needs the central view for the mouse; GUI thread only.
class CEdMouseToolBuilding : public CEdMouseToolEntity {
    Q_OBJECT
public:
    void SetValue(const SToolValue& value) override;
    // Entity base, then the Control key.
    void Update() override;
    // Left: place; any other button marks the aviatic map outdated.
    void MousePress(QMouseEvent* event) override;
    void Draw() override;
    EMouseTool GetType() const override { return eBuilding; }

    void Place();
    bool IsFreePlacement() const { return m_Free.IsOn(); }
    // The map whose team setups name the teams (not owned); null: the central view's.
    void SetLogType(CLogTypeBase* logType) { m_LogType = logType; }

private:
    EdPlacement::CFreePlacement m_Free;
    CLogTypeBase* m_LogType = nullptr;
};
