#pragma once

#include "EdMouseToolEntity.h"

// Places the invisible map entities (tool 13): atmosphere and music zones, portal points, defense and
// no-build areas and script zones, each a box or a sphere around the clicked point (portal points a point),
// as one undo step. The entity palette's record says the kind (`category`) and its settings; the heading is
// the tool's own rotation. Needs the central view for the mouse; GUI thread only.
class CEdMouseToolMisc : public CEdMouseToolEntity {
    Q_OBJECT
public:
    enum EKind : int32_t {
        eScriptGroup = 4,
        eAtmoZone = 17,
        eMusicZone = 18,
        ePortalPoint = 19,
        eDefenseArea = 20,
        eNoBuildArea = 21,
        eScriptZone = 22,
    };

    // The portal points' preview model.
    static constexpr const char* kPortalModel = "base\\gfx\\dummy_mesh_portal.drs";

    void SetValue(const SToolValue& value) override;
    void MousePress(QMouseEvent* event) override;
    void Draw() override;
    EMouseTool GetType() const override { return eMisc; }

    void Place();
};
