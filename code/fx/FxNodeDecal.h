#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FxElementFrame.h"
#include "FxNode.h"
#include "TrnDecalNodeDynamic.h"
#include "TrnWaterDecalNode.h"

// The effect element of a terrain decal on the effect context's height field. It moves and turns about its
// own Y axis only; its size comes from "Size" (0.01 to 17).
class CFxNodeDecal : public CFxNode, public CTrnDecalNodeDynamic {
public:
    CFxNodeDecal(SFxContext* context, const std::string& textureFile, IDrwScene* scene,
                 std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeDecal(const CFxNodeDecal& source, IDrwScene* scene);
    ~CFxNodeDecal() override;

    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    bool Update(CDspView& view) override;

private:
    FxElement::CFrame m_Frame;
};

// The effect element of a decal floating on water. "Time Address" and "Shadow Mode" take their option numbers;
// other values change nothing.
class CFxNodeWaterDecal : public CFxNode, public CTrnWaterDecalNode {
public:
    CFxNodeWaterDecal(SFxContext* context, const std::string& textureFile, IDrwScene* scene,
                      std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeWaterDecal(const CFxNodeWaterDecal& source, IDrwScene* scene);
    ~CFxNodeWaterDecal() override;

    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    bool Update(CDspView& view) override;

private:
    FxElement::CFrame m_Frame;
};
