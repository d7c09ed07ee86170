#pragma once

#include <functional>
#include <string>

#include "MatVector3.h"

class CDspView;

// What the visualisation's debug pages need of the on-screen debug overlay: a page registry and text drawing.
// The overlay itself lives with the display tools; until one is installed the null object keeps no pages and
// draws nothing. GUI thread only.
class IVisDebugOverlay {
public:
    using FPage = std::function<void(CDspView&)>;

    virtual ~IVisDebugOverlay() = default;
    // → the page's id (0 from the null object).
    virtual int RegisterPage(FPage page) = 0;
    virtual void UnregisterPage(int id) = 0;
    // Text at pixel (x, y) from the top left of the view; with `offset` the overlay's text offset is added.
    virtual void DrawText(CDspView& view, const std::string& text, float x, float y, bool offset) = 0;
    // A label drawn at a world position in the next frame.
    virtual void AddLabel(const std::string& text, const CMatVector3& position) = 0;
    // Draws the shown page and the gathered text into the view; → the overlay's value (1 when drawn, 0 when
    // nothing was drawn, as the null object answers).
    virtual int Draw(CDspView& /*view*/) { return 0; }
    // The shown page's sub-view (0 from the null object).
    virtual int GetValueIndex() const { return 0; }
    virtual void SetValueIndex(int /*index*/) {}

    // Not owned; null installs the null object.
    static void Set(IVisDebugOverlay* overlay);
    static IVisDebugOverlay& Get();
};

// A page of the installed overlay for the lifetime of this object. The page is removed from the overlay it
// was registered with, and only while that overlay is still the installed one.
class CVisDebugPage {
public:
    explicit CVisDebugPage(IVisDebugOverlay::FPage page);
    ~CVisDebugPage();
    CVisDebugPage(const CVisDebugPage&) = delete;
    CVisDebugPage& operator=(const CVisDebugPage&) = delete;

    int GetId() const { return m_Id; }

private:
    IVisDebugOverlay* m_Overlay;
    int m_Id;
};
