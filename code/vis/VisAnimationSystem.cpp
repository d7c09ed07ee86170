/*
 * Plays and cross-fades a figure's animations and poses its skeletons each frame. The Play methods
 * choose a variant from the animation set and queue it as a node from a fixed ring; the new node
 * fades from the previous top, so the tree grows to the left and shrinks as fades end. Update
 * advances the tree, returns from emotes, runs dialogue cues, gives changed trees to the skeleton
 * instances and then updates the sounds. While a dialogue runs, an overlay node sits above the
 * base tree, so m_Root and m_BaseTop differ. Two clocks are in use: seconds for loops and fades,
 * game steps for timed spans.
 */
#include "VisAnimationSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "BaseAssert.h"
#include "DspBaseMain.h"
#include "ResRand.h"
#include "SkAnimation.h"
#include "VisCharacterSoundSet.h"
#include "VisManager.h"
#include "VisTime.h"

namespace {

// The display's fog-of-war option: bit 4 of the first option byte.
constexpr std::uint32_t kAnimationFogFeature = 0x10;
constexpr std::int32_t kTalkJobType = 13;
constexpr float kEmoteFade = 0.3f;
constexpr float kMovingSwitchFade = 0.5f;

double AnimationNow() { return CVisTime::SecondsOrZero(); }
// Counted in game steps, not seconds. The callers below convert a duration with ten steps to the
// second.
double AnimationStepTime() { return CVisTime::GetInstance() ? CVisTime::GetInstance()->GetStepTime() : 0.0; }
float DurationOf(const CSkAnimation* animation) { return animation ? animation->GetDuration() : 0.0f; }

// Sets each field that matters to a sample, so a reused leaf keeps nothing of its former animation
// and starts at phase 0.
void MakeLeaf(CSkAnimNode& leaf, const CSkAnimation* animation) {
    leaf.kind = CSkAnimNode::Sample;
    leaf.animationA = animation;
    leaf.animationB = nullptr;
    leaf.left = leaf.right = nullptr;
    leaf.parameter = 0.0f;
}

// x − floor(x), 0 for what is not a finite number (a zero cycle or duration).
float Fraction(double x) {
    if (!std::isfinite(x)) return 0.0f;
    // The narrowing to float can round up to 1: 0.99999999 becomes 1.0f, which the next line turns
    // into 0 so that the result stays below 1.
    const float f = float(x - std::floor(x));
    return f < 1.0f ? f : 0.0f;
}

// The paired aimed-upward state of an attack or cast state, −1 for the others.
std::int32_t AimedPartner(std::int32_t state) {
    switch (state) {
    case 10: return 17;
    case 15: return 16;
    case 18: return 22;
    case 19: return 21;
    case 27: return 28;
    default: return -1;
    }
}

}  // namespace

// ---- CVisAnimationNode ----

void CVisAnimationNode::Reset(CVisAnimationSystem* owner) {
    *this = CVisAnimationNode();
    system = owner;
    // Starting from the present keeps the first Update from adding all the time before the node
    // was taken.
    lastUpdate = AnimationNow();
}

// Makes the blend element fit the sides that are present: both give a Blend, one gives a Link,
// none gives None. It also zeroes the parameter, so a fixed weight has to be set after this call.
// Root points into the node itself, which is why nodes must not move in memory.
void CVisAnimationNode::Rebuild() {
    blend.animationA = blend.animationB = nullptr;
    blend.parameter = 0.0f;
    if (elementA && elementB) {
        blend.kind = CSkAnimNode::Blend;
        blend.left = elementA;
        blend.right = elementB;
    } else if (elementA || elementB) {
        blend.kind = CSkAnimNode::Link;
        blend.left = elementA ? elementA : elementB;
        blend.right = nullptr;
    } else {
        blend.kind = CSkAnimNode::None;
        blend.left = blend.right = nullptr;
    }
    root = &blend;
}

// Turns one playback into a value from 0 to 1: a leaf's position in its animation, or the weight
// of a fade. A fade of 0.3 s gives 0.5 after 0.15 s. In a loop with variants it may also swap the
// leaf's animation, so it must run once per frame for such a playback.
float CVisAnimationNode::Phase(SVisAnimationPlayback& p, double time, CSkAnimNode* leaf, float distance) {
    // Travelling 7.5 over a cycle of 3 is 2.5 cycles, so the phase is 0.5.
    if (p.mode == SVisAnimationPlayback::Distance)
        return p.cycleDistance != 0.0f ? Fraction(double(distance) / p.cycleDistance) : 0.0f;
    if (p.mode == SVisAnimationPlayback::Steps) {
        const double span = p.end - p.start;
        // An empty span counts as finished. From step 100 to 120, step 105 gives 0.25.
        if (!(span > 0.0)) return 1.0f;
        return float(std::clamp((AnimationStepTime() - p.start) / span, 0.0, 1.0));
    }
    // Without a usable duration a single run counts as finished and a loop rests at its start;
    // this also avoids the division by zero.
    if (!(p.param > 0.0f)) return p.mode == SVisAnimationPlayback::Once ? 1.0f : 0.0f;
    const double x = (p.offset + time) / p.param;
    if (p.mode == SVisAnimationPlayback::Once) return float(std::min(x, 1.0));
    const float phase = Fraction(x);
    if (p.mode == SVisAnimationPlayback::Loop && p.variants) {
        // A phase lower than last frame's means the loop passed its end.
        if (phase < lastLoopPhase && system) {
            // The loop wrapped: another variant, continuing at the same phase.
            SVisAnimationVariant* variant = CVisAnimationSet::DrawVariant(*p.variants);
            CSkAnimation* animation = variant ? CVisAnimationSet::GetVariantAnimation(*variant) : nullptr;
            if (animation) {
                if (leaf) leaf->animationA = animation;
                p.param = animation->GetDuration();
                // Solves (offset + time) / param = phase for the new duration. At time 2.1 a 2 s
                // loop has phase 0.05; a 4 s variant gets offset 0.2 − 2.1 = −1.9, and (−1.9 +
                // 2.1) / 4 is 0.05 again.
                p.offset = float(p.param * phase - time);
                // Only the newest base node may change the sound; a loop that is fading out swaps
                // its variant silently.
                if (system->GetBaseTop() == this) system->SelectSound(variant->fileName);
                // Makes Update report a change, so the skeletons are given the tree again with the
                // new animation.
                changed = true;
            }
        }
        lastLoopPhase = phase;
    }
    return phase;
}

// Advances this node, then its children, and returns true when the tree's shape or an animation
// changed. takePhase and sharedPhase run through the whole tree: the first distance-driven leaf
// reached computes the phase and the others copy it, so walk and run stay in step while they fade.
bool CVisAnimationNode::Update(float distance, bool& takePhase, float& sharedPhase) {
    const double now = AnimationNow();
    elapsed += now - lastUpdate;
    bool result = false;
    // own.param is the fade time of a node that fades from a left one. With a fade of 0 the first
    // Update already drops side A.
    if (elapsed >= own.param && root && root->kind == CSkAnimNode::Blend && elementB) {
        // The fade is over: only B remains.
        elementA = nullptr;
        left = nullptr;
        Rebuild();
        // The node now stands for B alone, and a later node that fades from it copies own as its
        // side A.
        own = playbackB;
        result = true;
    }
    auto phaseOfLeaf = [&](SVisAnimationPlayback& playback, CSkAnimNode* leaf, double time) {
        if (playback.mode != SVisAnimationPlayback::Distance || takePhase) {
            leaf->parameter = Phase(playback, time, leaf, distance);
            if (takePhase && playback.mode == SVisAnimationPlayback::Distance) {
                takePhase = false;
                sharedPhase = leaf->parameter;
            }
        } else {
            leaf->parameter = sharedPhase;
        }
    };
    // A side with a child node gets its values from the recursion below, so only a side that is a
    // plain leaf is set here. The phase offset applies to B alone.
    if (!right && elementB) phaseOfLeaf(playbackB, elementB, elapsed + phaseOffset);
    if (!left && elementA) phaseOfLeaf(playbackA, elementA, elapsed);
    // For a Blend this is the weight, rising from A at 0 to B at 1. A fixed weight is left to
    // whoever set it, and a Link has none.
    if (root && !fixedWeight && root->kind != CSkAnimNode::Link) root->parameter = Phase(own, elapsed, nullptr, distance);
    // The compound assignment does not short-circuit: both children must advance even when a
    // change is already known.
    if (left) result |= left->Update(distance, takePhase, sharedPhase);
    if (right) result |= right->Update(distance, takePhase, sharedPhase);
    lastUpdate = now;
    if (changed) {
        changed = false;
        result = true;
    }
    return result;
}

// ---- CVisAnimationSystem ----

CVisAnimationSystem::CVisAnimationSystem(IVisAnimatedFigure* figure, std::uint8_t ringSize)
    : m_RingSize(std::max<std::uint8_t>(ringSize, 3)), m_Figure(figure) {
    // At least three nodes, because PlayTimedPair takes two while the old top must survive. The
    // ring is sized once: nodes point into themselves and at each other, so a reallocation would
    // leave those pointers dangling.
    m_Ring.resize(m_RingSize);
    for (CVisAnimationNode& node : m_Ring) node.Reset(this);
    // The node at the ring index counts as handed out: the eleventh node queued reuses it first.
    m_Root = m_BaseTop = &m_Ring[m_RingIndex];
    m_OverlayStorage.Reset(this);
}

CVisAnimationSystem::~CVisAnimationSystem() {
    if (m_AnimationSet)
        if (CVisManager* manager = CVisManager::GetInstance()) manager->GetAnimationSetCache().Release(m_AnimationSet);
}

void CVisAnimationSystem::LoadAnimationSet(const std::string& name) {
    CVisManager* manager = CVisManager::GetInstance();
    m_AnimationSet = manager ? manager->GetAnimationSet(name) : nullptr;
}

void CVisAnimationSystem::CreateSkeletonInstance(const CSkSkeleton* skeleton) {
    // The old instance is set aside instead of destroyed, so this call does not invalidate
    // pointers to it.
    if (m_Skeleton1) m_Retired.push_back(std::move(m_Skeleton1));
    m_Skeleton1 = std::make_unique<CSkSkeletonInstance>(skeleton);
    m_Skeleton1Dirty = true;
}

void CVisAnimationSystem::CreateSecondSkeletonInstance(const CSkSkeleton* skeleton) {
    if (m_Skeleton2) m_Retired.push_back(std::move(m_Skeleton2));
    m_Skeleton2 = std::make_unique<CSkSkeletonInstance>(skeleton);
    m_Skeleton2Dirty = true;
}

void CVisAnimationSystem::CreateCharacterSoundSet(const std::string& name) { m_SoundSet = VisMakeCharacterSoundSet(name); }

void CVisAnimationSystem::SelectSound(const std::string& animationFile) {
    if (!m_SoundSet) return;
    m_SoundSet->ResetCursor();
    m_SoundSet->SetAnimation(animationFile);
}

// Hands out the ring's nodes in turn, so the one reused is the one handed out longest ago. It may
// still be fading out under a newer node, and without the detaching below that node would blend in
// whatever the reused one plays next.
CVisAnimationNode* CVisAnimationSystem::TakeRingNode() {
    m_RingIndex = std::uint8_t((m_RingIndex + 1) % m_RingSize);
    CVisAnimationNode* n = &m_Ring[m_RingIndex];
    // Whoever still shows the node loses that side of its blend.
    for (CVisAnimationNode* holder = m_Ring.data(); holder != m_Ring.data() + m_Ring.size(); ++holder) {
        if (holder->left == n) {
            holder->left = nullptr;
            holder->elementA = nullptr;
            holder->Rebuild();
        }
        if (holder->right == n) {
            holder->right = nullptr;
            holder->elementB = nullptr;
            holder->Rebuild();
        }
    }
    // The overlay is not part of the ring, so the loop above does not reach it.
    if (m_OverlayStorage.left == n) SetOverlayBase(nullptr);
    n->Reset(this);
    return n;
}

// Puts the base tree on side A of the overlay. The left link lets Update advance the base, while
// elementA is what gets blended. Null takes the base out again.
void CVisAnimationSystem::SetOverlayBase(CVisAnimationNode* base) {
    m_OverlayStorage.left = base;
    m_OverlayStorage.elementA = base ? base->ActiveElement() : nullptr;
    m_OverlayStorage.Rebuild();
    m_OverlayBlend = m_OverlayStorage.root;
}

// The last step of each queueing: the new top goes under the overlay if there is one, otherwise it
// becomes the root. Both skeletons then need the tree again.
void CVisAnimationSystem::FinishQueueing(CVisAnimationNode* top) {
    m_BaseTop = top;
    if (m_Overlay) {
        SetOverlayBase(top);
        m_Root = m_Overlay;
    } else {
        m_Root = top;
    }
    m_Skeleton1Dirty = m_Skeleton2Dirty = true;
}

// request.param holds the fade time on entry; the playback stored for the leaf gets the
// animation's duration in its place. An empty top node is filled directly, with no fade. Otherwise
// a new node takes the old top as its left side.
void CVisAnimationSystem::Enqueue(CSkAnimation* animation, const SVisAnimationPlayback& request, bool randomStart) {
    CVisAnimationNode* t = m_BaseTop;
    t->changed = true;
    if (t->elementA || t->elementB) {
        CVisAnimationNode* n = TakeRingNode();
        n->left = t;
        n->changed = true;
        t = n;
    }
    const float duration = DurationOf(animation);
    SVisAnimationPlayback b = request;
    b.param = duration;
    b.offset = 0.0f;
    if (animation) MakeLeaf(t->leafB, animation);
    t->elementB = animation ? &t->leafB : nullptr;
    t->playbackB = b;
    if (CVisAnimationNode* l = t->left) {
        // own drives the fade from the old top to the new animation, while playbackB drives the
        // animation itself.
        t->own = SVisAnimationPlayback{SVisAnimationPlayback::Once, request.param, 0.0f, request.cycleDistance,
                                       request.start, request.end, nullptr};
        t->playbackA = l->own;
        t->elementA = l->root;
    } else {
        t->elapsed = 0.0;
        t->lastUpdate = AnimationNow();
        // The start is drawn in hundredths of a second: 2.5 s gives 250 values, 0 to 2.49 s. The
        // span check prevents a modulo by zero. A loop that fades in from another ignores
        // randomStart.
        const auto span = std::int64_t(duration * 100.0f);
        if (randomStart && request.mode == SVisAnimationPlayback::Loop && span > 0)
            t->elapsed = double(ResRand() % span) * 0.01;
        t->own = b;
        t->elementA = nullptr;
    }
    t->Rebuild();
    FinishQueueing(t);
}

// Starts with the entry's first variant, not a drawn one; the others come in when Phase sees the
// loop wrap, and not at all with fixedVariant. Returns false with nothing queued when no entry or
// animation is found.
bool CVisAnimationSystem::PlayLoop(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, float fade,
                                   bool fixedVariant, bool randomStart) {
    SVisAnimationVariants* entry = m_AnimationSet ? m_AnimationSet->GetVariants(weapon, attitude, state, 0) : nullptr;
    if (!entry || entry->empty()) return false;
    SVisAnimationVariant& first = entry->front();
    CSkAnimation* animation = CVisAnimationSet::GetVariantAnimation(first);
    if (!animation) return false;
    SVisAnimationPlayback request{SVisAnimationPlayback::Loop, fade, 0.0f, 0.0f, 0.0, 0.0, nullptr};
    // A pointer into the animation set's map, read again at each wrap, so the set must live as
    // long as the node plays.
    if (entry->size() > 1 && !fixedVariant) request.variants = entry;
    Enqueue(animation, request, randomStart);
    SelectSound(first.fileName);
    return true;
}

bool CVisAnimationSystem::PlayMoving(SVisAnimationVariant& variant, float fade) {
    // Exactly −1 is the mark the animation set leaves when the file gives no distance.
    if (variant.distance == -1.0f) {
        AssertFailedMsg(".\\VisAnimationSystem.cpp", 461, "CVisAnimationSystem::PlayMoving",
                        "no animWalkSpeed set for animation %s.", variant.fileName.c_str());
        return false;
    }
    CSkAnimation* animation = CVisAnimationSet::GetVariantAnimation(variant);
    if (!animation) return false;
    // The cycle length is speed times duration: 1.5 over 2 s makes one cycle per 3 units
    // travelled. Position then follows the distance passed to Update, not the clock.
    const SVisAnimationPlayback request{SVisAnimationPlayback::Distance, fade, 0.0f,
                                        variant.distance * animation->GetDuration(), 0.0, 0.0, nullptr};
    Enqueue(animation, request, false);
    return true;
}

void CVisAnimationSystem::PlayMovingState(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, float fade) {
    SVisAnimationVariant* variant = PickStateVariant(weapon, attitude, state);
    if (!variant) return;
    if (PlayMoving(*variant, fade)) SelectSound(variant->fileName);
}

void CVisAnimationSystem::PlayLoopInPhase(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, float fade) {
    // Read before PlayLoop, which replaces the top. The offset is in seconds: phase 0.25 of a 4 s
    // loop starts 1 s in.
    const float phase = LoopPhase(m_Root);
    if (!PlayLoop(weapon, attitude, state, fade, false, true)) return;
    m_BaseTop->phaseOffset = m_BaseTop->playbackB.param * phase;
}

void CVisAnimationSystem::PlaySpan(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, double startStep,
                                   double endStep, float fade) {
    SVisAnimationVariant* variant = PickStateVariant(weapon, attitude, state);
    if (variant && PlayTimed(CVisAnimationSet::GetVariantAnimation(*variant), startStep, endStep, fade))
        SelectSound(variant->fileName);
}

void CVisAnimationSystem::PlayOnce(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, double startStep,
                                   float fade) {
    SVisAnimationVariant* variant = PickStateVariant(weapon, attitude, state);
    CSkAnimation* animation = variant ? CVisAnimationSet::GetVariantAnimation(*variant) : nullptr;
    if (!animation) return;
    // Whole steps only: 1.25 s becomes 12 steps. An animation shorter than a tenth of a second
    // gives an empty span, which PlayTimed refuses.
    const double endStep = startStep + std::trunc(double(animation->GetDuration()) * 10.0);
    if (PlayTimed(animation, startStep, endStep, fade)) SelectSound(variant->fileName);
}

void CVisAnimationSystem::PlaySpellSpan(std::uint32_t spell, double startStep, double endStep, std::uint32_t weapon,
                                        std::int32_t fallbackState, float fade) {
    // Looks for state 26 keyed by the spell, then state 26 with the weapon, then the fallback
    // state with the weapon.
    SVisAnimationVariant* variant =
        m_AnimationSet ? m_AnimationSet->PickVariant(spell, 0, 26, 1, fallbackState, weapon) : nullptr;
    if (variant && PlayTimed(CVisAnimationSet::GetVariantAnimation(*variant), startStep, endStep, fade))
        SelectSound(variant->fileName);
}

// Plays a state blended with its aimed-upward partner at a fixed weight, where 0 is the state
// alone and 1 the partner alone. Without a partner animation the state plays by itself. Equal
// start and end steps play nothing, even when the length would come from the animation.
void CVisAnimationSystem::PlayAimed(std::uint32_t weapon, std::uint8_t attitude, std::int32_t state, double startStep,
                                    double endStep, float targetWeight, bool lengthFromAnimation, float fade) {
    if (startStep == endStep || !m_AnimationSet) return;
    CSkAnimation* main = m_AnimationSet->PickAnimation(weapon, attitude, state, 0);
    if (!main) return;
    if (lengthFromAnimation) endStep = startStep + std::trunc(double(main->GetDuration()) * 10.0);
    const std::int32_t partner = AimedPartner(state);
    CSkAnimation* paired = nullptr;
    if (partner >= 0) {
        // The partner's own entry only: the job does not fall back to another state.
        SVisAnimationVariant* variant = m_AnimationSet->PickVariant(weapon, 0, partner, 0, partner, 6);
        paired = variant ? CVisAnimationSet::GetVariantAnimation(*variant) : nullptr;
    }
    if (paired)
        PlayTimedPair(main, paired, targetWeight, startStep, endStep, fade);
    else
        PlayTimed(main, startStep, endStep, fade);
}

bool CVisAnimationSystem::PlayTimed(CSkAnimation* animation, double startStep, double endStep, float fade) {
    // The negated test refuses empty, reversed and NaN spans alike.
    if (!animation || !(endStep - startStep > 0.0)) return false;
    Enqueue(animation, SVisAnimationPlayback{SVisAnimationPlayback::Steps, fade, 0.0f, 0.0f, startStep, endStep, nullptr},
            false);
    return true;
}

// Uses two nodes: p holds both animations at the fixed weight, and f fades from the old top to p.
// One node could not do both, since its single parameter is either the weight or the fade.
void CVisAnimationSystem::PlayTimedPair(CSkAnimation* a, CSkAnimation* b, float weight, double startStep,
                                        double endStep, float fade) {
    if (!a || !(endStep - startStep > 0.0)) return;
    const float span = float(endStep - startStep);
    CVisAnimationNode* old = m_BaseTop;
    CVisAnimationNode* p = TakeRingNode();
    p->fixedWeight = true;
    p->playbackA = SVisAnimationPlayback{SVisAnimationPlayback::Steps, a->GetDuration(), 0.0f, 0.0f, startStep, endStep,
                                         nullptr};
    MakeLeaf(p->leafA, a);
    p->elementA = &p->leafA;
    // Both leaves run over the same steps, so they keep the same phase even when their durations
    // differ.
    p->playbackB = p->playbackA;
    if (b) MakeLeaf(p->leafB, b);
    p->elementB = b ? &p->leafB : nullptr;
    p->own = SVisAnimationPlayback{SVisAnimationPlayback::Once, span, 0.0f, 0.0f, startStep, endStep, nullptr};
    p->Rebuild();
    // Must follow Rebuild, which sets the parameter to 0.
    p->root->parameter = weight;
    p->changed = true;

    CVisAnimationNode* f = TakeRingNode();
    f->left = old;
    f->right = p;
    f->playbackA = old->own;
    f->playbackB = p->own;
    f->elementA = old->ActiveElement();
    f->elementB = p->ActiveElement();
    f->Rebuild();
    f->own = SVisAnimationPlayback{SVisAnimationPlayback::Once, fade, 0.0f, 0.0f, 0.0, 0.0, nullptr};
    f->changed = true;
    FinishQueueing(f);
}

// Plays the emote over its own length and notes what to return to. Update queues the return loop
// once the end step is reached, and only if the figure still has the job type noted here. A second
// emote before that replaces the notes, so one return follows.
void CVisAnimationSystem::PlayEmote(const std::string& file, std::uint32_t weapon, std::uint8_t attitude,
                                    std::int32_t state) {
    CVisManager* manager = CVisManager::GetInstance();
    CSkAnimation* emote = manager ? manager->GetAnimation(file) : nullptr;
    if (!emote) return;
    m_ReturnAnimation = m_AnimationSet ? m_AnimationSet->PickAnimation(weapon, attitude, state, 0) : nullptr;
    m_EmoteJobType = m_Figure ? m_Figure->GetAnimationJobType() : -1;
    m_ReturnPending = true;
    const double step = AnimationStepTime();
    m_EmoteEndStep = float(step + double(emote->GetDuration()) * 10.0);
    PlayTimed(emote, step, m_EmoteEndStep, kEmoteFade);
}

SVisAnimationVariant* CVisAnimationSystem::PickStateVariant(std::uint32_t weapon, std::uint8_t attitude,
                                                            std::int32_t state) {
    return m_AnimationSet ? m_AnimationSet->PickVariant(weapon, attitude, state, 0, 0, 6) : nullptr;
}

SVisAnimationVariant* CVisAnimationSystem::FirstVariant(std::int32_t state, std::uint32_t weapon,
                                                        std::uint8_t attitude) {
    if (!m_AnimationSet) return nullptr;
    SVisAnimationKey key{state, 0, weapon, attitude};
    // The state is its own fallback job, so a missing run entry gives null and not the entry of
    // state 0. Taking the first variant keeps the result the same from call to call.
    SVisAnimationVariants* entry = m_AnimationSet->FindAnimation(key, state, 6);
    return entry && !entry->empty() ? &entry->front() : nullptr;
}

float CVisAnimationSystem::GetRunThreshold(std::uint32_t weapon, std::uint8_t attitude) {
    const SVisAnimationVariant* walk = FirstVariant(1, weapon, attitude);
    const SVisAnimationVariant* run = FirstVariant(2, weapon, attitude);
    // NaN stands for no threshold: it makes both comparisons in SwitchMoving false. Otherwise walk
    // 1.5 and run 4.5 give 3.
    if (!walk || !run || walk->distance == -1.0f || run->distance == -1.0f)
        return std::numeric_limits<float>::quiet_NaN();
    return (run->distance + walk->distance) * 0.5f;
}

// Changes between walk and run at the same point of the cycle. travelled is rewritten for the new
// cycle length, and the caller must pass that value on to Update; when false is returned it is
// unchanged.
bool CVisAnimationSystem::SwitchMoving(float speed, float& travelled, std::uint32_t weapon, std::uint8_t attitude,
                                       bool toRun) {
    const float threshold = GetRunThreshold(weapon, attitude);
    // Passing this test proves that both variants exist, so they are dereferenced below without a
    // check. A speed equal to the threshold switches neither way.
    if (toRun ? !(threshold < speed) : !(threshold > speed)) return false;
    SVisAnimationVariant* walk = FirstVariant(1, weapon, attitude);
    SVisAnimationVariant* run = FirstVariant(2, weapon, attitude);
    SVisAnimationVariant* from = toRun ? walk : run;
    SVisAnimationVariant* to = toRun ? run : walk;
    const CSkAnimation* fromAnimation = CVisAnimationSet::GetVariantAnimation(*from);
    const CSkAnimation* toAnimation = CVisAnimationSet::GetVariantAnimation(*to);
    if (!fromAnimation || !toAnimation) return false;
    const double fromCycle = double(from->distance) * fromAnimation->GetDuration();
    const double toCycle = double(to->distance) * toAnimation->GetDuration();
    // With a walk cycle of 3, 7.5 travelled is 2.5 cycles, fraction 0.5; a run cycle of 8 then
    // sets travelled to 4.
    const double x = fromCycle != 0.0 ? travelled / fromCycle : 0.0;
    const double fraction = std::isfinite(x) ? x - std::trunc(x) : 0.0;
    travelled = float(fraction * toCycle);
    PlayMoving(*to, kMovingSwitchFade);
    SelectSound(to->fileName);
    return true;
}

bool CVisAnimationSystem::SwitchWalkToRun(float speed, float& travelled, std::uint32_t weapon, std::uint8_t attitude) {
    return SwitchMoving(speed, travelled, weapon, attitude, true);
}

bool CVisAnimationSystem::SwitchRunToWalk(float speed, float& travelled, std::uint32_t weapon, std::uint8_t attitude) {
    return SwitchMoving(speed, travelled, weapon, attitude, false);
}

// Follows the left links from the newest node and returns the phase of the first looping leaf,
// trying the B sides of the whole chain before any A side. Gives 0 when no loop is found.
float CVisAnimationSystem::LoopPhase(const CVisAnimationNode* node) {
    for (const CVisAnimationNode* n = node; n; n = n->left)
        if (n->elementB && n->elementB->kind == CSkAnimNode::Sample && n->playbackB.mode == SVisAnimationPlayback::Loop)
            return n->elementB->parameter;
    for (const CVisAnimationNode* n = node; n; n = n->left)
        if (n->elementA && n->elementA->kind == CSkAnimNode::Sample && n->playbackA.mode == SVisAnimationPlayback::Loop)
            return n->elementA->parameter;
    return 0.0f;
}

// The phase the sounds follow. During a fade it goes down the left side, so the outgoing animation
// counts until its node is dropped. A Link leads on into a right node if there is one. For a timed
// pair leaf A is enough, as both leaves share the phase.
float CVisAnimationSystem::CurrentPhase() const {
    const CVisAnimationNode* n = m_BaseTop;
    if (!n) return 0.0f;
    while (n->root && n->root->kind == CSkAnimNode::Blend && n->left) n = n->left;
    while (n->root && n->root->kind == CSkAnimNode::Link) {
        if (!n->right) return n->elementB ? n->elementB->parameter : 0.0f;
        n = n->right;
    }
    return n->elementA ? n->elementA->parameter : 0.0f;
}

std::uint32_t CVisAnimationSystem::CountTreeNodes() const {
    // At most one node per ring entry and the overlay: a fixed stack, no allocation.
    const CVisAnimationNode* pending[256];
    std::uint32_t count = 0, top = 0;
    if (m_Root) pending[top++] = m_Root;
    // The count limit ends the walk even if the links should form a circle.
    while (top > 0 && count < 1000) {
        const CVisAnimationNode* n = pending[--top];
        ++count;
        if (n->left && top < 256) pending[top++] = n->left;
        if (n->right && top < 256) pending[top++] = n->right;
    }
    return count;
}

void CVisAnimationSystem::StartDialogue(std::unique_ptr<CSkAnimation> dialogue, float duration, CSkAnimation* blink,
                                        float blinkFadeTime) {
    m_DialogueAnimation = std::move(dialogue);
    m_DialogueDuration = duration;
    m_DialogueStart = AnimationNow();
    // So far back that the blink weight is clamped to 1 until the first blink cue restarts it from
    // 0.
    m_BlinkStart = -1e9;
    m_BlinkFadeTime = blinkFadeTime;
    m_CueIndex = 0;
    m_DialogueActive = true;
    m_DialogueFinished = false;
    // Reset comes first because it also wipes the fixed weight, fade time and side B set below.
    m_OverlayStorage.Reset(this);
    m_OverlayStorage.fixedWeight = true;  // the blink fade drives the weight
    // Never a fade that ends: the layer stays until the dialogue stops.
    m_OverlayStorage.own.param = std::numeric_limits<float>::infinity();
    if (blink) MakeLeaf(m_OverlayStorage.leafB, blink);
    m_OverlayStorage.elementB = blink ? &m_OverlayStorage.leafB : nullptr;
    m_OverlayStorage.playbackB =
        SVisAnimationPlayback{SVisAnimationPlayback::Once, DurationOf(blink), 0.0f, 0.0f, 0.0, 0.0, nullptr};
    // Has to be set before FinishQueueing, which looks at m_Overlay to put the base under it.
    m_Overlay = &m_OverlayStorage;
    FinishQueueing(m_BaseTop);
}

void CVisAnimationSystem::StopDialogue() {
    m_DialogueAnimation.reset();
    m_DialogueActive = false;
    m_DialogueFinished = false;
    m_DialogueDuration = 0.0f;
    m_DialogueStart = 0.0;
    m_Root = m_BaseTop;
    if (m_Overlay) {
        // Releases the base from the overlay. The call also sets m_OverlayBlend again, so that
        // pointer is cleared after it.
        SetOverlayBase(nullptr);
        m_Skeleton1Dirty = m_Skeleton2Dirty = true;
        m_Overlay = nullptr;
        m_OverlayBlend = nullptr;
    }
    m_CueIndex = 0;
}

void CVisAnimationSystem::UpdateDialogue(double now) {
    if (!m_DialogueActive) return;
    // A dialogue does not end while an emote still has to return. Ending only starts the closing
    // fade: the overlay stays, and the top is remembered so that Update can call StopDialogue when
    // that fade is over or another animation takes the top.
    if (!m_ReturnPending && (now - m_DialogueStart > m_DialogueDuration || m_DialogueFinished)) {
        if (m_Figure && m_Figure->GetAnimationJobType() == kTalkJobType) {
            const CVisManager* manager = CVisManager::GetInstance();
            PlayLoop(0, 0, 25, manager ? manager->GetCrossFadeDuration(24, 25) : 0.0f, false, false);
        }
        m_DialogueActive = false;
        m_DialogueFinished = false;
        m_RememberedTop = m_BaseTop;
        return;
    }
    if (m_OverlayBlend && m_BlinkFadeTime > 0.0f)
        m_OverlayBlend->parameter = float(std::clamp((now - m_BlinkStart) / m_BlinkFadeTime, 0.0, 1.0));
    const CSkAnimation* dialogue = m_DialogueAnimation.get();
    if (!dialogue || !(dialogue->GetDuration() > 0.0f)) return;
    // Cue times are compared with the fraction of the dialogue animation played, not with seconds.
    const double position = (now - m_DialogueStart) / dialogue->GetDuration();
    const std::vector<SSkEvent>& cues = dialogue->GetEvents();
    const std::string& pool = dialogue->GetEventText();
    // Runs all the cues that came due since the last frame, in order. It stops at the first later
    // one, so the list has to be sorted by time. The index moves on before a cue is handled, so
    // none runs twice.
    while (m_CueIndex < cues.size() && cues[m_CueIndex].time < position) {
        const SSkEvent& cue = cues[m_CueIndex++];
        // substr throws for an offset beyond the text but shortens an excessive length by itself,
        // so only the offset is checked.
        const std::string_view text =
            cue.textOffset <= pool.size() ? std::string_view(pool).substr(cue.textOffset, cue.textLength) : std::string_view();
        if (text == "<blink>") {
            // The four other tags are consumed without effect; any other text is looked up as an
            // emote name.
            m_BlinkStart = now;
        } else if (text != "<erelease>" && text != "<ehigh>" && text != "<eangry>" && text != "<esad>" && m_AnimationSet) {
            const std::string file = m_AnimationSet->GetEmoteFile(std::string(text));
            if (!file.empty()) PlayEmote(file, 0, 0, 24);
        }
    }
}

void CVisAnimationSystem::Update(const CMatVector3& position, float travelled, bool withSound) {
    if (m_Frozen) return;
    const double now = AnimationNow();
    bool takePhase = true;
    float sharedPhase = 0.0f;
    const bool changed = m_Root && m_Root->Update(travelled, takePhase, sharedPhase);
    // A skeleton instance made since the last frame has not had the tree yet, changed or not.
    m_Skeleton1Dirty = m_Skeleton1Dirty || changed;
    // The flags are only added to here, because queueing since the last frame may already have set
    // them.
    m_Skeleton2Dirty = m_Skeleton2Dirty || changed;

    // Comes before the dialogue update, so a dialogue held back by this emote can end in the same
    // frame.
    if (m_ReturnPending && AnimationStepTime() >= m_EmoteEndStep) {
        m_ReturnPending = false;
        if (m_ReturnAnimation && m_Figure && m_Figure->GetAnimationJobType() == m_EmoteJobType)
            Enqueue(m_ReturnAnimation,
                    SVisAnimationPlayback{SVisAnimationPlayback::Loop, kEmoteFade, 0.0f, 0.0f, 0.0, 0.0, nullptr}, false);
    }
    UpdateDialogue(now);
    // The closing fade is over once the remembered node is no longer a Blend. Without a fade this
    // holds in the frame the dialogue ends.
    if (m_RememberedTop &&
        (!m_RememberedTop->root || m_RememberedTop->root->kind != CSkAnimNode::Blend || m_RememberedTop != m_BaseTop)) {
        m_RememberedTop = nullptr;
        StopDialogue();
    }

    // Fetched after all the queueing above, which can replace the root.
    CSkAnimNode* active = GetActiveElement();
    const std::pair<CSkSkeletonInstance*, bool*> instances[2] = {{m_Skeleton1.get(), &m_Skeleton1Dirty},
                                                                 {m_Skeleton2.get(), &m_Skeleton2Dirty}};
    for (const auto& [instance, dirty] : instances) {
        if (!instance) continue;
        // The tree is handed over only after a change, while the pose is computed each frame
        // because phases and weights are updated in place inside the nodes.
        if (*dirty) {
            instance->SetAnimationTree(active);
            *dirty = false;
        }
        instance->Animate();
        instance->BuildMatrices();
    }

    if (m_SoundSet && withSound) {
        const CDspBaseMain* display = DspGetDisplay();
        const bool fogOption = display && (display->GetDisplayParameters().features & kAnimationFogFeature);
        // Sounds are held back only when the figure is hidden by fog and the display has the fog
        // option on; without a display they play.
        if (!(m_Figure && m_Figure->IsHiddenByFog() && fogOption)) m_SoundSet->Update(CurrentPhase(), position);
    }
}
