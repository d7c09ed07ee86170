#pragma once

#include <cstdint>
#include <string>

#include "MatVector3.h"
#include "VisFadeNode.h"

class CVisNotificationNode;

// Seams towards the overlay nodes above an entity (selection ring, health bar, caption). Until those visuals
// exist they are null objects that draw nothing and keep what they were given, so the notification node's
// bookkeeping (creation, replacement, visibility, deletion) works and can be observed.

class CVisDonutDecal {
public:
    CVisDonutDecal(CVisNotificationNode& owner, int kind) : m_Owner(&owner), m_Kind(kind) {}
    virtual ~CVisDonutDecal() = default;
    virtual void SetKind(int kind) { m_Kind = kind; }
    int GetKind() const { return m_Kind; }
    CVisNotificationNode* GetOwner() const { return m_Owner; }

private:
    CVisNotificationNode* m_Owner;
    int m_Kind;
};

// Shown and hidden through its fade part; the fade's end keeps it (hidden).
class CVisHealthBar : public CVisFadeNode {
public:
    explicit CVisHealthBar(float fadeSeconds = 0.25f) : CVisFadeNode(fadeSeconds) {}
    ~CVisHealthBar() override = default;
    virtual void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }

protected:
    void OnFadedOut() override {}

private:
    bool m_Visible = true;
};

class CVisText {
public:
    CVisText(CVisNotificationNode& owner, const std::wstring& caption, const std::string& font,
             const CMatVector3& offset, std::uint32_t colour)
        : m_Owner(&owner), m_Caption(caption), m_Font(font), m_Offset(offset), m_Colour(colour) {}
    virtual ~CVisText() = default;
    virtual void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }
    const std::wstring& GetCaption() const { return m_Caption; }
    const std::string& GetFont() const { return m_Font; }
    const CMatVector3& GetOffset() const { return m_Offset; }
    std::uint32_t GetColour() const { return m_Colour; }
    CVisNotificationNode* GetOwner() const { return m_Owner; }

private:
    CVisNotificationNode* m_Owner;
    std::wstring m_Caption;
    std::string m_Font;
    CMatVector3 m_Offset;
    std::uint32_t m_Colour;
    bool m_Visible = true;
};
