#pragma once

#include <memory>

#include "DrwNode.h"
#include "VisFadeNode.h"

// The common part of the overlay nodes above an entity: a draw node that fades over 0.15 s and whose visible
// bit the owner (HideOverlays) and the overlay switches set.
class CVisOverlayNode : public CDrwNode, public CVisFadeNode {
public:
    static constexpr float kFadeSeconds = 0.15f;

    CVisOverlayNode(IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
        : CDrwNode(scene, std::move(link)), CVisFadeNode(kFadeSeconds) {}

    bool IsVisible() const { return (GetFlags() & FlagVisible) != 0; }
    void SetVisible(bool visible) {
        SetFlags(visible ? GetFlags() | FlagVisible : GetFlags() & ~FlagVisible);
    }
};
