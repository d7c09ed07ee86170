#pragma once

#include "EdMouseTool.h"

class CEdSessionData;
class CLogTypeBase;

// What the tool settings panels use of the central view: the active tool, handing a settings record to a
// tool, switching tools, the select tool's change mode, the open map's logic type and the session data. The default goes to the one
// CEdGameWidget (nothing, or null, while it does not exist); tests install their own view with Install.
// GUI thread only.
class IEdToolView {
public:
    virtual ~IEdToolView() = default;

    // The type of the active tool; 0 when there is no view.
    virtual int GetCurrentMouseToolType() const = 0;
    virtual void SetMouseTool(int kind) = 0;
    virtual void SetMouseToolValue(int kind, const CEdMouseTool::SToolValue& value) = 0;
    // Null while no map exists.
    virtual CLogTypeBase* GetLogType() const = 0;
    // Null while no view exists.
    virtual CEdSessionData* GetSessionData() const = 0;
    // Whether the select tool's change mode is on (clicks on palette records then change the selected
    // entities' types). Views without a select tool answer false.
    virtual bool IsSelectChangeModeOn() const { return false; }

    // The installed view, else the one that forwards to the central view.
    static IEdToolView& Get();
    // Makes `view` the one Get answers (null: the central view again) and returns the previous one. The
    // caller keeps ownership.
    static IEdToolView* Install(IEdToolView* view);
};
