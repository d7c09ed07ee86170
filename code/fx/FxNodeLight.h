#pragma once

#include <cstdint>
#include <memory>

#include "DrwLightSource.h"
#include "FxElementFrame.h"
#include "FxNode.h"

// The effect element of a point light. It only moves (Translate); Color, Light Range, Radiance and HDR
// Exponent change its description, whose position follows the node when its volumes are recomputed.
class CFxNodeLight : public CFxNode, public CDrwLightSourcePoint {
public:
    // The description of a point light before any track: magenta, kind 2, no range, no radiance.
    static SParameters DefaultDescription();

    // The description is taken with kind 2.
    CFxNodeLight(SFxContext* context, const SParameters& description, IDrwScene* scene,
                 std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeLight(const CFxNodeLight& source, IDrwScene* scene);
    ~CFxNodeLight() override;

    // Both sides name a SetParameter, a GetParameter and a GetParameters.
    using CFxNode::GetParameter;
    using CFxNode::GetParameters;
    using CDrwLightSourcePoint::GetParameters;
    using CFxNode::SetParameter;
    using CDrwLightSourcePoint::GetParameter;
    using CDrwLightSourcePoint::SetParameter;

    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    bool Update(CDspView& view) override;

private:
    FxElement::CFrame m_Frame;
};
