#pragma once

#include <cstdint>
#include <string>

#include "GeoAABox.h"
#include "VisOverlayNode.h"

class CUIFont;
class CVisNotificationNode;

// A caption drawn in screen space above its anchor with a bitmap font from the manager's font manager (none
// without a font manager: then nothing is drawn). A child of the anchor (default link) at the offset; its box
// is the anchor's, or, with bounds tracking, one that follows the text on screen. At the end of a fade-out it
// detaches and the anchor deletes it (RemoveText). The anchor's overlay holder owns it. GUI thread only.
class CVisText : public CVisOverlayNode {
public:
    // The caption's colour word is given to the glyph drawing as it is (second colour).
    CVisText(CVisNotificationNode& anchor, const std::wstring& caption, const std::string& fontName,
             const CMatVector3& offset, std::uint32_t colour, bool boundsTracking);
    ~CVisText() override;

    // The screen position from the camera; with bounds tracking also the box. False only when the anchor
    // lost its box (the text is gone then).
    bool Update(CDspView& view) override;
    // Without bounds tracking the anchor's box; an anchor without one makes the text leave at its next
    // update.
    void UpdateVolumes() override;
    // The caption's glyphs into the manager's text batch at the screen position, in the colour pass only.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    const std::wstring& GetCaption() const { return m_Caption; }
    const std::string& GetFontName() const { return m_FontName; }
    CUIFont* GetFont() const { return m_Font; }
    CMatVector3 GetOffset() const { return GetLocalTransform().t; }
    std::uint32_t GetColour() const { return m_Colour; }
    float GetScreenX() const { return m_ScreenX; }
    float GetScreenY() const { return m_ScreenY; }
    const CGeoAABox& GetBox() const { return m_Box; }
    CVisNotificationNode* GetAnchor() const { return m_Anchor; }

    // The box an anchor gives its overlays: its refined box when it keeps one, else its draw box; false when
    // it has neither.
    static bool AnchorBox(const CDrwNode& anchor, CGeoAABox& box);

protected:
    void OnFadedOut() override;
    // Leaves for good when the anchor lost its box; the text through its anchor.
    virtual void Remove() { OnFadedOut(); }

private:
    CUIFont* m_Font = nullptr;
    float m_ScreenX = 0.0f;
    float m_ScreenY = 0.0f;
    std::wstring m_Caption;
    std::string m_FontName;
    bool m_BoundsTracking;
    CVisNotificationNode* m_Anchor;
    std::uint32_t m_Colour;
    CGeoAABox m_Box;
    bool m_AnchorLost = false;
};

// A rising number above a figure or building: a text that moves up 2.5 units per second and deletes itself in
// the first clock frame after three seconds. A child of its anchor, owned through the node tree; it does not
// end by a fade.
class CVisDigit : public CVisText {
public:
    static constexpr double kLifetime = 3.0;
    static constexpr float kRiseSpeed = 2.5f;

    // The offset's y is replaced by the height of the anchor's box.
    CVisDigit(CVisNotificationNode& anchor, const std::wstring& caption, const std::string& fontName,
              const CMatVector3& offset, std::uint32_t colour, bool boundsTracking);

    // Once per clock frame: ages and rises; false (the digit deleted) when its life is over.
    bool Update(CDspView& view) override;

    double GetElapsed() const { return m_Elapsed; }

protected:
    void OnFadedOut() override {}
    void Remove() override;

private:
    double m_Elapsed = 0.0;
    double m_LastTime = 0.0;
    std::uint64_t m_LastFrame = 0;
};
