#pragma once

#include <vector>

#include "DspView.h"
#include "GdEntityPositioned.h"
#include "GeoAABox.h"
#include "GeoShapeIntersect.h"
#include "IDrwScene.h"
#include "MatMatrix43.h"
#include "SceDAQ.h"
#include "VisNode.h"

// An entity's visual standing in for the real ones: a 1 × height × 1 box at the entity, registered in the
// scene's index for its life and picked by its box (or by a forced hit).
class CVisTestBoxNode : public CVisNode {
public:
    CVisTestBoxNode(IDrwScene* scene, CGdEntity* entity, float height) : CVisNode(scene, entity) {
        const CMatVector3 p = static_cast<CGdEntityPositioned*>(entity)->GetWorldPosition();
        m_Box = CGeoAABox(p.x - 0.5f, p.y, p.z - 0.5f, p.x + 0.5f, p.y + height, p.z + 0.5f);
        CMatMatrix43 local;
        local.t = p;
        SetTransform(local);
        scene->GetDAQ().AddElement(this, 0, m_Box);
    }
    ~CVisTestBoxNode() override { GetScene()->GetDAQ().DeleteElement(this, 0); }

    // No near fade: the tests set the opacity.
    bool Update(CDspView&) override { return true; }
    void UpdateVolumes() override {
        m_Volumes.Clear();
        if (m_Box.max.y == m_Box.min.y) return;  // not yet built
        m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box);
        if (refined) m_Volumes.SetBBox(CDrwVolumes::Position, m_Box);
    }
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override {
        tolerances.push_back(tolerance);
        return forcedHit ? *forcedHit : IntersectRayBox(ray, m_Box);
    }
    void SetRefined(bool on) {
        refined = on;
        UpdateVolumes();
    }

    bool refined = true;
    const CGeoRayHit* forcedHit = nullptr;
    mutable std::vector<float> tolerances;

private:
    CGeoAABox m_Box;
};
