#pragma once

#include "VisDebugOverlay.h"

// Wires the visualisation's debug pages (the cameras' pages, text, labels) to the debug overlay of the open
// map, whichever that is when they call: the view widget makes a fresh overlay for every map. Installed for
// its lifetime (the previous overlay comes back afterwards); without an open overlay the calls do nothing.
// GUI thread only.
class CEdDebugOverlayBridge : public IVisDebugOverlay {
public:
    CEdDebugOverlayBridge();
    ~CEdDebugOverlayBridge() override;
    CEdDebugOverlayBridge(const CEdDebugOverlayBridge&) = delete;
    CEdDebugOverlayBridge& operator=(const CEdDebugOverlayBridge&) = delete;

    int RegisterPage(FPage page) override;
    void UnregisterPage(int id) override;
    void DrawText(CDspView& view, const std::string& text, float x, float y, bool offset) override;
    void AddLabel(const std::string& text, const CMatVector3& position) override;
    int Draw(CDspView& view) override;
    int GetValueIndex() const override;
    void SetValueIndex(int index) override;

private:
    IVisDebugOverlay* m_Previous;
};
