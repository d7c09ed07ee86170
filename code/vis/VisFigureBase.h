#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseRegistration.h"
#include "GdFigureListener.h"
#include "MatMatrix43.h"
#include "MatVector3.h"
#include "VisAnimationSystem.h"
#include "VisMain.h"
#include "VisNode.h"

class CGdEntity;
class CGdEntityRef;
class CGdFigure;
class CGdJob;
class CResUnitBase;
class CTrnFogOfWar;
class CVisFXNode;

// A rotation as (w, x, y, z); the figure visuals carry the figure's scale in its length.
struct SVisQuaternion {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;

    float Dot(const SVisQuaternion& o) const { return w * o.w + x * o.x + y * o.y + z * o.z; }
    SVisQuaternion operator-() const { return {-w, -x, -y, -z}; }

    // From the rotation rows of a matrix; a rotation scaled uniformly by k gives a quaternion of length √k.
    static SVisQuaternion FromMatrix(const CMatMatrix43& m);
    // The rotation rows scaled uniformly by `scale` (the quaternion taken × √scale through the non-unit
    // formula), with the translation.
    CMatMatrix43 ToMatrix(float scale, const CMatVector3& translation) const;
    // Spherical interpolation by f; nearly parallel pairs (dot ≥ 0.9998) use the series form.
    static SVisQuaternion Slerp(const SVisQuaternion& from, const SVisQuaternion& to, float f);
};

// The visual of a figure (category 1): it follows the figure's step-wise pose with smooth motion (previous
// and target pose, interpolated by the clock's step fraction), drives its animation system with the
// distance walked, keeps the health bar, player colour and fog-of-war state, and makes footstep splashes in
// water. Registered as the figure's listener; deletes itself (leaving the manager's map) when the figure
// goes. The meshes are the derived visuals' (CVisFigure). Each job is shown as an animation state played in
// one of seven ways (a walk by distance, loops, spans over the job's steps, aimed at the target, once);
// hits, deaths and war cries show their effects, digits and sounds. GUI thread only.
class CVisFigureBase : public CVisNotificationNode,
                       public CGdFigureListener,
                       public IVisScriptFigure,
                       public IVisAnimatedFigure {
public:
    static constexpr const char* kListenerName = "CVisFigureBase::CVisFigureBase";
    static constexpr const char* kTitanMeleeEffect = "addon2/gfx/effects/Effect_Demonic_Titan_Melee.xml";
    static constexpr std::uint32_t kTitanUnit = 1660;
    static constexpr float kSplashInterval = 2.0f;
    static constexpr float kJumpDistanceSquared = 4.0f;
    static constexpr float kJumpHalfAngle = 1.5f;
    static constexpr const char* kAbsorbedHitEffect = "base/gfx/effects/Effect_Absorbed_Hit.xml";
    static constexpr const char* kDirectedHitEffect = "base/gfx/effects/Effect_Blood_Hit_Direction.xml";
    static constexpr const char* kHitEffect = "base/gfx/effects/Effect_Blood_Hit.xml";
    static constexpr const char* kLootChestMesh = "base/gfx/objects/prop/object_prop_treasure_chest_loot.drs";
    static constexpr const char* kLootEffect = "base/gfx/effects/Effect_Loot_Unit.xml";
    static constexpr const char* kFlyingDeathEffect = "base/gfx/effects/Effect_Misc_FlyingDeath.xml";
    // Steps after which a job change leaves the combat stance.
    static constexpr float kStanceSteps = 50.0f;
    // Damage from this on shows no digit.
    static constexpr float kDigitDamageLimit = 5000.0f;

    CVisFigureBase(IDrwScene* scene, CGdFigure* figure);
    ~CVisFigureBase() override;

    // Once per clock frame: catch-up, interpolation, animation, fog, health bar, splashes. True.
    bool Update(CDspView& view) override;
    void RegisterListeners() override;
    void UnregisterListeners() override;
    CMatVector3 GetNotificationOffset() const override { return CVisNotificationNode::GetNotificationOffset(); }
    CSkSkeletonInstance* GetSkeleton() const override;
    CSkSkeletonInstance* GetSecondSkeleton() const override;
    const CVisAnimationSet* GetAttachmentTable() const override;
    CDspMaterialDynamicData* GetPlayerColor() const override { return m_PlayerColor; }
    // Kept; handed to the body and to every node hanging under the figure.
    void SetPlayerColor(CDspMaterialDynamicData* colour) override;

    // The node takes the figure's transform at once (scaled), both poses follow.
    virtual void SnapToEntity();
    // The animation of the figure's job as the visual is made (a rotting corpse lies dead), the dialog icon
    // and the buff effects of the spells on it.
    virtual void SyncWithEntity();
    // The job's state played with its play mode (the fade from `state`); casts and rods show their effects.
    virtual void PlayJobAnimation(std::int32_t state, std::int32_t jobType);
    // The choosers set the animation state and return its play mode (0: nothing is played).
    virtual std::int32_t ChooseGotoState();
    virtual std::int32_t ChooseIdleState();
    virtual std::int32_t ChooseMeleeState();
    // The editor's animation panel and the script: the file's animation as a loop or once, only while idle
    // or talking and only when the file exists.
    void PlayAnimationFile(const std::string& file, bool loop);
    // The weight of the upward-aimed partner animation towards the target: its elevation angle × 0.88147354,
    // at most 1; 0 downwards or without the target.
    float TargetWeight(const CGdEntityRef& target) const;
    // Both poses from the figure, the job's animation (or the idle loop).
    void ResetToEntity();

    // The figure's record by its unit kind (NPC, RTS, hero, avatar); null for another kind.
    static const CResUnitBase* GetUnitRecord(const CGdFigure& figure);
    void HideWeaponNodes();
    void ShowWeaponNodes();
    // The script's hide-weapons command: the weapon kind saved (6 while hidden; a saved 9 comes back as 5).
    void SetWeaponsHidden(bool hidden);

    // IVisScriptFigure
    void PlayOneTimeAnimation(const std::string& animation, std::uint32_t) override {
        PlayAnimationFile(animation, false);
    }
    void Freeze() override;
    void HideWeapons(bool hide) override { SetWeaponsHidden(hide); }
    void DressAvatarMount() override {}
    int GetFigureTask() const override;
    int GetUnitCategory() const override;
    // IVisAnimatedFigure
    std::int32_t GetAnimationJobType() const override { return m_JobType; }
    bool IsHiddenByFog() const override { return IsFogged(); }

    // CGdFigureListener (slot numbers of the figure's list)
    void OnDialogChanged(CGdEntityPositioned* entity) override;                             // 4
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;  // 7
    void OnRotationChanged(CGdEntityPositioned* entity, const CMatEulerAngles& angle) override;   // 8
    void OnJobValue(CGdFigure*, std::uint32_t host) override { OnHostChanged(host); }  // 9
    void OnFigureDestroyed(CGdFigure* figure) override;                                        // 11
    void OnDied(CGdFigure* figure, std::uint32_t kind) override { OnDie(figure, kind); }       // 14
    void OnHit(CGdFigure* figure, std::uint32_t attackerId, std::uint32_t kind, CGdDamageList& damage,
               std::uint32_t ignore) override;                                                 // 16
    void OnSpellDestroyed(CGdFigure* figure, std::uint32_t started) override {                // 17
        OnInvisibilityChanged(figure, started != 0);
    }
    void OnJobChainEvent(CGdFigure* figure) override { OnJobChanged(figure); }               // 18
    std::uint32_t OnFigureCreated(CGdFigure* figure, std::uint32_t value, std::uint32_t flag) override {  // 22
        OnNotify(figure, value, flag);
        return 0;
    }
    void OnWarCry(CGdFigure* figure, std::uint32_t spell) override;                            // 23

    // The events behind the slots.
    void OnTransformChanged();
    void OnHostChanged(std::uint32_t host);
    void OnInvisibilityChanged(CGdFigure* figure, bool started);
    virtual void OnDie(CGdFigure* figure, std::uint32_t kind);
    virtual void OnJobChanged(CGdFigure* figure);
    virtual void OnNotify(CGdFigure* figure, std::uint32_t value, std::uint32_t flag);

    CGdFigure* GetFigure() const { return m_Figure; }
    CVisAnimationSystem& GetAnimationSystem() const { return *m_Animation; }
    const CMatVector3& GetPreviousPosition() const { return m_PreviousPosition; }
    const CMatVector3& GetTargetPosition() const { return m_TargetPosition; }
    const SVisQuaternion& GetPreviousOrientation() const { return m_PreviousOrientation; }
    const SVisQuaternion& GetTargetOrientation() const { return m_TargetOrientation; }
    float GetScale() const { return m_Scale; }
    float GetSpeed() const { return m_Speed; }
    float GetTravelledDistance() const { return m_Travelled; }
    std::int32_t GetAnimationState() const { return m_State; }
    // The choice of animations (and tests) set the state it left the figure in.
    void SetAnimationState(std::int32_t state) { m_State = state; }
    std::uint8_t GetWeaponKind() const { return m_WeaponKind; }
    std::uint8_t GetStance() const { return m_Stance; }
    bool IsHeldIdle() const { return m_HeldIdle; }
    bool IsInHost() const { return m_InHost; }
    bool AreWeaponsHidden() const { return m_WeaponsHidden; }
    bool IsRightHanded() const { return m_RightHanded; }
    std::int32_t GetStanceTime() const { return m_StanceTime; }
    // The avatar visual's choice: the weapons disappear while the figure casts.
    void SetHidesWeaponsWhileCasting(bool hides) { m_HidesWeaponsWhileCasting = hides; }
    float GetSplashTimer() const { return m_SplashTimer; }
    std::uint32_t GetLastStep() const { return m_LastStep; }
    CGdJob* GetCurrentJob() const { return m_CurrentJob; }
    // What the debug page shows of the animation state. Job changes and moves are taken over as they are
    // reported, so none waits for a later frame; this visual keeps no facial expression entries.
    bool IsJobChangePending() const { return false; }
    bool IsMovePending() const { return false; }
    std::uint32_t GetAnimationNodeCount() const;
    std::uint32_t GetExpressionCount() const { return 0; }
    const std::string& GetHealthBarJoint() const { return m_HealthBarJoint; }
    const std::vector<CDrwNode*>& GetWeaponNodes() const { return m_WeaponNodes; }
    CDrwNode* GetBody() const { return m_Body; }

    // Whether the fog-of-war grid shows a world point: the top bit of the third byte of the texel under it
    // (cell x and z clamped to 0 … width and 0 … height, so the far edges read past the grid: hidden).
    static bool IsTexelShown(const CTrnFogOfWar& fog, float scaleX, float scaleZ, const CMatVector3& point);
    // The health bar's fill of a current and maximum value: trunc(current × 100 / maximum + 0.5) %.
    static float HealthFill(float current, float maximum);

    // The avatar visual's process-wide flag: set when the avatar mounts or dismounts; the next transform of
    // any figure consumes it (the mounted flag itself is AvatarMountFlag).
    static std::uint32_t& MountChangedFlag();

protected:
    bool TestFogged(const CMatVector3& centre) const override;
    std::unique_ptr<CVisHealthBar> CreateHealthBar() override;

    // The figure's scale applied to an orientation, at a position; the node moves in the spatial tree.
    void PlaceNode(const SVisQuaternion& orientation, const CMatVector3& position);
    // The current step of the logic type's trigger; reports a missing logic type (0 then).
    std::uint32_t CurrentStep() const;
    // The running chain's current job and its type (0 without).
    CGdJob* RunningJob(std::int32_t* type = nullptr) const;
    void SetBody(CDrwNode* body) { m_Body = body; }
    void SetScale(float scale) { m_Scale = scale; }
    void SetHealthBarJoint(const std::string& joint) { m_HealthBarJoint = joint; }
    void AddWeaponNode(CDrwNode* node) { m_WeaponNodes.push_back(node); }
    std::vector<CDrwNode*>& WeaponNodeList() { return m_WeaponNodes; }
    // An effect under `parent` (the figure when null), from and to the figure with its slots resolved over the
    // attachment table, with its sound.
    void MakeNodeEffect(const std::string& name, CDrwNode* parent = nullptr);
    void SetWeaponKind(std::uint8_t kind) { m_WeaponKind = kind; }
    std::int32_t CurrentJobType() const { return m_JobType; }
    // The state played with a play mode (1 … 7, others a loop, 0 nothing) over the job's steps.
    void PlayState(std::int32_t previous, std::int32_t mode, double startStep, double endStep,
                   const CGdEntityRef& target);
    // An effect hung under the figure, from the figure (source) to the target node (may be null).
    CVisFXNode* HangEffect(const std::string& name, CSkSkeletonInstance* sourceSkeleton, CVisNode* target,
                           CSkSkeletonInstance* targetSkeleton, const CVisAnimationSet* targetTable,
                           CGdEntity* targetEntity, bool followSource, bool followTarget);
    // Skeleton instance 2 for the avatar riding its mount, else 1.
    CSkSkeletonInstance* MountedSourceSkeleton() const;

private:
    void EnterStance();
    // A hit's digit (from a figure) and its effect, towards the attacker's node when it has one.
    void ShowHit(std::uint32_t attackerId, float amount);
    void PlayRodEffect(std::uint32_t spell, const CGdEntityRef& target);
    // State 20 on the caster itself, else 19; the resolve effect → the play mode.
    std::int32_t PlayCastResolve(std::uint32_t spell, const CGdEntityRef& target);
    void PlaySpellSpan(std::uint32_t spell, std::int32_t previous, double startStep, double endStep);
    void CatchUp(std::uint32_t step);
    void TakeOrientation();
    void UpdateSplash(float frameTime);
    float WaterLevelUnder(const CMatVector3& position, bool& found) const;

    CGdFigure* m_Figure;
    CMatVector3 m_PreviousPosition;
    CMatVector3 m_TargetPosition;
    bool m_HidesWeaponsWhileCasting = false;
    bool m_HeldIdle = false;
    bool m_RightHanded = true;
    SVisQuaternion m_PreviousOrientation;
    SVisQuaternion m_TargetOrientation;
    float m_Scale = 1.0f;
    float m_Travelled = 0.0f;
    std::uint8_t m_Stance = 0;
    std::uint8_t m_WeaponKind = 6;
    std::uint8_t m_SavedWeaponKind = 6;
    std::uint32_t m_LastStep = 0;
    std::int32_t m_StanceTime = 0;
    std::unique_ptr<CVisAnimationSystem> m_Animation;
    std::int32_t m_JobType = 0;
    std::int32_t m_State = 0;
    CGdJob* m_CurrentJob = nullptr;
    CDspMaterialDynamicData* m_PlayerColor = nullptr;
    std::vector<CDrwNode*> m_WeaponNodes;  // children of the figure's node tree
    bool m_InHost = false;
    float m_Speed = 0.0f;
    bool m_WeaponsHidden = false;
    float m_SplashTimer = 0.0f;
    std::string m_HealthBarJoint;
    CDrwNode* m_Body = nullptr;  // a child
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
    // An invisibility spell sets the opacity; the near-camera fade leaves it alone meanwhile.
    bool m_Invisible = false;
};
