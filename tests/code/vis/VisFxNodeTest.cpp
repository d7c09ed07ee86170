/*
 * Tests the effect nodes that hang on visuals, link two entities, follow a spell or stand at a
 * place in the scene. A small stand-alone visual supplies the draw box, skeletons and attachment
 * table, and recorded effect files and sounds show what was loaded and played. The fixtures create
 * the visualisation manager, a process-wide instance through which visuals are found by entity
 * key, and destroy it again after each test. Lifetimes are driven by stepping the frame timer
 * first and the visualisation clock after it, then calling the node's update or the manager's
 * sweep. The second fixture adds figures with a running cast job, from which the cast effect is
 * chosen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GdEntityTestKit.h"
#include "GdFigureTestKit.h"
#include "GdJobsCast.h"
#include "GdTarget.h"
#include "GdTimedJobTestKit.h"
#include "SceDAQ.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "VisAnimationSet.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisRegistrationKit.h"
#include "VisTestClock.h"
#include "VisTestEffects.h"
#include "VisTime.h"

namespace {

// A visual of an entity with a drawn box, skeletons and an attachment table the test sets.
class VisFxTestNode : public CVisNode {
public:
    // Scene and entity may both be null, as the host size test shows. The world transform is
    // updated in the body, when the box and the field defaults are already set, so a virtual call
    // made from it finds this class's override with valid data.
    VisFxTestNode(IDrwScene* scene, CGdEntity* entity, const CGeoAABox& box) : CVisNode(scene, entity), m_Box(box) {
        UpdateWorldTransform();
    }
    void UpdateVolumes() override {
        m_Volumes.Clear();
        // With drawn off the volumes stay cleared, which gives the visual no draw box and a host
        // size of zero.
        if (drawn) m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box);
    }
    bool Update(CDspView&) override { return true; }
    CSkSkeletonInstance* GetSkeleton() const override { return skeleton; }
    CSkSkeletonInstance* GetSecondSkeleton() const override { return second; }
    const CVisAnimationSet* GetAttachmentTable() const override { return table; }

    // The test sets these pointers and keeps what they point to alive; the node neither owns nor
    // deletes them. Null stands for a visual without that part.
    CSkSkeletonInstance* skeleton = nullptr;
    CSkSkeletonInstance* second = nullptr;
    const CVisAnimationSet* table = nullptr;
    bool drawn = true;

private:
    CGeoAABox m_Box;
};

// RightHand is left out on purpose: it shows what happens to an attachment point that one side's
// table does not have.
const char* const kVisFxSourceSet = R"(<set><attachment>
  <point name="LeftHand"><link bone="Bip01 L Hand"/></point>
</attachment></set>)";
// The bone names differ from those of the source set, so a result tells which side's table was
// used.
const char* const kVisFxTargetSet = R"(<set><attachment>
  <point name="LeftHand"><link bone="target hand"/></point>
  <point name="RightHand"><link bone="target right"/></point>
</attachment></set>)";

// A world of test entities, the manager and clock, a scene and the real effect cache over recorded files;
// the frame timer steps by exactly 0.25 s.
class VisFxNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTimer();
        CVisManager::CreateInstance();
        CVisTime::CreateInstance(true);
        // This is a static setting shared by all tests in the process, so TearDown has to switch
        // it off again.
        CVisEffectNode::SetKeepEffectsCached(true);
        dir.WriteFile("source.ams", kVisFxSourceSet);
        dir.WriteFile("target.ams", kVisFxTargetSet);
        // The set is read from the file just written, so the writes must come before this.
        sourceSet = std::make_unique<CVisAnimationSet>((dir / "source.ams").string());
        targetSet = std::make_unique<CVisAnimationSet>((dir / "target.ams").string());
    }
    void TearDown() override {
        nodes.clear();
        CVisManager::DestroyInstance();
        CVisTime::DestroyInstance();
        CVisEffectNode::SetKeepEffectsCached(false);
        CBaseTimer::DestroyTheInstance();
    }
    // A visual of an entity of the category with a box of the given edge around the origin, kept by the
    // manager.
    VisFxTestNode& Visual(uint32_t category, float size = 2.0f) {
        CGdEntity* entity = NewEntity(category);
        const float h = size / 2;  // enclosing the bounds of an effect at its centre
        auto* node = new VisFxTestNode(&scene, entity, CGeoAABox(-h, -h, -h, h, h, h));
        // The key is category, subcategory and ID. Lookups by entity go through this map, and a
        // test that deletes a visual itself must erase the same key first.
        CVisManager::GetInstance()->GetEntityNodes()[{entity->GetCategory(), entity->GetSubCategory(),
                                                      entity->GetID()}] = node;
        return *node;
    }
    // A fresh frame timer at 1.5 s whose frames are exactly 0.25 s.
    static void StartTimer() {
        CBaseTimer::DestroyTheInstance();
        // 0.25 is a power of two, so sums of such steps are exact in floating point and the tests
        // can compare times for equality.
        CBaseTimer::GetInstance().SetFixedDelta(0.25f);
        for (int i = 0; i < 3; ++i) CBaseTimer::GetInstance().Update();  // the mean settles on 0.25
        // A fatal assertion in a helper returns from the helper only; the calling test still goes
        // on.
        ASSERT_EQ(CBaseTimer::GetInstance().GetTotalTime(), 1.5f);
    }
    // Advances the frame timer and the visualisation clock by one 0.25 s frame.
    static void Frame() {
        // The timer has to move first, because the clock is then set from the time it gives.
        // Calling only one of the two leaves them apart, which the sine test uses on purpose.
        CBaseTimer::GetInstance().Update();
        CVisTime::GetInstance()->Update(CVisEffectNode::Now(), 0, 0.0, 10.0f);
    }
    static double Now() { return CVisEffectNode::Now(); }
    static size_t TimedCount() { return CVisManager::GetInstance()->GetTimedEffects().size(); }

    CVisTestClock clock;
    TestTempDir dir;
    // Built from the path of the directory above, so it has to be declared after it; members are
    // also destroyed in reverse order, this one before the directory.
    TestScopedHome home{dir.Path()};
    TestGameData game;
    CTestDrwScene scene;
    CSkSkeleton body;
    // Both instances point at the one skeleton above, which therefore must be declared before them
    // and outlive them. Tests tell them apart by address alone.
    CSkSkeletonInstance skeleton1{&body};
    CSkSkeletonInstance skeleton2{&body};
    std::unique_ptr<CVisAnimationSet> sourceSet;
    std::unique_ptr<CVisAnimationSet> targetSet;
    VisTestEffectFiles files;
    VisTestEffectSound sound;
    std::vector<std::unique_ptr<CDrwNode>> nodes;
};

}  // namespace

// A name has three possible results: the bone from that side's table, an empty string for an
// attachment point missing from an existing table, or the name unchanged when it is no attachment
// point or the side has no table.
TEST_F(VisFxNodeTest, ResolverMapsAttachmentPointsToTheBonesOfEachSide) {
    const CVisFxNodeMasterHelper tables(sourceSet.get(), targetSet.get());
    const CVisFxNodeMasterHelper none;
    struct SCase {
        const CVisFxNodeMasterHelper* helper;
        int side;
        const char* name;
        const char* expected;
    };
    const SCase cases[] = {
        {&tables, 0, "LeftHand", "Bip01 L Hand"},
        {&tables, 1, "LeftHand", "target hand"},
        {&tables, 0, "RightHand", ""},           // an attachment point the table lacks
        {&tables, 1, "RightHand", "target right"},
        {&tables, 0, "lefthand", "lefthand"},    // names match exactly
        {&tables, 0, "Bip01 Spine", "Bip01 Spine"},
        {&tables, 2, "LeftHand", "LeftHand"},    // no table for another side
        {&none, 0, "LeftHand", "LeftHand"},
    };
    for (const SCase& c : cases) {
        // The old content makes a call that writes nothing fail, also in the case that expects an
        // empty string.
        std::string out = "stale";
        c.helper->Translate(out, c.name, c.side);
        EXPECT_EQ(out, c.expected) << c.name << " side " << c.side;
    }
}

TEST_F(VisFxNodeTest, HostSizeIsTheDrawBoxDiagonalOverFifteenHeldBelowOne) {
    struct SCase {
        CGeoAABox box;
        float expected;
    };
    // A cube's diagonal is its edge times the root of three, so these edges give diagonals of 30
    // and 3. Divided by 15 that is 2, which is held at 0.99999, and 0.2.
    const float d30 = 30.0f / std::sqrt(3.0f), d3 = 3.0f / std::sqrt(3.0f);
    const SCase cases[] = {
        {CGeoAABox(0, 0, 0, d30, d30, d30), 0.99999f},
        {CGeoAABox(0, 0, 0, d3, d3, d3), 0.2f},
        {CGeoAABox(-7.5f, 0, 0, 7.5f, 0, 0), 0.99999f},  // exactly one is held below it
        {CGeoAABox(1, 1, 1, 1, 1, 1), 0.0f},
    };
    for (const SCase& c : cases) {
        const VisFxTestNode node(nullptr, nullptr, c.box);
        EXPECT_NEAR(VisEffectHostSize(node), c.expected, 1e-6f) << c.box.max.x;
    }
    VisFxTestNode bare(nullptr, nullptr, CGeoAABox(0, 0, 0, 30, 30, 30));
    bare.drawn = false;
    // The constructor has already stored a draw box, so the volumes must be refreshed after the
    // switch is turned off; otherwise the old box would still be measured.
    bare.UpdateWorldTransform();
    EXPECT_EQ(VisEffectHostSize(bare), 0.0f);
}

TEST_F(VisFxNodeTest, ModelBoundEffectsHangUnderTheirParentWithItsSizeAndSound) {
    // The edge is chosen for a box diagonal of 3, which gives the host size 3 / 15 = 0.2 checked
    // below.
    VisFxTestNode& hero = Visual(CGdEntity::CATEGORY_FIGURE, 3.0f / std::sqrt(3.0f));
    CVisFxNodeBase* effect = CVisFxNodeBase::Create("fx\\slots.xml", &scene, hero, &hero, nullptr, &skeleton1,
                                                    nullptr, new CVisFxNodeMasterHelper(sourceSet.get()),
                                                    CMatVector3(), true);
    EXPECT_EQ(effect->GetParent(), &hero);
    const SFxContext& context = effect->GetOwnContext();
    EXPECT_EQ(context.sourceNode, &hero);
    EXPECT_EQ(context.destinationNode, nullptr);
    EXPECT_EQ(context.sourceSkeleton, &skeleton1);
    EXPECT_NEAR(context.size, 0.2f, 1e-6f);
    // Only the source side has a table here, so LeftHand becomes a bone while the target's
    // RightHand passes through unchanged.
    EXPECT_EQ(VisTestEffectFiles::Slots(*effect), "Bip01 L Hand>RightHand");
    ASSERT_EQ(sound.plays.size(), 1u);
    EXPECT_EQ(sound.plays[0].code, 0x66786678u);
    EXPECT_EQ(sound.plays[0].effect, effect);
    EXPECT_EQ(sound.plays[0].node, &hero);
    EXPECT_EQ(TimedCount(), 0u);  // no window: not swept
    // Without the sound switch nothing plays; a timed effect is swept.
    CVisFxNodeBase::Create("fx\\timed.xml", &scene, hero, nullptr, nullptr, nullptr, nullptr,
                           new CVisFxNodeMasterHelper(), CMatVector3(), false);
    // The count stays at the one play of the first effect.
    EXPECT_EQ(sound.plays.size(), 1u);
    EXPECT_EQ(TimedCount(), 1u);

    // By tag: parent, source and target are the tagged entity's visual.
    game.Admin().AddTag("hero", hero.GetEntity()->GetID());
    // Creation by tag receives no skeleton argument, so the one found in the context below must
    // have come from the visual.
    hero.skeleton = &skeleton2;
    CVisFxNodeBase* tagged = CVisFxNodeBase::CreateForTag("hero", "fx\\tagged.xml");
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->GetParent(), &hero);
    EXPECT_EQ(tagged->GetOwnContext().destinationNode, &hero);
    EXPECT_EQ(tagged->GetOwnContext().destinationSkeleton, &skeleton2);
    EXPECT_EQ(VisTestEffectFiles::Slots(*tagged), "LeftHand>RightHand");  // a resolver without tables
    EXPECT_EQ(sound.plays.size(), 2u);
    EXPECT_EQ(CVisFxNodeBase::CreateForTag("nobody", "fx\\tagged.xml"), nullptr);
    game.Admin().AddTag("unseen", NewEntity(CGdEntity::CATEGORY_OBJECT)->GetID());
    EXPECT_EQ(CVisFxNodeBase::CreateForTag("unseen", "fx\\tagged.xml"), nullptr);  // no visual
    // The slots, timed and tagged effects. The two failed calls by tag added no child.
    EXPECT_EQ(hero.GetChildren().size(), 3u);
}

TEST_F(VisFxNodeTest, EffectFilesAreReadOnceWhileKeptCached) {
    VisFxTestNode& hero = Visual(CGdEntity::CATEGORY_FIGURE);
    for (bool keep : {true, false}) {
        CVisEffectNode::SetKeepEffectsCached(keep);
        files.reads.clear();
        for (int i = 0; i < 2; ++i)
            CVisFxNodeBase::Create(keep ? "fx\\kept.xml" : "fx\\reread.xml", &scene, hero, nullptr, nullptr, nullptr,
                                   nullptr, new CVisFxNodeMasterHelper(), CMatVector3(), false);
        EXPECT_EQ(files.reads.size(), keep ? 1u : 2u) << keep;
    }
}

TEST_F(VisFxNodeTest, LinkEffectsTakeTheirDurationAndTheVisualsOfBothEnds) {
    VisFxTestNode& caster = Visual(CGdEntity::CATEGORY_FIGURE);
    VisFxTestNode& house = Visual(CGdEntity::CATEGORY_BUILDING);
    caster.skeleton = &skeleton1;
    caster.table = sourceSet.get();
    house.skeleton = &skeleton2;
    house.table = targetSet.get();  // not a figure: its table is not used
    // The length recorded effects report. A link with duration 0 takes its end from it, while a
    // duration above 0 replaces it, as with 2.5 below.
    files.length = 3.0f;

    struct SCase {
        float duration;
        double start, end;  // relative to now
        bool currentZero;
    };
    const SCase cases[] = {{0.0f, 0.0, 3.0, false}, {2.5f, 0.0, 2.5, true}};
    for (const SCase& c : cases) {
        // Taken before the link is created, since its start is measured from the moment of
        // creation.
        const double now = Now();
        CVisFXNode* link = CVisFXNode::CreateLink(&caster, &house, "fx\\timed slots.xml", c.duration);
        ASSERT_NE(link, nullptr);
        const SFxContext& context = link->GetOwnContext();
        EXPECT_DOUBLE_EQ(context.startTime, now + c.start) << c.duration;
        EXPECT_DOUBLE_EQ(context.endTime, now + c.end) << c.duration;
        if (c.currentZero) {
            EXPECT_EQ(context.currentTime, 0.0f);
        }
        EXPECT_EQ(link->GetParent(), &caster);
        EXPECT_EQ(context.sourceSkeleton, &skeleton1);
        EXPECT_EQ(context.destinationSkeleton, &skeleton2);
        EXPECT_EQ(context.destinationNode, &house);
        EXPECT_EQ(link->GetTargetEntity(), house.GetEntity());
        // The house's table would turn RightHand into "target right"; the unchanged name shows
        // that the table of a building is passed over.
        EXPECT_EQ(VisTestEffectFiles::Slots(*link), "Bip01 L Hand>RightHand");
        EXPECT_EQ(sound.plays.back().node, &caster);
        // Moves time on by 0.25 s, so the next case has to start from a new present and not from
        // the first one's.
        Frame();
    }

    // Nothing without both ends; an empty name plays the dummy effect.
    EXPECT_EQ(CVisFXNode::CreateLink(&caster, nullptr, "fx\\a.xml", 0.0f), nullptr);
    EXPECT_EQ(CVisFXNode::CreateLink(nullptr, &house, "fx\\a.xml", 0.0f), nullptr);
    EXPECT_NE(CVisFXNode::CreateLinkForEntity(caster.GetEntity()->GetID(), &house, "", 0.0f), nullptr);
    EXPECT_EQ(files.reads.back(), "base\\gfx\\effects\\Effect_Dummy.xml");
    // An ID without an entity behind it gives null, the same as a missing source visual.
    EXPECT_EQ(CVisFXNode::CreateLinkForEntity(987654u, &house, "fx\\a.xml", 0.0f), nullptr);
}

TEST_F(VisFxNodeTest, LinkAndCastEffectsDieWithTheEntitiesTheyFollow) {
    VisFxTestNode& caster = Visual(CGdEntity::CATEGORY_FIGURE);
    VisFxTestNode& foe = Visual(CGdEntity::CATEGORY_FIGURE);
    VisFxTestNode& self = Visual(CGdEntity::CATEGORY_FIGURE);
    CGdEntity* selfEntity = self.GetEntity();

    // One entity at both ends is listened to once.
    CVisFXNode* onSelf = CVisFXNode::CreateLink(&self, &self, "fx\\a.xml", 0.0f);
    // Source and target are the same entity here, so registering once per end would give 2.
    ASSERT_EQ(selfEntity->GetListeners().Size(), 1u);
    EXPECT_STREQ(selfEntity->GetListeners().GetEntries()[0].description, "CVisFXNode");
    EXPECT_EQ(onSelf->GetSourceEntity(), selfEntity);

    // As a cast: the target only is followed.
    auto cast = [&] {
        // The two closing flags choose which ends are listened to, source first and then target.
        // With false and true the caster's entity gets no listener, whereas true and true
        // registers with both, as in the registration test further down.
        return new CVisFXNode("fx\\cast.xml", &scene, &caster, &foe, nullptr, nullptr, nullptr, nullptr,
                              caster.GetEntity(), foe.GetEntity(), std::make_unique<CDrwNodeLinkDefault>(&caster, CMatVector3()),
                              false, true);
    };
    // The result can be dropped because the new node is a child of the caster's visual, where the
    // next checks find it.
    cast();
    EXPECT_EQ(caster.GetEntity()->GetListeners().Size(), 0u);
    EXPECT_EQ(caster.GetChildren().size(), 1u);
    CGdEntity* casterEntity = caster.GetEntity();
    game.Admin().RemoveEntity(casterEntity);
    delete casterEntity;
    EXPECT_EQ(caster.GetChildren().size(), 1u);  // survives the caster's entity

    CVisFXNode* second = cast();
    // The foe is the source of this link and the target of both casts, so its removal has to end
    // all three effects, under two different parents.
    CVisFXNode* timed = CVisFXNode::CreateLink(&foe, &self, "fx\\timed.xml", 0.0f);
    EXPECT_EQ(TimedCount(), 1u);
    (void)second;
    CGdEntity* foeEntity = foe.GetEntity();
    game.Admin().RemoveEntity(foeEntity);
    delete foeEntity;  // the sanitizer sees a node deleted twice or touched after
    EXPECT_EQ(caster.GetChildren().size(), 0u);
    EXPECT_EQ(foe.GetChildren().size(), 0u);
    (void)timed;
    // The sweep runs after the effect's death, so an entry left behind would be followed to a
    // deleted node here.
    CVisManager::GetInstance()->UpdateTimedEffects();
    EXPECT_EQ(TimedCount(), 0u);  // left the sweep when it died
}

TEST_F(VisFxNodeTest, CastEffectsNeedAFigureCastingKindOneOrTwoAndATarget) {
    VisFxTestNode& figure = Visual(CGdEntity::CATEGORY_FIGURE);
    VisFxTestNode& object = Visual(CGdEntity::CATEGORY_OBJECT);
    struct SCase {
        int kind;
        VisFxTestNode* source;
        VisFxTestNode* target;
    };
    // Kinds 0 and 3 lie just outside the accepted range of 1 to 2, and their source and target
    // would otherwise do.
    const SCase cases[] = {
        {1, &figure, nullptr},  // no target
        {1, &object, &figure},  // not a figure
        {3, &figure, &object},
        {0, &figure, &object},
    };
    for (const SCase& c : cases) EXPECT_EQ(CVisFXNode::CreateSpellCast(c.kind, c.source, c.target, 1.0f), nullptr) << c.kind;
    // The refusal comes before any effect file is read, so a rejected cast costs no loading.
    EXPECT_TRUE(files.reads.empty());
}

TEST_F(VisFxNodeTest, BuffEffectsLastAsLongAsTheirSpell) {
    VisFxTestNode& hero = Visual(CGdEntity::CATEGORY_FIGURE, 3.0f / std::sqrt(3.0f));
    hero.skeleton = &skeleton1;
    hero.table = targetSet.get();
    CGdEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
    auto* buff = new CVisSpellBuffFXNode(spell, "fx\\slots.xml", &scene, hero);
    EXPECT_EQ(buff->GetParent(), &hero);
    EXPECT_EQ(buff->GetOwnContext().sourceSkeleton, &skeleton1);
    EXPECT_EQ(buff->GetOwnContext().destinationSkeleton, &skeleton1);
    EXPECT_NEAR(buff->GetOwnContext().size, 0.2f, 1e-6f);
    // The hero is both ends of the buff, and as a figure its table is used on both sides: LeftHand
    // and RightHand both become bones of the target set.
    EXPECT_EQ(VisTestEffectFiles::Slots(*buff), "target hand>target right");
    ASSERT_EQ(spell->GetListeners().Size(), 1u);
    EXPECT_STREQ(spell->GetListeners().GetEntries()[0].description, "CVisSpellBuffFXNode::CVisSpellBuffFXNode()");
    // Only the spell goes; the hero and its visual stay, so the empty child list below comes from
    // the buff ending itself.
    game.Admin().RemoveEntity(spell);
    delete spell;
    EXPECT_TRUE(hero.GetChildren().empty());
}

TEST_F(VisFxNodeTest, PositionedEffectsFadeAlongASineAndGoAfterTheirTime) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspView* view = display.display->CreateView("Vis", -1, 0);
    StartTimer();  // the display brings a timer of its own
    Frame();
    const double start = Now();
    auto* placed = new CVisPositionedFXNode(&scene, "fx\\slots.xml", CGeoAABox(-1, -1, -1, 1, 1, 1),
                                            CMatVector3(10, 0, 20), 4.0f, true);
    CFxNodeMaster* effect = placed->GetEffect();
    // Held by reference, so each later check reads the value the last update wrote.
    const float& power = effect->GetOwnContext().power;
    EXPECT_EQ(effect->GetParent(), placed);
    EXPECT_DOUBLE_EQ(placed->GetEndTime(), start + 4.0);
    EXPECT_DOUBLE_EQ(effect->GetOwnContext().endTime, start + 4.0);
    EXPECT_EQ(power, 0.0f);
    EXPECT_EQ(placed->GetFlags() & CDrwNode::FlagPickable, 0u);
    EXPECT_GE(scene.tree.FindCellIndex(placed), 0);
    // The box is given around the origin and moved to the position: -1 + 10 = 9.
    EXPECT_EQ(placed->GetVolumes().GetBBox(CDrwVolumes::Position).min.x, 9.0f);
    EXPECT_NEAR(effect->GetOwnContext().size, std::sqrt(12.0f) / 15.0f, 1e-6f);  // the 2 × 2 × 2 box

    struct SCase {
        double at;
        float power;
    };
    // Power follows sin(pi * t / 4) over the four seconds: about 0.707 after one second, 1 at the
    // middle and 0 at the end.
    const SCase cases[] = {{1.0, std::sin(3.1415927f / 4)}, {2.0, 1.0f}, {4.0, 0.0f}};
    for (const SCase& c : cases) {
        while (Now() < start + c.at) Frame();
        // The frames leading here run without an update of the node, so its next step has to cover
        // the whole gap at once.
        ASSERT_DOUBLE_EQ(Now() - start, c.at);
        // Still true at exactly 4.0 s: the end time itself belongs to the effect's life.
        EXPECT_TRUE(placed->Update(*view));
        EXPECT_NEAR(power, c.power, 1e-5f) << c.at;
        // Later in the same clock frame: no second step.
        const float ramp = placed->GetRamp().current;
        // Only the frame timer moves; the visualisation clock stands still, and the ramp steps by
        // the clock.
        CBaseTimer::GetInstance().Update();
        EXPECT_TRUE(placed->Update(*view));
        EXPECT_EQ(placed->GetRamp().current, ramp) << c.at;
        // Brings the clock up to the timer again. After the last case this puts the time at 4.25
        // s, past the end, so the next update returns false.
        CVisTime::GetInstance()->Update(Now(), 0, 0.0, 10.0f);
    }
    EXPECT_FALSE(placed->Update(*view));  // gone in the first frame after its end
    EXPECT_EQ(scene.tree.FindCellIndex(placed), -1);
    view->Release();
}

// Effect nodes listen to the entities they follow or enter the scene's tree before they load their effect:
// a step failing after any registration leaves none behind.
TEST_F(VisFxNodeTest, EffectNodesTakeBackEveryRegistrationWhenALaterStepFails) {
    VisFxTestNode& caster = Visual(CGdEntity::CATEGORY_FIGURE);
    VisFxTestNode& foe = Visual(CGdEntity::CATEGORY_FIGURE);
    CGdEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
    // Takes a snapshot of everything the nodes can register with: the listeners of three entities
    // and the scene's tree. Snapshots from before and after can then be compared.
    const auto entries = [&] {
        VisRegistryEntries out;
        VisAddEntries(out, *caster.GetEntity());
        VisAddEntries(out, *foe.GetEntity());
        VisAddEntries(out, *spell);
        VisAddEntries(out, scene.tree);
        return out;
    };
    const CGeoAABox box(-1, -1, -1, 1, 1, 1);
    struct SCase {
        const char* name;
        std::function<void()> make;
        int registrations;
    };
    // The number is how many registrations a complete construction makes: two listeners for a link
    // that follows both ends, one listener on the spell for a buff, and one tree entry for each
    // placed node.
    const SCase cases[] = {
        {"link",
         [&] {
             // A finished node is destroyed as this scope ends, so its destructor must undo both
             // registrations. If the constructor throws, the class's own destructor does not run,
             // and only bases and members already built can clean up.
             std::unique_ptr<CVisFXNode> node(new CVisFXNode(
                 "fx\\a.xml", &scene, &caster, &foe, nullptr, nullptr, nullptr, nullptr, caster.GetEntity(),
                 foe.GetEntity(), std::make_unique<CDrwNodeLinkDefault>(&caster, CMatVector3()), true, true));
         },
         2},
        {"spell buff",
         [&] {
             std::unique_ptr<CVisSpellBuffFXNode> node(
                 new CVisSpellBuffFXNode(spell, "fx\\a.xml", &scene, foe));
         },
         1},
        {"positioned",
         [&] {
             std::unique_ptr<CVisPositionedFXNode> node(
                 new CVisPositionedFXNode(&scene, "fx\\a.xml", box, CMatVector3(5, 0, 5), 2.0f, true));
         },
         1},
        {"impact",
         [&] {
             std::unique_ptr<CVisImpactFXNode> node(
                 new CVisImpactFXNode(&scene, "fx\\a.xml", box, CMatVector3(5, 0, 5)));
         },
         1},
    };
    for (const SCase& c : cases) {
        // Adds the case's name to a failure reported from inside the shared helper.
        SCOPED_TRACE(c.name);
        TestExpectEveryRegistrationTakenBack(c.make, entries, c.registrations);
    }
}

TEST_F(VisFxNodeTest, ImpactEffectsLiveForOneRunOfTheirEffect) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspView* view = display.display->CreateView("Vis", -1, 0);
    StartTimer();  // the display brings a timer of its own
    files.length = 1.0f;
    Frame();
    auto* impact = new CVisImpactFXNode(&scene, "fx\\timed.xml", CGeoAABox(-1, -1, -1, 1, 1, 1), CMatVector3(5, 0, 5));
    // No duration is passed in, so the one second comes from the recorded effect length set above.
    EXPECT_DOUBLE_EQ(impact->GetEndTime(), impact->GetCreationTime() + 1.0);
    ASSERT_EQ(sound.plays.size(), 1u);
    // A placed effect has no visual to sound from, so the node itself is given as the source.
    EXPECT_EQ(sound.plays[0].node, impact);
    EXPECT_EQ(impact->GetFlags() & CDrwNode::FlagPickable, 0u);
    int frames = 0;
    for (;;) {
        Frame();
        // Once the update returns false the loop is left without touching the node again.
        if (!impact->Update(*view)) break;
        ++frames;
    }
    // Updates at 0.25, 0.5, 0.75 and 1.0 s return true, and the one at 1.25 s returns false and is
    // not counted.
    EXPECT_EQ(frames, 4);  // 0.25 s frames up to the end at one second
    view->Release();
}

TEST_F(VisFxNodeTest, TheSweepNeverTouchesADeletedEffect) {
    // A fixed seed repeats the same lifetimes on every run with the same C library.
    std::srand(136);
    std::vector<CVisNode*> parents;
    for (int i = 0; i < 10; ++i) parents.push_back(&Visual(CGdEntity::CATEGORY_FIGURE));
    for (int i = 0; i < 100; ++i) {
        // Deals the effects out in turn, ten to each parent.
        CVisNode& parent = *parents[size_t(i) % parents.size()];
        CVisFxNodeBase* effect = CVisFxNodeBase::Create("fx\\a.xml", &scene, parent, nullptr, nullptr, nullptr,
                                                        nullptr, new CVisFxNodeMasterHelper(), CMatVector3(), false);
        // Gives 0.1 to 24.975 s in steps of 0.125 s. The 200 frames below last 50 s, so every
        // effect runs out well before the end.
        const float lifetime = float(std::rand() % 200) * 0.25f * 0.5f + 0.1f;
        effect->GetOwnContext().startTime = float(Now());
        effect->GetOwnContext().endTime = float(Now() + lifetime);
        // An effect without a time window is not entered by its creation, so the test sets the
        // window and registers it by hand.
        CVisManager::GetInstance()->RegisterTimedEffect(effect);
    }
    EXPECT_EQ(TimedCount(), 100u);
    auto& map = CVisManager::GetInstance()->GetEntityNodes();
    for (int frame = 0; frame < 200; ++frame) {
        Frame();
        // By now 5.25 s have passed, so some effects have already run out by themselves while
        // others are still in the sweep when their parents go.
        if (frame == 20) {
            // Half the parents go early, with their effects.
            for (size_t i = 0; i < parents.size(); i += 2) {
                CGdEntity* entity = parents[i]->GetEntity();
                // The entry goes before the visual does, so the manager's map never holds a
                // pointer to a deleted node.
                map.erase({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
                delete parents[i];
            }
        }
        // Runs in the same frame as the deletions, when an entry still pointing at a dead effect
        // would be followed at once.
        CVisManager::GetInstance()->UpdateTimedEffects();
    }
    EXPECT_EQ(TimedCount(), 0u);
    // Starts at 1 because the visuals with even indices were deleted above.
    for (size_t i = 1; i < parents.size(); i += 2) EXPECT_TRUE(parents[i]->GetChildren().empty());
}

namespace {

constexpr uint32_t kVisFxCastSpell = 77;
constexpr uint32_t kVisFxSilentSpell = 78;  // names no cast effect

// Figures of the test database casting spells whose records name their cast effects.
class VisFxCastTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        FmtSpellRecord cast;
        cast.id = kVisFxCastSpell;
        cast.parameters = {{6, 2000, 3}};  // a cast time of two seconds
        // The numbers are the casting kinds the test asks for: 1 gives the hand effect, 2 the
        // resolve effect.
        cast.effects = {{1, "fx\\cast_hand.xml"}, {2, "fx\\cast_resolve.xml"}};
        // Copied from the record above, so the two spells differ only in their ID and in having
        // effects.
        FmtSpellRecord silent = cast;
        silent.id = kVisFxSilentSpell;
        silent.effects.clear();
        tables.push_back(ResChunk(9002, 2, {FmtBlob(cast), FmtBlob(silent)}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        CVisManager::CreateInstance();
        CVisEffectNode::SetKeepEffectsCached(true);
    }
    void TearDown() override {
        // Undoes the set-up in reverse: the manager goes while the base fixture's world still
        // exists.
        CVisManager::DestroyInstance();
        CVisEffectNode::SetKeepEffectsCached(false);
        FigureTest::TearDown();
    }
    // A figure casting the spell at the target, with its visual.
    VisFxTestNode& CastingFigure(uint32_t spell, const CGdEntity& target) {
        CGdFigure* figure = NewFigure(kWarriorUnit);
        auto chain = std::make_unique<NotingChain>(*figure, spell);
        CGdTarget aim;
        target.FillTarget(aim);
        chain->Run<CGdJobCast>(aim, spell);
        // The figure's job manager takes the chain over, so the local pointer is empty afterwards
        // and the cast job must already have been added.
        figure->GetJobManager().AppendJobChain(std::move(chain));
        return VisualOf(*figure);
    }
    static VisFxTestNode& VisualOf(CGdEntity& entity) {
        auto* node = new VisFxTestNode(nullptr, &entity, CGeoAABox(-1, -1, -1, 1, 1, 1));
        CVisManager::GetInstance()->GetEntityNodes()[{entity.GetCategory(), entity.GetSubCategory(), entity.GetID()}] =
            node;
        return *node;
    }

    CSkSkeleton body;
    CSkSkeletonInstance first{&body};
    CSkSkeletonInstance second{&body};
};

}  // namespace

TEST_F(VisFxCastTest, CastEffectsNameTheEffectOfTheSpellTheFigureCasts) {
    VisTestEffectFiles files;
    VisTestEffectSound sound;
    CGdFigure* foe = NewFigure(kWarriorUnit, 2, 0, 4, 2);
    VisFxTestNode& target = VisualOf(*foe);
    target.skeleton = &second;
    struct SCase {
        int kind;
        uint32_t spell;
        bool secondSkeleton;
        const char* expected;  // none: nothing is created
    };
    const SCase cases[] = {
        {1, kVisFxCastSpell, false, "fx\\cast_hand.xml"},
        {2, kVisFxCastSpell, true, "fx\\cast_resolve.xml"},
        {1, kVisFxSilentSpell, false, nullptr},
    };
    for (const SCase& c : cases) {
        VisFxTestNode& caster = CastingFigure(c.spell, *foe);
        caster.skeleton = &first;
        // Set in the resolve case only, where the effect is expected to start from this skeleton
        // instead of the first.
        if (c.secondSkeleton) caster.second = &second;
        // Counted anew for each case, because the foe is shared and effects of earlier cases may
        // still be listening to it.
        const size_t listening = foe->GetListeners().Size();
        const double now = CVisEffectNode::Now();
        CVisFXNode* cast = CVisFXNode::CreateSpellCast(c.kind, &caster, &target, 1.5f);
        if (!c.expected) {
            EXPECT_EQ(cast, nullptr) << c.kind;
            // A spell without effects creates nothing, so there is no context to check.
            continue;
        }
        ASSERT_NE(cast, nullptr) << c.kind;
        EXPECT_EQ(cast->GetFileName(), c.expected);
        EXPECT_EQ(cast->GetParent(), &caster);
        const SFxContext& context = cast->GetOwnContext();
        EXPECT_EQ(context.sourceSkeleton, c.secondSkeleton ? &second : &first);
        EXPECT_EQ(context.destinationSkeleton, &second);
        EXPECT_FLOAT_EQ(context.startTime, float(now));
        // The end follows the 1.5 s passed in, not the two seconds of the spell's own cast time.
        EXPECT_FLOAT_EQ(context.endTime, float(now + 1.5));
        EXPECT_EQ(context.currentTime, 0.0f);
        // The caster's 2 x 2 x 2 box would give a host size of about 0.231, so a value of 1 shows
        // that the box was not used.
        EXPECT_EQ(context.size, 1.0f);  // no host size
        // The target only is followed.
        EXPECT_EQ(foe->GetListeners().Size(), listening + 1);
        EXPECT_EQ(caster.GetEntity()->GetListeners().Size(), 0u);
        EXPECT_EQ(sound.plays.back().node, &caster);
    }
}
