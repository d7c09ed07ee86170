/*
 * Drives CVisAnimationSystem with a hand-set clock and compares its blend tree, phases and sounds
 * with numbers worked out by hand. A test builds a system, queues plays and then alternates
 * SetSeconds with Update, because Update brings phases and fades up to the clock. A play puts a
 * new node on top and keeps the older one on its left until the fade is over; a dialogue lies as
 * an overlay above both. Sounds go to one log shared by the systems of a test, so it is cleared
 * before the calls under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FmtSkaFile.h"
#include "FsFileSystem.h"
#include "SkAnimation.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisAnimationSystem.h"
#include "VisCharacterSoundSet.h"
#include "VisManager.h"
#include "VisTestRand.h"
#include "VisTime.h"

namespace {

// Every call a character sound set of the test receives, as text, in order.
std::vector<std::string>& AnimSysSoundLog() {
    // One list for all sound sets, since a system gets its sound set through the factory and the
    // test holds no pointer to it. SetUp and MakeSystem clear it, which keeps older entries out.
    static std::vector<std::string> log;
    return log;
}

// Takes the place of a real sound set and logs the calls it gets. A phase is logged in rounded
// hundredths, so 0.2 becomes "update 20" and the log can be compared as exact text; the position
// is dropped.
class CAnimSysRecordingSoundSet : public CVisCharacterSoundSet {
public:
    void SetAnimation(const std::string& file) override { AnimSysSoundLog().push_back("select " + file); }
    void ResetCursor() override { AnimSysSoundLog().push_back("reset"); }
    void Update(float phase, const CMatVector3&) override {
        AnimSysSoundLog().push_back("update " + std::to_string(int(std::lround(phase * 100))));
    }
};

// Has the signature of the sound set factory. The name is ignored, so "human" needs no file behind
// it.
std::unique_ptr<CVisCharacterSoundSet> MakeAnimSysRecordingSoundSet(const std::string&) {
    return std::make_unique<CAnimSysRecordingSoundSet>();
}

// The least a figure has to offer a system. The job type can be changed during a test; the
// dialogue test sets it to 13 to reach the talk loop.
class CAnimSysFigure : public IVisAnimatedFigure {
public:
    std::int32_t GetAnimationJobType() const override { return jobType; }
    bool IsHiddenByFog() const override { return false; }
    std::int32_t jobType = 1;
};

// Durations of the test's animations, seconds.
const std::pair<const char*, float> kAnimSysFiles[] = {
    {"idle.ska", 2.0f},   {"walk.ska", 1.0f},   {"run.ska", 0.75f},   {"loop_a.ska", 1.0f}, {"loop_b.ska", 2.0f},
    {"loop_c.ska", 4.0f}, {"attack.ska", 0.8f}, {"aimed.ska", 0.8f},  {"emote.ska", 0.5f},  {"talk.ska", 3.0f}};

// The elements carry no weapon, so they are found under weapon 6, the first argument of the plays
// below. Jobs 1, 6 and 7 share walk.ska with a distance of 2, a distance of 0 and none at all,
// since the walk speed comes from the element and not from the file. Job 10 has a partner in job
// 17, whereas job 15 has none here.
const char* const kAnimSysSet = R"(<set>
  <animation job="0"><variant>idle.ska</variant></animation>
  <animation job="1" distance="2"><variant>walk.ska</variant></animation>
  <animation job="2" distance="4"><variant>run.ska</variant></animation>
  <animation job="3"><variant weight="50">loop_a.ska</variant><variant weight="30">loop_b.ska</variant><variant weight="20">loop_c.ska</variant></animation>
  <animation job="6" distance="0"><variant>walk.ska</variant></animation>
  <animation job="7"><variant>walk.ska</variant></animation>
  <animation job="10"><variant>attack.ska</variant></animation>
  <animation job="17"><variant>aimed.ska</variant></animation>
  <animation job="15"><variant>attack.ska</variant></animation>
  <animation job="24"><variant>idle.ska</variant></animation>
  <animation job="25"><variant>talk.ska</variant></animation>
  <emote name="wave">emote.ska</emote>
</set>)";

// Systems are locals of the tests and keep using figure by pointer, so they have to be gone before
// the fixture is.
class VisAnimationSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = CVisManager::CreateInstance();
        clock = CVisTime::CreateInstance(false);
        // Has to be set before MakeSystem asks for a sound set. The old factory is kept because
        // the setting outlives the fixture.
        previousFactory = VisSetCharacterSoundSetFactory(&MakeAnimSysRecordingSoundSet);
        AnimSysSoundLog().clear();
        // The durations are fixed here because the expected phases, cycle distances and end steps
        // are worked out from them.
        for (const auto& [file, duration] : kAnimSysFiles) {
            FmtSka ska;
            ska.duration = duration;
            dir.WriteFile(file, FmtWriteSka(ska));
        }
        dir.WriteFile("figure.ams", kAnimSysSet);
        // Has no job 0 for a search to fall back on, and weights that sum to 80, so a play can
        // fail both for want of an entry and for want of a variant.
        dir.WriteFile("sparse.ams", R"(<s><animation job="1" distance="2"><variant>walk.ska</variant></animation>
          <animation job="3"><variant weight="40">loop_a.ska</variant><variant weight="40">loop_b.ska</variant></animation></s>)");
        // The tests start at 10 s, which is step 100 at ten steps a second; step arguments below
        // count from there.
        SetSeconds(10.0);
    }
    void TearDown() override {
        // Without this, tests that run later in the same process would go on getting recording
        // sound sets.
        VisSetCharacterSoundSetFactory(previousFactory);
        CVisTime::DestroyInstance();
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // The clock at t seconds (step time 10 t).
    void SetSeconds(double t) { clock->Update(t, std::uint32_t(t * 10.0) + 2, 0.0, 10.0f); }
    // Returns a system with its animation set and a recording sound set. The log is cleared last,
    // so a test starts with an empty one whatever the setup caused.
    std::unique_ptr<CVisAnimationSystem> MakeSystem(const char* set = "figure.ams") {
        auto system = std::make_unique<CVisAnimationSystem>(&figure, 10);
        system->LoadAnimationSet(set);
        system->CreateCharacterSoundSet("human");
        AnimSysSoundLog().clear();
        return system;
    }
    // Returns the cached object, so a test can compare pointers to tell which animation a node
    // plays.
    CSkAnimation* Animation(const char* file) { return manager->GetAnimation(file); }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    CVisManager* manager = nullptr;
    CVisTime* clock = nullptr;
    CAnimSysFigure figure;
    VisCharacterSoundSetFactory previousFactory = nullptr;
};

TEST_F(VisAnimationSystemTest, TheFirstLoopStartsAtARandomPointAndLaterOnesCrossFade) {
    auto system = MakeSystem();
    ASSERT_NE(system->GetAnimationSet(), nullptr);
    CVisScriptedRand rand({40});
    // The last argument asks for a random start. Job 0 has a single variant, so the one draw is
    // spent on the start point. Nothing plays yet, so the fade of 0.5 s has nothing to blend with
    // and the tree is a plain link.
    system->PlayLoop(6, 0, 0, 0.5f, false, true);
    EXPECT_EQ(CVisScriptedRand::Calls(), 1u);
    EXPECT_EQ(AnimSysSoundLog(), (std::vector<std::string>{"reset", "select idle.ska"}));
    // The third argument lets the sound set hear the phase; with false no update entry is logged.
    system->Update(CMatVector3(), 0.0f, true);
    CSkAnimNode* active = system->GetActiveElement();
    ASSERT_EQ(active->kind, CSkAnimNode::Link);
    EXPECT_FLOAT_EQ(active->left->parameter, 0.2f) << "40 hundredths of a second into the 2 s loop";
    EXPECT_EQ(AnimSysSoundLog().back(), "update 20");

    CVisScriptedRand::Calls() = 0;
    system->PlayLoop(6, 0, 24, 0.5f, false, true);
    EXPECT_EQ(CVisScriptedRand::Calls(), 0u) << "a loop that fades in over another starts at 0";
    // A quarter of a second into the half-second fade gives a weight of 0.25 / 0.5 = 0.5. At 10.5
    // s the new loop has full weight, so the older one leaves the tree and the count drops to one.
    SetSeconds(10.25);
    system->Update(CMatVector3(), 0.0f, false);
    active = system->GetActiveElement();
    ASSERT_EQ(active->kind, CSkAnimNode::Blend);
    EXPECT_FLOAT_EQ(active->parameter, 0.5f);
    EXPECT_EQ(system->CountTreeNodes(), 2u);
    SetSeconds(10.5);
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_EQ(system->GetActiveElement()->kind, CSkAnimNode::Link) << "the fade is over";
    EXPECT_EQ(system->CountTreeNodes(), 1u);
}

TEST_F(VisAnimationSystemTest, SystemsShareTheirSetAndGiveItBackWhenTheyGo) {
    auto first = MakeSystem();
    auto second = MakeSystem();
    EXPECT_EQ(first->GetAnimationSet(), second->GetAnimationSet());
    // The set is cached by file name, so the second system adds a use to the same object. A system
    // gives its use back when it is destroyed.
    EXPECT_EQ(manager->GetAnimationSetCache().GetUseCount("figure.ams"), 2);
    first.reset();
    EXPECT_EQ(manager->GetAnimationSetCache().GetUseCount("figure.ams"), 1);
    second.reset();
    EXPECT_FALSE(manager->GetAnimationSetCache().Contains("figure.ams")) << "the last use deletes the set";
}

// Nodes come from a ring and are reused in order. The clock stays at 10 s, so no one-second fade
// ends and the older plays pile up under the new one until the ring is full.
TEST_F(VisAnimationSystemTest, TheRingOfTenIsReusedOldestFirst) {
    auto system = MakeSystem();
    system->CreateSkeletonInstance(nullptr);
    CSkAnimation* attack = Animation("attack.ska");
    std::vector<const CVisAnimationNode*> tops;
    for (int i = 0; i < 11; ++i) {
        // Start and end are given in steps: 100 to 110 is one second of play.
        ASSERT_TRUE(system->PlayTimed(attack, 100.0 + i, 110.0 + i, 1.0f));
        tops.push_back(system->GetBaseTop());
        EXPECT_LE(system->CountTreeNodes(), 10u) << "play " << i + 1;
        system->Update(CMatVector3(), 0.0f, false);
        // A play changes the root of the tree, so Update has to hand the new root to the skeleton,
        // which would otherwise keep an outdated one.
        EXPECT_EQ(system->GetSkeletonInstance()->GetAnimationTree(), system->GetActiveElement());
    }
    EXPECT_EQ(system->CountTreeNodes(), 10u);
    // Node 0 was at the bottom, on the left of node 1. Putting it on top while node 1 still
    // pointed to it would close the tree into a ring, which is why that link has to be cut.
    EXPECT_EQ(tops[10], tops[0]) << "the eleventh play reuses the oldest node";
    for (int i = 1; i < 10; ++i) EXPECT_NE(tops[i], tops[0]) << i;
    // The node that showed the reused one lost that side of its blend.
    EXPECT_EQ(tops[1]->left, nullptr);
    EXPECT_EQ(tops[1]->root->kind, CSkAnimNode::Link);

    // An empty or reversed interval plays nothing.
    EXPECT_FALSE(system->PlayTimed(attack, 5.0, 5.0, 0.2f));
    EXPECT_FALSE(system->PlayTimed(attack, 6.0, 5.0, 0.2f));
    EXPECT_EQ(system->GetBaseTop(), tops[10]);
}

TEST_F(VisAnimationSystemTest, WalkAndRunFadingIntoEachOtherShareOnePhase) {
    auto system = MakeSystem();
    system->PlayMovingState(6, 0, 1, 0.0f);  // walk: 2 units a second, 1 s cycle
    system->PlayMovingState(6, 0, 2, 1.0f);  // run: 4 units a second, 0.75 s cycle
    EXPECT_EQ(AnimSysSoundLog(), (std::vector<std::string>{"reset", "select walk.ska", "reset", "select run.ska"}));
    SetSeconds(10.5);
    system->Update(CMatVector3(), 1.5f, false);
    const CVisAnimationNode* run = system->GetBaseTop();
    ASSERT_NE(run->left, nullptr);
    // A cycle distance is walk speed times duration: 4 * 0.75 = 3 for the run and 2 * 1 = 2 for
    // the walk. By itself the walk would stand at 1.5 / 2 = 0.75; it takes the run's 0.5 so that
    // the two gaits blend in step.
    EXPECT_FLOAT_EQ(run->elementB->parameter, 0.5f) << "1.5 of a 3-unit run cycle";
    EXPECT_FLOAT_EQ(run->left->elementB->parameter, 0.5f) << "the walk copies the run's phase";
    EXPECT_FLOAT_EQ(system->GetActiveElement()->parameter, 0.5f) << "half-way through the fade";

    // The threshold lies half-way between the walk speeds; exactly at it neither switch happens.
    EXPECT_FLOAT_EQ(system->GetRunThreshold(6, 0), 3.0f);
    // Goes in and out of the switches: one that happens rewrites it for the new cycle, one that
    // does not leaves it alone.
    float travelled = 5.0f;
    EXPECT_FALSE(system->SwitchWalkToRun(3.0f, travelled, 6, 0));
    EXPECT_FALSE(system->SwitchRunToWalk(3.0f, travelled, 6, 0));
    EXPECT_FALSE(system->SwitchRunToWalk(3.5f, travelled, 6, 0));
    EXPECT_EQ(travelled, 5.0f);
    // 5 units are two whole walk cycles of 2 and half of a third. That phase of 0.5 times the run
    // cycle of 3 gives 1.5.
    EXPECT_TRUE(system->SwitchWalkToRun(3.5f, travelled, 6, 0));
    EXPECT_FLOAT_EQ(travelled, 1.5f) << "half a walk cycle carried over as half a run cycle";
    EXPECT_EQ(system->GetBaseTop()->playbackB.mode, SVisAnimationPlayback::Distance);
    EXPECT_FLOAT_EQ(system->GetBaseTop()->own.param, 0.5f);
    travelled = 2.25f;
    // 2.25 of the 3-unit run cycle is a phase of 0.75, which is 1.5 in the 2-unit walk cycle. Left
    // at 2.25, the walk would jump to a phase of 0.125.
    EXPECT_TRUE(system->SwitchRunToWalk(2.5f, travelled, 6, 0));
    EXPECT_FLOAT_EQ(travelled, 1.5f) << "three quarters of a run cycle become three quarters of a walk cycle";
}

TEST_F(VisAnimationSystemTest, AWeightedLoopRepicksAtEachWrapAndKeepsItsPhase) {
    auto system = MakeSystem();
    // Both draws are for Update: PlayLoop begins with loop_a.ska and, without a random start,
    // draws nothing. The running sums are 50, 80 and 100, so 60 picks loop_b.ska and 90 picks
    // loop_c.ska.
    CVisScriptedRand rand({60, 90});
    system->PlayLoop(6, 0, 3, 0.0f, false, false);
    const CVisAnimationNode* node = system->GetBaseTop();
    ASSERT_NE(node->playbackB.variants, nullptr);
    EXPECT_EQ(node->elementB->animationA, Animation("loop_a.ska"));
    AnimSysSoundLog().clear();
    system->Update(CMatVector3(), 0.0f, false);  // the fresh node's first phase counts as a wrap: r = 60
    EXPECT_EQ(node->elementB->animationA, Animation("loop_b.ska"));
    // param holds the cycle length in seconds, so it has to change together with the animation.
    EXPECT_EQ(node->playbackB.param, 2.0f);
    // 1.5 s into the 2 s loop is short of the next wrap, so the second draw is not used yet.
    SetSeconds(11.5);
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_FLOAT_EQ(node->elementB->parameter, 0.75f);
    SetSeconds(12.5);
    // After 2.5 s the 2 s loop stands at 0.25. To keep that phase in a 4 s loop, its start has to
    // lie 1 s back, at 11.5 s; at 13.5 s that makes 2 / 4 = 0.5.
    system->Update(CMatVector3(), 0.0f, false);  // wrapped at 0.25: r = 90
    EXPECT_EQ(node->elementB->animationA, Animation("loop_c.ska"));
    EXPECT_FLOAT_EQ(node->elementB->parameter, 0.25f);
    SetSeconds(13.5);
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_FLOAT_EQ(node->elementB->parameter, 0.5f) << "a quarter of the new 4 s loop later";
    EXPECT_EQ(AnimSysSoundLog(), (std::vector<std::string>{"reset", "select loop_b.ska", "reset", "select loop_c.ska"}));

    // A fixed variant never re-picks.
    system->PlayLoop(6, 0, 3, 0.0f, true, false);
    // Without a list on the playback, a wrap has nothing to choose from.
    EXPECT_EQ(system->GetBaseTop()->playbackB.variants, nullptr);
}

TEST_F(VisAnimationSystemTest, AimedStatesPairWithTheirPartnerWhenTheSetHasOne) {
    auto system = MakeSystem();
    SetSeconds(10.0);
    system->PlayAimed(6, 0, 10, 100.0, 100.0, 0.25f, false, 0.2f);
    // A new system already counts one node, so 1 means that none was added.
    EXPECT_EQ(system->CountTreeNodes(), 1u) << "start = end plays nothing";

    system->PlayAimed(6, 0, 10, 100.0, 0.0, 0.25f, true, 0.2f);  // end from the animation: 100 + 8 steps
    // This play takes two nodes. The pair mixes job 10 on side A with its partner, job 17, on side
    // B; the fade node holds the pair on its right, so both are faded in as one.
    const CVisAnimationNode* fade = system->GetBaseTop();
    ASSERT_NE(fade->right, nullptr);
    const CVisAnimationNode* pair = fade->right;
    EXPECT_TRUE(pair->fixedWeight);
    EXPECT_EQ(pair->root->kind, CSkAnimNode::Blend);
    EXPECT_EQ(pair->root->parameter, 0.25f);
    EXPECT_EQ(pair->elementA->animationA, Animation("attack.ska"));
    EXPECT_EQ(pair->elementB->animationA, Animation("aimed.ska"));
    // attack.ska lasts 0.8 s, which is 8 steps on top of the start at 100.
    EXPECT_EQ(pair->playbackA.end, 108.0);
    system->Update(CMatVector3(), 0.0f, false);
    // The weight of a fade moves with the clock. This one is the share between two poses, so
    // Update has to pass over it.
    EXPECT_EQ(pair->root->parameter, 0.25f) << "the fixed weight stays";

    system->PlayAimed(6, 0, 15, 100.0, 120.0, 0.25f, false, 0.2f);  // 15 has no partner in the set
    EXPECT_EQ(system->GetBaseTop()->right, nullptr);
    // Without a partner the animation plays straight from side B of the top node, and no pair is
    // built.
    EXPECT_EQ(system->GetBaseTop()->elementB->animationA, Animation("attack.ska"));
    EXPECT_EQ(system->GetBaseTop()->playbackB.mode, SVisAnimationPlayback::Steps);
}

TEST_F(VisAnimationSystemTest, WhatCannotPlayQueuesNothingAndKeepsWhatPlays) {
    auto system = MakeSystem();
    system->PlayMovingState(6, 0, 1, 0.0f);
    const CVisAnimationNode* walking = system->GetBaseTop();
    AnimSysSoundLog().clear();

    // Job 7 gives walk.ska no distance, so there is no cycle to turn travelled units into a phase.
    // The play is refused with a single message box, which the recorder answers.
    system->PlayMovingState(6, 0, 7, 0.3f);  // a variant without a walk speed
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("no animWalkSpeed set for animation walk.ska."), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("VisAnimationSystem"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("461"), std::string::npos);

    auto sparse = MakeSystem("sparse.ams");
    sparse->PlayMovingState(6, 0, 1, 0.0f);
    const CVisAnimationNode* sparseWalking = sparse->GetBaseTop();
    AnimSysSoundLog().clear();
    sparse->PlayLoop(6, 0, 12, 0.2f, false, false);  // no entry, not even the fallback job's
    CVisScriptedRand rand({95});
    sparse->PlayLoop(6, 0, 12, 0.2f, false, false);
    // The entry exists, but 95 lies past the weight sum of 80. A play has to find its variant
    // before it takes a node or calls the sound set, otherwise a failed play would cut off the
    // walk.
    sparse->PlayMovingState(6, 0, 3, 0.2f);  // weights 40 and 40: r = 95 takes none
    sparse->PlaySpan(6, 0, 3, 10.0, 20.0, 0.2f);
    // A comparison with NaN is false, so the switches below do nothing even at speeds of 100 and
    // 0.
    EXPECT_TRUE(std::isnan(sparse->GetRunThreshold(6, 0))) << "no run variant";
    float travelled = 1.0f;
    EXPECT_FALSE(sparse->SwitchWalkToRun(100.0f, travelled, 6, 0));
    EXPECT_FALSE(sparse->SwitchRunToWalk(0.0f, travelled, 6, 0));

    EXPECT_EQ(system->GetBaseTop(), walking);
    EXPECT_EQ(sparse->GetBaseTop(), sparseWalking);
    EXPECT_EQ(sparse->CountTreeNodes(), 1u);
    EXPECT_TRUE(AnimSysSoundLog().empty());
}

TEST_F(VisAnimationSystemTest, AZeroCycleDistanceGivesPhaseZero) {
    auto system = MakeSystem();
    system->PlayMovingState(6, 0, 6, 0.0f);  // walk speed 0
    // A distance of 0 is accepted, unlike a missing one. The cycle is then 0 units long, and
    // dividing by it would give NaN for 0 travelled and infinity for 1.5, so this case needs a
    // phase of 0 of its own.
    EXPECT_EQ(system->GetBaseTop()->playbackB.cycleDistance, 0.0f);
    for (float travelled : {0.0f, 1.5f}) {
        system->Update(CMatVector3(), travelled, true);
        const float phase = system->GetBaseTop()->elementB->parameter;
        EXPECT_EQ(phase, 0.0f) << travelled;
    }
    EXPECT_EQ(AnimSysSoundLog().back(), "update 0");
}

TEST_F(VisAnimationSystemTest, FrozenMeansNoPoseAndNoSound) {
    auto system = MakeSystem();
    system->CreateSkeletonInstance(nullptr);
    system->PlayLoop(6, 0, 0, 0.0f, true, false);
    AnimSysSoundLog().clear();
    system->SetFrozen(true);
    // While frozen, the skeleton has its tree taken away instead of keeping the last pose, and the
    // system stays silent although this call asks for sound.
    system->Update(CMatVector3(), 0.0f, true);
    EXPECT_TRUE(AnimSysSoundLog().empty());
    EXPECT_EQ(system->GetSkeletonInstance()->GetAnimationTree(), nullptr);
    // The loop queued before the freeze is still on top, so the next Update hands its tree out
    // again without another play.
    system->SetFrozen(false);
    system->Update(CMatVector3(), 0.0f, true);
    EXPECT_EQ(AnimSysSoundLog(), std::vector<std::string>{"update 0"});
    EXPECT_EQ(system->GetSkeletonInstance()->GetAnimationTree(), system->GetActiveElement());
    // An instance made later gets the tree at the next frame, though the tree did not change.
    system->CreateSecondSkeletonInstance(nullptr);
    // Checking just whether the tree has changed would leave the second instance without one.
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_EQ(system->GetSecondSkeletonInstance()->GetAnimationTree(), system->GetActiveElement());
}

TEST_F(VisAnimationSystemTest, EmotesReturnToTheirLoopAndDialogueCuesPlayThem) {
    auto system = MakeSystem();
    system->PlayLoop(6, 0, 0, 0.0f, true, false);
    // With job type 13 the end of the dialogue leads into the loop of job 25, which is talk.ska.
    figure.jobType = 13;
    FmtSka talk;
    talk.duration = 2.0f;
    talk.text = "<blink>wave<esad>";
    // An event is a share of time, an offset into the text and a length: offset 7 and length 4 cut
    // out "wave". The share counts in the file's own 2 s and not in the 1.8 s passed below, so 0.5
    // gives 1.0 s.
    talk.events = {{0.1f, 0, 7}, {0.5f, 7, 4}, {0.6f, 11, 6}};
    dir.WriteFile("dialogue.ska", FmtWriteSka(talk));
    // The system takes over the dialogue animation, while emote.ska, used here as the blink, stays
    // in the manager's cache.
    system->StartDialogue(std::make_unique<CSkAnimation>("dialogue.ska"), 1.8f, Animation("emote.ska"), 0.5f);
    // (1.8 s of dialogue: "<blink>" at 0.2 s, "wave" at 1.0 s, "<esad>" at 1.2 s, ignored.)
    ASSERT_NE(system->GetOverlayNode(), nullptr);
    EXPECT_EQ(system->GetRootNode(), system->GetOverlayNode());
    // The base layer hangs on the left of the overlay, so loops and emotes can go on changing
    // beneath the dialogue.
    EXPECT_EQ(system->GetOverlayNode()->left, system->GetBaseTop());

    SetSeconds(10.3);  // past the blink cue at 0.2 s
    system->Update(CMatVector3(), 0.0f, false);
    // A blink does not replace the base loop, so there is nothing to return to.
    EXPECT_FALSE(system->IsReturnPending());
    SetSeconds(10.55);
    system->Update(CMatVector3(), 0.0f, false);
    // The blink counts from the Update that noticed the cue, at 10.3 s; counted from the cue at
    // 10.2 s the phase would be 0.7.
    EXPECT_NEAR(system->GetActiveElement()->parameter, 0.5f, 1e-4f) << "a quarter second into the half-second blink";
    // The emote begins at step 110.5 and lasts 0.5 s, so it ends at step 115.5. The next Update
    // comes at step 116, just past that.
    SetSeconds(11.05);  // past the wave cue at 1.0 s: the emote plays once, 5 steps
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_TRUE(system->IsReturnPending());
    EXPECT_EQ(system->GetBaseTop()->elementB->animationA, Animation("emote.ska"));
    EXPECT_EQ(system->GetOverlayNode()->left, system->GetBaseTop()) << "the overlay follows the new top";

    SetSeconds(11.6);  // the emote's end step has passed: back to the loop it came from
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_FALSE(system->IsReturnPending());
    EXPECT_EQ(system->GetBaseTop()->elementB->animationA, Animation("idle.ska"));
    // The mode shows that the base repeats again, after the timed run of the emote.
    EXPECT_EQ(system->GetBaseTop()->playbackB.mode, SVisAnimationPlayback::Loop);

    // The dialogue began at 10 s and so ends at 11.8 s. The base changes in this Update, while the
    // overlay may stay until its fade is over.
    SetSeconds(11.9);  // the dialogue's 1.8 s are over: the talk job goes on with the talk loop
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_FALSE(system->IsDialogueActive());
    EXPECT_EQ(system->GetBaseTop()->elementB->animationA, Animation("talk.ska"));
    SetSeconds(20.0);  // its fade is over: the dialogue layer goes
    system->Update(CMatVector3(), 0.0f, false);
    EXPECT_EQ(system->GetOverlayNode(), nullptr);
    // With the overlay gone, the top of the base layer has to become the root again.
    EXPECT_EQ(system->GetRootNode(), system->GetBaseTop());
}

}  // namespace
