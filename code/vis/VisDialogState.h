#pragma once

#include <cstdint>
#include <string>

#include "DrwNode.h"
#include "VisFadeNode.h"

class CDrwMeshFileNode;
class CVisNotificationNode;

// The icon above a figure that has something to say: a child of its owner (translation link at the given
// offset) fading in over 0.15 s, showing the mesh of its kind turned towards the camera. At the end of a
// fade-out it detaches itself and the owner deletes it. Owned by the owner's overlay holder. GUI thread only.
class CVisDialogState : public CDrwNode, public CVisFadeNode {
public:
    CVisDialogState(CVisNotificationNode& owner, int kind, const CMatVector3& offset);
    ~CVisDialogState() override;

    // Hidden (and true) while icons are switched off. Otherwise visible; once per clock frame the icon
    // turns to the camera and the fade advances; false once a fade-out has ended (the node is gone then).
    bool Update(CDspView& view) override;

    int GetKind() const { return m_Kind; }
    CVisNotificationNode* GetOwner() const { return m_Owner; }
    CDrwMeshFileNode* GetIcon() const { return m_Icon; }

    // The icon mesh of a kind: 0 action, 1 question, 3 merchant, any other attention.
    static const char* IconMeshName(int kind);
    // On by default; the editor switches icons off after building the root.
    static void SetIconsEnabled(bool enabled);
    static bool AreIconsEnabled();

protected:
    void OnFadedOut() override;

private:
    int m_Kind;
    CVisNotificationNode* m_Owner;
    CDrwMeshFileNode* m_Icon = nullptr;  // a child: owned through the node tree
    std::uint64_t m_LastFrame = 0;
};
