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
class CSkAnimNode;
class CSkAnimation;
class CTrnFogOfWar;

// The visual of a map object with a lever: its model, the switch animation played forwards or backwards
// when the switch state changes, the highlight of a usable lever, a switch sound, and for a gate the
// lever's shape in the fog-of-war layer while it stands closed (switch state 1, as the gate blocks the
// way then). Not an object visual.
// Deletes itself (leaving the manager's map) when the object goes. GUI thread only.
class CVisLever : public CVisNotificationNode, public CGdObjectListener {
public:
    static constexpr const char* kTabletTag = "TafelHack_";
    static constexpr std::uint32_t kLargePass = 4;
    static constexpr std::uint32_t kHighlightPass = 2;
    static constexpr std::uint8_t kSightStamp = 128;
    // The switch sound's group code ("fxfx"), range values and play count.
    static constexpr std::uint32_t kSoundCode = 0x66786678;
    static constexpr float kSoundMaxDistance = 10.0f;
    static constexpr float kSoundMinDistance = 20.0f;
    static constexpr int kSoundLoops = 1;

    // object is not owned and outlives the node. switchState and blocking come from the lever aspect
    // (blocking: the aspect's type is the gate's).
    CVisLever(IDrwScene* scene, CGdObject* object, std::int32_t switchState, bool blocking);
    ~CVisLever() override;

    // Plays the switch animation while it runs, once per clock frame. True.
    bool Update(CDspView& view) override;
    void RegisterListeners() override;
    void UnregisterListeners() override;
    std::uint8_t GetVisualKind() const override { return m_VisualKind; }

    // CGdEntityPositionedListener / CGdObjectListener
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;
    void OnRotationChanged(CGdEntityPositioned* entity, const CMatEulerAngles& angle) override;
    void OnScaleChanged(CGdObject* object) override;
    void OnObjectDestroyed(CGdObject* object) override;
    void OnLeverEnabled(CGdObject* object) override;
    void OnLeverDisabled(CGdObject* object) override;
    void OnLeverSwitched(CGdObject* object) override;

    CGdObject* GetObject() const { return m_Object; }
    CDrwNode* GetModel() const { return m_Model; }
    CDrwResource* GetModelMesh() const { return m_ModelMesh; }
    bool IsAnimating() const { return m_Animating != 0; }
    bool IsAnimated() const { return m_Animated != 0; }
    bool IsBlocking() const { return m_Blocking != 0; }
    bool IsTablet() const { return m_Tablet != 0; }
    bool IsLarge() const { return m_Large; }
    std::int32_t GetSwitchState() const { return m_SwitchState; }
    float GetAnimationLength() const { return m_AnimationLength; }
    // The switch phase 0..1 (1: the animation's last frame); 0 without an animation.
    float GetPhase() const;

private:
    void Highlight();
    // Switch state 0 rests at the last frame, any other at the first.
    void SetRestPhase();
    void SetPhase(float phase);
    // The model and each of its children get the colour record and the render pass value.
    void ColourModel(CDspMaterialDynamicData* colour, std::uint32_t pass);
    void AddExtraEntries(const CResModelList& models, CTrnFogOfWar* fog);
    void FollowObject();
    float BoxHeight();
    // What a gate hides: its full height while closed (any state but 0), nothing while open.
    float SightHeight();
    // The mesh's collision shape into the fog-of-war layer, placed by the object's transform.
    void StampMesh(const CDrwResource& mesh, float height);
    static CTrnFogOfWar* FogOfWar();

    CGdObject* m_Object;
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
    bool m_Large = false;
    std::uint32_t m_Animating = 0;
    std::uint32_t m_Animated = 0;
    std::int32_t m_SwitchState;
    float m_AnimationLength = 0.0f;
    double m_SwitchTime = 0.0;
    std::unique_ptr<CSkAnimNode> m_AnimationTree;
    std::uint32_t m_Blocking;
    std::uint32_t m_Tablet = 0;
    std::uint8_t m_VisualKind = 0;
    CDrwResource* m_ModelMesh = nullptr;  // the mesh cache's
    CDrwNode* m_Model = nullptr;          // a child
    std::string m_SoundName;
};
