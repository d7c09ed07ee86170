#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MatVector3.h"
#include "SkSkeletonInstance.h"
#include "VisAnimationSet.h"

class CSkAnimation;
class CSkSkeleton;
class CVisAnimationSystem;
class CVisCharacterSoundSet;

// What the animation system reads of the figure that owns it.
class IVisAnimatedFigure {
public:
    virtual ~IVisAnimatedFigure() = default;
    // The figure's current job type (13 talk).
    virtual std::int32_t GetAnimationJobType() const = 0;
    // Hidden by the fog of war.
    virtual bool IsHiddenByFog() const = 0;
};

// A play request, and the playback of one element inside a node. The record of the original's 32-bit layout:
// the fields and their order are kept, not its size.
struct SVisAnimationPlayback {
    enum EMode : std::int32_t { Once = 1, Loop = 2, Distance = 3, Steps = 5 };
    std::int32_t mode = 0;
    // In a node: the animation's duration in seconds; in a request: the cross-fade time in seconds.
    float param = 0.0f;
    float offset = 0.0f;         // seconds added to the elapsed time
    float cycleDistance = 0.0f;  // world units walked per cycle (Distance)
    double start = 0.0;          // steps (Steps)
    double end = 0.0;
    // The entry whose variants are re-picked at each loop wrap (Loop); null when the variant is fixed.
    SVisAnimationVariants* variants = nullptr;
};

// One blend node of the system's ring: a leaf B fading in over an older node (left child, shown through
// element A), or a pair of leaves with a fixed weight. Owned by the ring; only pointers are rewired.
class CVisAnimationNode {
public:
    // Fresh: last update at the clock, everything zero, last loop phase 1, all three elements empty.
    void Reset(CVisAnimationSystem* owner);
    // Advances the subtree → whether its structure changed. The first distance-driven leaf visited takes the
    // phase from the distance (clearing takePhase) and shares it; later ones copy it.
    bool Update(float distance, bool& takePhase, float& sharedPhase);
    // The phase of a playback at a time (seconds); a looping leaf with variants may switch its animation.
    float Phase(SVisAnimationPlayback& playback, double time, CSkAnimNode* leaf, float distance);
    // The root element, else element A.
    CSkAnimNode* ActiveElement() const { return root ? root : elementA; }
    // Builds root = blend(a, b) in the node's blend storage: a cross-fade (weight 0) of both, a link to the one
    // present, or empty.
    void Rebuild();

    double lastUpdate = 0.0;
    SVisAnimationPlayback own;
    SVisAnimationPlayback playbackA;
    SVisAnimationPlayback playbackB;
    bool fixedWeight = false;
    bool changed = false;
    float phaseOffset = 0.0f;
    float lastLoopPhase = 1.0f;
    double elapsed = 0.0;
    CSkAnimNode* elementB = nullptr;
    CSkAnimNode* elementA = nullptr;
    CSkAnimNode* root = nullptr;
    CSkAnimNode leafB;
    CSkAnimNode leafA;
    CSkAnimNode blend;
    CVisAnimationNode* left = nullptr;
    CVisAnimationNode* right = nullptr;
    CVisAnimationSystem* system = nullptr;
};

// The animations of one figure: its animation set, the skeleton instances its skinned meshes share, and a
// ring of blend nodes that fades each newly played animation in over what played before. Looping animations
// follow the distance walked or re-pick weighted variants at each wrap; once per frame the tree goes to the
// skeleton instances and the loop phase to the character sound set. A failed look-up plays nothing and keeps
// what plays. No allocation per frame. GUI thread only.
class CVisAnimationSystem {
public:
    // Figures pass 10 nodes. The figure (not owned) may be null: job type −1, never fogged.
    CVisAnimationSystem(IVisAnimatedFigure* figure, std::uint8_t ringSize);
    // Gives the animation set back to the manager's cache.
    ~CVisAnimationSystem();
    CVisAnimationSystem(const CVisAnimationSystem&) = delete;
    CVisAnimationSystem& operator=(const CVisAnimationSystem&) = delete;

    // Through the manager's cache (loaded on first use); null when there is no manager or it does not load.
    void LoadAnimationSet(const std::string& name);
    // A replaced instance is kept (no longer animated) until the system goes.
    void CreateSkeletonInstance(const CSkSkeleton* skeleton);
    void CreateSecondSkeletonInstance(const CSkSkeleton* skeleton);
    // Through the installed character-sound-set factory.
    void CreateCharacterSoundSet(const std::string& name);

    // Playing: each queues at most one fade and returns (PlayLoop, PlayMoving and PlayTimed → whether they did).
    bool PlayLoop(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, float fade, bool fixedVariant,
                  bool randomStart);
    bool PlayMoving(SVisAnimationVariant& variant, float fade);
    void PlayMovingState(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, float fade);
    void PlayLoopInPhase(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, float fade);
    void PlaySpan(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, double startStep, double endStep,
                  float fade);
    void PlayOnce(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, double startStep, float fade);
    void PlaySpellSpan(std::uint32_t spell, double startStep, double endStep, std::uint32_t weapon,
                       std::int32_t fallbackState, float fade);
    void PlayAimed(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, double startStep, double endStep,
                   float targetWeight, bool lengthFromAnimation, float fade);
    // → false (nothing queued) for a null animation or an interval that is not positive.
    bool PlayTimed(CSkAnimation* animation, double startStep, double endStep, float fade);
    void PlayTimedPair(CSkAnimation* a, CSkAnimation* b, float weight, double startStep, double endStep, float fade);
    void PlayEmote(const std::string& file, std::uint32_t weapon, std::uint8_t attitude, std::int32_t state);
    // The core queue operation: a new ring node fading the animation in over the base top.
    void Enqueue(CSkAnimation* animation, const SVisAnimationPlayback& request, bool randomStart);

    // Half the sum of the run and walk walk speeds; NaN ("never switch": no comparison holds) without both.
    float GetRunThreshold(std::uint32_t weapon, std::uint8_t attitude);
    // Each carries the travelled distance over into the other cycle and plays it with a 0.5 s fade → true
    // when it switched.
    bool SwitchWalkToRun(float speed, float& travelled, std::uint32_t weapon, std::uint8_t attitude);
    bool SwitchRunToWalk(float speed, float& travelled, std::uint32_t weapon, std::uint8_t attitude);

    // Once per frame: advances the tree, returns from an emote, runs the dialogue layer, hands the tree to
    // the skeleton instances and the loop phase to the sound set. Nothing while frozen.
    void Update(const CMatVector3& position, float travelled, bool withSound);
    void StopDialogue();
    // The dialogue layer has no starter of its own: this installs its animation (owned from here, its cues
    // processed each frame), its duration and the blink animation faded in by "<blink>" cues.
    void StartDialogue(std::unique_ptr<CSkAnimation> dialogue, float duration, CSkAnimation* blink,
                       float blinkFadeTime);
    void FinishDialogue() { m_DialogueFinished = true; }

    void SetFrozen(bool frozen) { m_Frozen = frozen; }
    bool IsFrozen() const { return m_Frozen; }
    CSkSkeletonInstance* GetSkeletonInstance() const { return m_Skeleton1.get(); }
    CSkSkeletonInstance* GetSecondSkeletonInstance() const { return m_Skeleton2.get(); }
    CVisAnimationSet* GetAnimationSet() const { return m_AnimationSet; }
    CVisCharacterSoundSet* GetSoundSet() const { return m_SoundSet.get(); }
    CVisAnimationNode* GetRootNode() const { return m_Root; }
    CVisAnimationNode* GetBaseTop() const { return m_BaseTop; }
    CVisAnimationNode* GetOverlayNode() const { return m_Overlay; }
    CSkAnimNode* GetActiveElement() const { return m_Root ? m_Root->ActiveElement() : nullptr; }
    // Nodes reachable from the root (each node plus its children).
    std::uint32_t CountTreeNodes() const;
    bool IsReturnPending() const { return m_ReturnPending; }
    // A loop queued from outside stays: no emote return is waiting any more.
    void ClearReturnPending() { m_ReturnPending = false; }
    bool IsDialogueActive() const { return m_DialogueActive; }
    const std::vector<CVisAnimationNode>& GetRing() const { return m_Ring; }
    // The phase of the first looping leaf down the left children (for PlayLoopInPhase); 0 when none.
    static float LoopPhase(const CVisAnimationNode* node);
    // The phase the sound set follows, from the base top.
    float CurrentPhase() const;

    // Resets the sound set's cursor and selects the animation's entry (no sound set: nothing).
    void SelectSound(const std::string& animationFile);

private:
    // The next ring node, unlinked from the tree and reset.
    CVisAnimationNode* TakeRingNode();
    // The base top becomes the node; the overlay (if any) is re-based on it and is the root, else the node;
    // both skeletons dirty.
    void FinishQueueing(CVisAnimationNode* top);
    void SetOverlayBase(CVisAnimationNode* base);
    // A variant drawn for (state, weapon, attitude, extra 0) with the fallbacks job 0 and weapon 6.
    SVisAnimationVariant* PickStateVariant(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state);
    // The first variant of the state's own entry (the job does not fall back).
    SVisAnimationVariant* FirstVariant(std::int32_t state, std::uint32_t weapon, std::uint8_t attitude);
    bool SwitchMoving(float speed, float& travelled, std::uint32_t weapon, std::uint8_t attitude, bool toRun);
    void UpdateDialogue(double now);

    bool m_ReturnPending = false;
    bool m_Skeleton1Dirty = false;
    bool m_Skeleton2Dirty = false;
    bool m_DialogueFinished = false;
    bool m_DialogueActive = false;
    float m_BlinkFadeTime = 0.0f;
    float m_EmoteEndStep = 0.0f;
    float m_DialogueDuration = 0.0f;
    double m_BlinkStart = 0.0;
    double m_DialogueStart = 0.0;
    std::uint32_t m_CueIndex = 0;
    CSkAnimation* m_ReturnAnimation = nullptr;
    CVisAnimationNode* m_Root = nullptr;
    CVisAnimationNode* m_BaseTop = nullptr;
    CVisAnimationNode* m_Overlay = nullptr;
    CVisAnimationSet* m_AnimationSet = nullptr;
    std::unique_ptr<CSkSkeletonInstance> m_Skeleton1;
    std::unique_ptr<CSkSkeletonInstance> m_Skeleton2;
    // Replaced instances stay until the system goes: effects and links made on them may still point there.
    std::vector<std::unique_ptr<CSkSkeletonInstance>> m_Retired;
    CSkAnimNode* m_OverlayBlend = nullptr;
    std::unique_ptr<CSkAnimation> m_DialogueAnimation;
    std::vector<CVisAnimationNode> m_Ring;
    std::uint8_t m_RingIndex = 1;
    std::uint8_t m_RingSize = 0;
    bool m_Frozen = false;
    std::unique_ptr<CVisCharacterSoundSet> m_SoundSet;
    IVisAnimatedFigure* m_Figure = nullptr;
    std::int32_t m_EmoteJobType = 1;
    CVisAnimationNode* m_RememberedTop = nullptr;
    // The dialogue layer's node, apart from the ring.
    CVisAnimationNode m_OverlayStorage;
};
