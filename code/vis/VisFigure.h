#pragma once

#include <cstdint>
#include <string>

#include "VisFigureBase.h"

class CDrwResource;
class CGdAttachedFigureTable;
class CResModelList;
struct CResModelEntry;

// The visual of an ordinary figure: the meshes its unit record names (the body, skinned on skeleton
// instance 1 when its mesh has a skeleton; further skinned parts; weapons and other parts hung on the
// joints of the animation set's attachment points; permanent effects) and, for a unit that carries another
// figure, that figure's body on skeleton instance 2. A spawn notification shows the spawn effect; some
// units die with an effect of their own, and a unit with a destroyed model shows it at death. GUI thread
// only.
class CVisFigure : public CVisFigureBase {
public:
    static constexpr const char* kSpawnEffect = "base/gfx/effects/Effect_Spawn_Unit.xml";
    static constexpr const char* kMageDeathEffect = "addon2/gfx/effects/Effect_DemonicMage_Die.xml";
    static constexpr const char* kDestroyedEffect = "base/gfx/effects/Effect_Catapult_Destruction.xml";
    static constexpr const char* kAttachedBodyPoint = "AttachedBody";
    static constexpr const char* kPelvisJoint = "AFig_pelvis_sfk_tskel_a";
    static constexpr const char* kHumanAvatarTag = "pl_HumanAvatar";
    static constexpr std::uint32_t kBodyPass = 2;
    static constexpr std::uint32_t kLargeBodyPass = 128;

    // sync: the animation follows the figure's job at the end (the factory's row passes true).
    CVisFigure(IDrwScene* scene, CGdFigure* figure, bool sync);
    ~CVisFigure() override;

    void OnDie(CGdFigure* figure, std::uint32_t kind) override;
    void OnNotify(CGdFigure* figure, std::uint32_t value, std::uint32_t flag) override;
    // The local player's avatar mount (equipment slot 7) becomes the body, with the human avatar's head parts.
    void DressAvatarMount() override;

    // The render pass of a unit's body.
    static std::uint32_t BodyPass(std::uint32_t unitId);
    // The table of carried figures the visuals read (not owned; null: the process's one).
    static void SetAttachedFigureTable(const CGdAttachedFigureTable* table);
    // The carried figure's body node; null without one.
    CDrwNode* GetAttachedBody() const { return m_AttachedBody; }

private:
    static CDrwResource* FindMesh(const std::string& name);
    // A mesh node for the body role: skinned over a new instance 2 when the mesh has a skeleton (linked to
    // instance 1 at the attached-body joint), else plain under the figure. Null when the mesh does not load.
    CDrwNode* MakeCarriedBody(CDrwResource& mesh, CDrwNode& parent);
    void MakeParts(const CResModelList& models, CDrwNode* attachedBody);
    void MakePart(const CResModelEntry& entry, CDrwNode* attachedBody);
    // The anchor offset and health-bar joint from the animation set; the merchant icon.
    void TakeAnchor();
    std::unique_ptr<CDrwNodeLink> JointLink(CDrwNode& parent, const CSkSkeletonInstance* skeleton, int kind);
    void DressNode(CDrwNode& node);

    const CResUnitBase* m_Unit = nullptr;
    CDrwNode* m_AttachedBody = nullptr;  // a child
};
