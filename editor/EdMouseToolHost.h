#pragma once

#include "EdMouseTool.h"

class CEdSessionData;

// What a tool settings panel needs of the central view: hand a settings record to a tool, make a tool the
// active one, and the session data. Panels take one at construction so they can be driven without a view.
class IEdMouseToolHost {
public:
    virtual ~IEdMouseToolHost() = default;
    virtual void SetMouseToolValue(CEdMouseTool::EMouseTool tool, const CEdMouseTool::SToolValue& value) = 0;
    virtual void SetMouseTool(CEdMouseTool::EMouseTool tool) = 0;
    // Null when there is none.
    virtual CEdSessionData* GetSessionData() = 0;
};

// The editor's one central view (CEdGameWidget::GetInstance) at the time of each call; does nothing while
// there is no view.
class CEdGameWidgetToolHost : public IEdMouseToolHost {
public:
    void SetMouseToolValue(CEdMouseTool::EMouseTool tool, const CEdMouseTool::SToolValue& value) override;
    void SetMouseTool(CEdMouseTool::EMouseTool tool) override;
    CEdSessionData* GetSessionData() override;
};
