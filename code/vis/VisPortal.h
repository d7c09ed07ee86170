#pragma once

#include <cstdint>

#include "VisObject.h"

// The visual of a map object with a portal: an object visual that, while the portal is open, opens a view
// in the fog of war around the object (under an id of its own) and shows the record's portal effect.
// GUI thread only.
class CVisPortal : public CVisObject {
public:
    // Fog viewers of portals take ids from 1001 up, one per opening.
    static constexpr std::int32_t kViewerIdBase = 1000;
    static constexpr float kViewerRadius = 10.0f;
    static constexpr float kViewerEyeHeight = 20.0f;
    // The model-list kind of the portal effect.
    static constexpr std::uint8_t kEffectKind = 43;

    // open: the portal aspect's disable counter is 0.
    CVisPortal(IDrwScene* scene, CGdObject* object, bool open, CVisTerrain* terrain, CPlnWind* treeWind,
               bool editor);
    ~CVisPortal() override;

    void Open();
    void Close();

    // CGdObjectListener
    void OnPortalEnabled(CGdObject* object) override;
    void OnPortalDisabled(CGdObject* object) override;

    CDrwNode* GetPortalEffect() const { return m_PortalEffect; }
    // 0 until the first opening; kept after closing.
    std::int32_t GetViewerId() const { return m_ViewerId; }

    // Process-wide count of portal openings.
    static std::int32_t GetOpeningCount();

private:
    CDrwNode* m_PortalEffect = nullptr;  // a child
    std::int32_t m_ViewerId = 0;
};

// A fog viewer of `key` at the object's ground position with the portal values; nothing without a fog-of-war
// display.
void VisAddObjectViewer(std::int32_t key, const CGdObject& object);
// The first effect entry (".xml") of the kind started under the node; null without one.
CVisFxNodeBase* VisStartKindEffect(const CResModelList& models, std::uint8_t kind, CDrwNode& node);
