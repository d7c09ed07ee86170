#pragma once

#include "EdMouseToolEntity.h"

class CLogTypeBase;

// Places figures (tool 6): a left click puts a unit of the palette's type, team, kit, tag and level at the
// tool position, as one undo step. The rotation panel (sender 1) sets stepping and snapping, the entity
// palette (sender 0) the unit. Needs the central view for the mouse; GUI thread only.
class CEdMouseToolUnit : public CEdMouseToolEntity {
    Q_OBJECT
public:
    void SetValue(const SToolValue& value) override;
    void MousePress(QMouseEvent* event) override;
    void Draw() override;
    EMouseTool GetType() const override { return eUnit; }

    // Places a unit at the tool position; refusals show their box and place nothing.
    void Place();
    // The map whose team setups name the teams (not owned); null: the central view's.
    void SetLogType(CLogTypeBase* logType) { m_LogType = logType; }

private:
    CLogTypeBase* m_LogType = nullptr;
};
