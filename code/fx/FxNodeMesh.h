#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DspStdMaterials.h"
#include "FxElementFrame.h"
#include "FxNode.h"

class CSkAnimation;
class CSkAnimNode;

// The effect element of a display resource. When the resource's first material is textured the element draws
// with its own copy of it (alpha-tested from 0.01), which Alpha, AlphaTest and Color change; otherwise those
// change a material that is not drawn. A copy is built again from the resource file: what tracks applied to
// the source's material is not carried over.
class CFxNodeMesh : public CFxNode, public CDrwMeshFileNode {
public:
    CFxNodeMesh(SFxContext* context, const std::string& resourceFile, IDrwScene* scene,
                std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeMesh(const CFxNodeMesh& source, IDrwScene* scene);
    ~CFxNodeMesh() override;

    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    bool Update(CDspView& view) override;

    const CDspTexturedMaterial& GetOwnMaterial() const { return m_Material; }
    // Whether the own material replaces the resource's.
    bool DrawsOwnMaterial() const { return m_Overrides; }

private:
    void SetupMaterial();

    CDspTexturedMaterial m_Material{static_cast<CDspTexture*>(nullptr)};
    bool m_Overrides = false;
    FxElement::CFrame m_Frame;
};

// The effect element of a skinned display resource playing one animation, whose position the "Anim" track
// sets. A copy reads its resource and animation files again.
class CFxNodeAnimatedMesh : public CFxNode, public CDrwAnimatedMeshFileNode {
public:
    CFxNodeAnimatedMesh(SFxContext* context, const std::string& resourceFile, const std::string& animationFile,
                        IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeAnimatedMesh(const CFxNodeAnimatedMesh& source, IDrwScene* scene);
    ~CFxNodeAnimatedMesh() override;

    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    // The transform and animated tracks, then the skeleton's animation.
    bool Update(CDspView& view) override;

    const std::string& GetAnimationFile() const { return m_AnimationFile; }
    const CSkAnimNode* GetAnimationLeaf() const { return m_AnimationLeaf.get(); }

private:
    void SetupAnimation();

    std::unique_ptr<CSkAnimation> m_Animation;
    std::unique_ptr<CSkAnimNode> m_AnimationLeaf;
    std::string m_AnimationFile;
    FxElement::CFrame m_Frame;
};
