#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseRegistration.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdBuildingListener.h"
#include "MatMatrix43.h"
#include "ResBuildingRTS.h"
#include "ResBuildingUpgrade.h"
#include "SkSkeletonInstance.h"
#include "VisFadeNode.h"
#include "VisNode.h"

class CDrwAnimatedMeshFileNode;
class CGdBuilding;
class CGdPlayer;
class CMtlDiffuseSpecularMaskedColorRuntimeData;
class CSkAnimation;
class CTrnDecalNodeStatic;
class CVisBuildingUpgradeBase;
class CVisEffectNode;
class CVisTerrain;

// The visual of a building (category 2): its model parts from the database record (main model, further
// parts, effects, ground decal, animated parts on locators, the construction site), following the
// building's events and its upgrades. It rises out of the ground while being built, burns on its flame
// locators as it is damaged, switches night lights and sinks when destroyed. It deletes itself (leaving the
// manager's map) when its building goes. GUI thread only.
class CVisBuilding : public CVisNotificationNode,
                     public CGdBuildingListener,
                     public CGdAspectBuildingUpgradeListener {
public:
    static constexpr std::uint32_t kMaxFlames = 8;
    static constexpr const char* kDustEffect = "base\\gfx\\effects\\Effect_Building_Dust.xml";
    static constexpr const char* kFireEffect = "base\\gfx\\effects\\Effect_Building_Fire.xml";
    static constexpr const char* kDestroyedSound = "base\\sound\\07_ui\\ui_building_destroyed_01.wav";
    static constexpr const char* kUpgradeReadySound = "base/sound/07_ui/ui_upgrade_ready.wav";
    static constexpr std::uint32_t kEffectGroup = 1719166584;     // "fxfx"
    static constexpr std::uint32_t kInterfaceGroup = 1969845609;  // "uiui"
    // The building type whose deletion may bring a figure of the spawned unit.
    static constexpr std::uint16_t kSpawnBuildingType = 210;
    static constexpr std::uint32_t kSpawnUnit = 196;
    static constexpr std::uint32_t kSpawnUpgrade = 62;

    struct SFlame {
        CMatMatrix43 transform;
        CVisEffectNode* effect = nullptr;  // a child of the node
    };
    struct SAnimatedPart {
        CDrwAnimatedMeshFileNode* node = nullptr;  // a child of the node, deleted here
        const CSkAnimation* animation = nullptr;
        CSkAnimNode leaf;
    };

    // terrain gives the terrain the ground decals lie on (may be null: no decals).
    CVisBuilding(IDrwScene* scene, CGdBuilding* building, CVisTerrain* terrain);
    ~CVisBuilding() override;

    bool Update(CDspView& view) override;
    void RegisterListeners() override;
    void UnregisterListeners() override;
    std::uint8_t GetVisualKind() const override { return m_VisualKind; }
    CDspMaterialDynamicData* GetPlayerColor() const override { return m_PlayerColor; }
    // Kept for the parts: every child and the health bar take it.
    void SetPlayerColor(CDspMaterialDynamicData* colour) override;

    // Damage fire on the flame locators for the building's health.
    virtual void UpdateFlames(CGdBuilding* building);
    // A part whose fade-out has ended: the construction site or one of the model parts is deleted.
    void RemoveUpgradePart(CVisBuildingUpgradeBase* part);
    bool HoldsPart(const CVisBuildingUpgradeBase* part) const;
    // Non-zero hides the animated locator parts, zero shows them.
    void HideAnimatedParts(int hide);
    // The decal of the mesh name; an existing decal is kept aside as the pending one.
    void CreateDecal(const std::string& name);
    void AddUpgradeParts(const CResBuildingUpgrade& upgrade, CGdAspectBuildingUpgrade* aspect);

    // CGdBuildingListener
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;
    void OnDestruction(CGdBuilding* building, std::uint32_t steps) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;
    void OnHit(CGdBuilding* building, std::uint32_t attackerId, std::uint32_t kind, CGdDamageList& damage,
               std::uint32_t action) override;
    void OnBuildEvent(CGdBuilding* building) override;
    void OnDelivery(CGdBuilding* building, std::uint32_t good, std::uint32_t amount, std::uint32_t figure) override;
    void OnConstructionComplete(CGdBuilding* building) override;
    void OnDecalChanged(CGdBuilding* building) override;
    // CGdAspectBuildingUpgradeListener
    void OnUpgradeStarted(CGdAspectBuildingUpgrade* aspect, std::uint32_t upgradeId) override;
    void OnUpgradeFinished(CGdAspectBuildingUpgrade* aspect) override;
    void OnUpgradeCancelled(CGdAspectBuildingUpgrade* aspect) override;
    void OnUpgradeRemoved(CGdAspectBuildingUpgrade* aspect, std::uint32_t upgradeId) override;

    CGdBuilding* GetBuilding() const { return m_Building; }
    bool IsComplete() const { return m_Complete != 0; }
    bool IsSinking() const { return m_Sinking != 0; }
    const std::vector<CVisBuildingUpgradeBase*>& GetModelParts() const { return m_Parts; }
    CVisBuildingUpgradeBase* GetConstructionSite() const { return m_ConstructionSite; }
    CTrnDecalNodeStatic* GetDecal() const { return m_Decal; }
    CTrnDecalNodeStatic* GetPendingDecal() const { return m_PendingDecal; }
    const std::vector<CMatMatrix43>& GetFreeFlameLocators() const { return m_FreeFlames; }
    const std::vector<SFlame>& GetActiveFlames() const { return m_ActiveFlames; }
    std::uint32_t GetFlameLocatorCount() const { return m_FlameLocatorCount; }
    const std::vector<std::unique_ptr<SAnimatedPart>>& GetAnimatedParts() const { return m_AnimatedParts; }
    const std::vector<CVisEffectNode*>& GetNightLights() const { return m_NightLights; }
    const SVisRamp* GetSinkRamp() const { return m_SinkRamp.get(); }
    const CResBuildingBase& GetRecord() const { return *m_Record; }

protected:
    std::unique_ptr<CVisHealthBar> CreateHealthBar() override;

private:
    void AddModelPart(const CResModelEntry& entry);
    void AddLocatorParts(const CResModelEntry& entry, std::uint32_t locatorKind);
    void AddLocatorEffects(const std::string& name, std::uint32_t locatorKind, std::vector<CVisEffectNode*>* keep);
    void StartConstructionSite();
    void FadeOutConstructionSite();
    void UpdateNightLights(bool on);
    void DeleteDecals();
    void SpawnOnDeletion();
    CVisEffectNode* MakeEffect(const std::string& name, CDrwNode& parent, const CMatVector3& offset, bool sound);

    CGdBuilding* m_Building;
    std::int32_t m_Complete = 1;
    std::int32_t m_Sinking = 0;
    CResBuildingRTS m_RecordCopy;
    const CResBuildingBase* m_Record = nullptr;
    std::vector<CVisBuildingUpgradeBase*> m_Parts;  // children of the node, deleted here
    CVisBuildingUpgradeBase* m_ConstructionSite = nullptr;
    CBaseRegistration m_UpgradeListening;  // with the building's upgrade aspect
    std::string m_SiteModel;
    CTrnDecalNodeStatic* m_Decal = nullptr;
    CTrnDecalNodeStatic* m_PendingDecal = nullptr;  // detached
    CVisTerrain* m_Terrain;
    std::vector<CMatMatrix43> m_FreeFlames;
    std::vector<SFlame> m_ActiveFlames;
    std::uint32_t m_ActiveFlameCount = 0;
    std::uint32_t m_FlameLocatorCount = 0;
    std::unique_ptr<SVisRamp> m_SinkRamp;
    double m_LastSinkTime = 0.0;
    std::vector<std::unique_ptr<SAnimatedPart>> m_AnimatedParts;
    std::vector<CVisEffectNode*> m_NightLights;
    CDspMaterialDynamicData* m_PlayerColor = nullptr;
    std::uint8_t m_VisualKind = 2;
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
};

// The colour record of the entity's owner, or of the team its player number names; none with neither.
// local: the local player (may be null).
const CMtlDiffuseSpecularMaskedColorRuntimeData* VisEntityTeamColour(const CGdEntity& entity, const CGdPlayer* local,
                                                                     bool rts);
