#pragma once

#include "EdGameDataListener.h"
#include "EdMouseTool.h"

class CEdGameWidget;
class CEdMouseToolPropertyWidget;
class CEdSessionData;

// The QObject end of a CEdMouseToolPropertyWidget: its three slots forward to the panel's virtual operations.
class CEdMouseToolReceiver : public CEdGameDataReceiver {
    Q_OBJECT
public:
    explicit CEdMouseToolReceiver(CEdMouseToolPropertyWidget& owner);

protected slots:
    void OnMouseToolChange(CEdMouseTool::EMouseTool _Type);
    void OnMouseToolUpdate(CEdMouseTool::EMouseTool _Type);
    void OnSnapToGridChanged(bool _bState);

private:
    friend class CEdMouseToolPropertyWidget;  // makes the typed connections
    CEdMouseToolPropertyWidget& m_Owner;
};

// Base of every settings panel that belongs to a mouse tool (the entity palette, the height, smoothing,
// texture, grass and select tool settings): follows the view's active tool and the session's snap-to-grid
// flag. Derive from the panel's form first and from this second; connect signals to GetListenerObject().
class CEdMouseToolPropertyWidget : public CEdGameDataListener {
public:
    // Connects the view widget's SigMouseToolChanged to OnMouseToolUpdate when the view exists. The view
    // emits only on a real change of the tool kind, so each change reaches the panel once.
    CEdMouseToolPropertyWidget();
    ~CEdMouseToolPropertyWidget() override;

    // The tool the panel stands for.
    virtual CEdMouseTool::EMouseTool GetToolType() const = 0;
    // By convention fills a settings record from the panel for `type` and hands it to the view
    // (CEdGameWidget::SetMouseToolValue). The default does nothing.
    virtual void OnMouseToolChange(CEdMouseTool::EMouseTool type) { (void)type; }
    // Told the new tool whenever the active tool changes; the default does nothing.
    virtual void OnMouseToolUpdate(CEdMouseTool::EMouseTool type) { (void)type; }
    virtual void OnSnapToGridChanged(bool state) { (void)state; }

    // The main window's wiring: the session's Sig_SnapToGridChanged(bool) to OnSnapToGridChanged, the view's
    // SigMouseToolChanged to OnMouseToolChange. True when the connection was made.
    bool ConnectSnapToGrid(CEdSessionData& session);
    bool ConnectMouseToolChange(CEdGameWidget& view);
};
