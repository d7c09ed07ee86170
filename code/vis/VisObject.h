#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BaseRegistration.h"
#include "GdObjectListener.h"
#include "ResModelList.h"
#include "VisNode.h"

class CDrwResource;
class CGdObject;
class CSkAnimation;
class CSkAnimNode;
class CTrnDecalNodeStatic;
class CVisFxNodeBase;
class CVisTerrain;
class CPlnWind;
struct CResModelEntry;

// The visual of a plain map object (category 3): the model its record's model list names (the editor's
// own model where the list has one; a tree; an effect; a mesh, animated from its creation when the entry
// names an animation), extra models and effects under it, ground decals, the loot glitter, the dialog
// indicator and an effect shown only at night. It follows the object's position, rotation and scale and
// deletes itself (leaving the manager's map) when the object goes. GUI thread only.
class CVisObject : public CVisNotificationNode, public CGdObjectListener {
public:
    static constexpr const char* kLootEffect = "base\\gfx\\effects\\Effect_Loot_Unit.xml";
    // The record's flags: a large model may go to the large-model pass; the collision shape blocks sight.
    static constexpr std::uint8_t kFlagLarge = 0x08;
    static constexpr std::uint8_t kFlagBlocksSight = 0x40;
    // The render pass value of large models, and of the model parts the loot glitter colours.
    static constexpr std::uint32_t kLargePass = 4;
    static constexpr std::uint32_t kLootPass = 2;

    // object is not owned and outlives the node (the node goes when the object reports its end). The
    // terrain visual (may be null: no ground decals, no sight blocking) and the tree wind are not owned.
    CVisObject(IDrwScene* scene, CGdObject* object, CVisTerrain* terrain, CPlnWind* treeWind,
               bool editor);
    ~CVisObject() override;

    // Hangs an effect file under the node, following the animated model's skeleton when there is one; the
    // first effect of a node without a model becomes the model.
    CVisFxNodeBase* AttachEffect(const std::string& name);

    // Animation phase once per clock frame, the night effect by the time of day. True.
    bool Update(CDspView& view) override;
    void RegisterListeners() override;
    void UnregisterListeners() override;
    std::uint8_t GetVisualKind() const override { return m_VisualKind; }
    void SetDonut(int kind) override;
    CSkSkeletonInstance* GetSkeleton() const override;

    // CGdEntityPositionedListener / CGdObjectListener
    void OnDialogChanged(CGdEntityPositioned* entity) override;
    void OnLootRemoved(CGdEntityPositioned* entity) override;
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;
    void OnRotationChanged(CGdEntityPositioned* entity, const CMatEulerAngles& angle) override;
    void OnObjectDestroyed(CGdObject* object) override;
    void OnScaleChanged(CGdObject* object) override;

    CGdObject* GetObject() const { return m_Object; }
    // The model node, a child of this node; null when the list gave none.
    CDrwNode* GetModel() const { return m_Model; }
    // The latest ground decal (earlier ones stay children).
    CTrnDecalNodeStatic* GetGroundDecal() const { return m_GroundDecal; }
    CDrwNode* GetLootEffect() const { return m_LootEffect; }
    CDrwNode* GetNightEffect() const { return m_NightEffect; }
    bool IsAnimated() const { return m_Animated != 0; }
    bool IsLooping() const { return m_Looping != 0; }
    bool IsNightEffectWanted() const { return m_NightEffectWanted != 0; }
    bool IsLarge() const { return m_Large; }
    double GetCreationTime() const { return m_CreationTime; }
    const CSkAnimation* GetAnimation() const { return m_Animation.get(); }
    // The phase 0..1 the animation plays at; 0 without an animation.
    float GetAnimationPhase() const;
    const CResModelList& GetModelList() const { return m_Models; }

    // Whether a time of day (0..1) is night for the night effect: up to 07:00 and from 20:00 on.
    static bool IsNight(float timeOfDay);

protected:
    CVisTerrain* GetTerrainVisual() const { return m_Terrain; }
    CPlnWind* GetTreeWind() const { return m_TreeWind; }
    bool IsEditor() const { return m_Editor; }

private:
    // Null when the mesh (name + ".drs") does not load.
    static CDrwResource* FindMesh(const std::string& name);
    // The entry's mesh: animated under this node with its own animation when the mesh has a skeleton and
    // the entry names an animation, otherwise static under `parent`; null when the mesh does not load.
    CDrwNode* MakeMesh(const CResModelEntry& entry, CDrwNode& parent);
    void PlayAnimation(CDrwNode& model, const std::string& name);
    void AddExtraEntries();
    void AddGroundDecal(const CResModelEntry& entry);
    void Place();
    void ShowLoot();
    void StampSight(float height);
    float BoxHeight();
    void RefreshDialog();
    void FollowObject(bool moveInTree);
    // Deletes an effect hung under this node, unless something else already took it away.
    void DeleteChildEffect(CDrwNode*& effect);

    CGdObject* m_Object;
    CVisTerrain* m_Terrain;
    CPlnWind* m_TreeWind;
    bool m_Editor;
    CBaseRegistration m_Listening;  // with the entity
    bool m_Large = false;
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
    std::uint8_t m_RecordFlags = 0;
    CResModelList m_Models;

    double m_CreationTime = 0.0;
    std::unique_ptr<CSkAnimation> m_Animation;
    std::unique_ptr<CSkAnimNode> m_AnimationTree;
    std::uint32_t m_Animated = 0;
    std::uint32_t m_Looping = 1;
    std::uint32_t m_NightEffectWanted = 0;
    std::uint8_t m_VisualKind = 0;
    CDrwNode* m_Model = nullptr;                   // a child
    CTrnDecalNodeStatic* m_GroundDecal = nullptr;  // a child
    CDrwNode* m_LootEffect = nullptr;              // a child
    CDrwNode* m_NightEffect = nullptr;             // a child
};
