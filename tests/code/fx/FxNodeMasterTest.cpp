/*
 * Runs the root node of an effect through its life: loading, timed updates, copying from a
 * template, parameters, load errors and its skeleton. Loading goes through a test reader whose
 * recipes map a path to a function that fills the new master, so the recipe stands in for the
 * file's content. The test clock supplies the time from which a master takes its start, which is
 * why the tests move it before they load, copy or update. Tests that need a view create it before
 * the clock and the reader, and tests that change static or singleton state put it back at the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "DrwResourcePool.h"
#include "DspView.h"
#include "FsFileSystem.h"
#include "FxContext.h"
#include "FxTestKit.h"
#include "FxTrack.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"
#include "TestTempDir.h"

namespace {
constexpr float kMasterHalfPi = 1.5707963f;

// The link passed here makes the new master a child of the parent, so no caller deletes it. The
// raw pointer must not be used once Update has returned false, because the master has then deleted
// itself.
CFxNodeMaster* LoadMasterUnder(CDrwNode& parent, const std::string& path, int32_t previewMode = 0) {
    return new CFxNodeMaster(path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3()), nullptr, previewMode);
}

// Without a link the master hangs under no node, so the returned pointer is its owner.
std::unique_ptr<CFxNodeMaster> LoadMasterAlone(const std::string& path, CFxNodeMasterHelper* translator = nullptr) {
    return std::make_unique<CFxNodeMaster>(path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           translator, 0);
}

// One key at time 0 gives the track a single value. On a master, ids 0, 1 and 2 are translation,
// rotation and scale.
void AddMasterVectorTrack(CFxNode& node, int32_t id, const CMatVector3& value) {
    auto track = std::make_unique<CFxTrackVector3>(id);
    track->SetValue(0.0f, value);
    node.AddTrack(std::move(track));
}

// Rows are compared with a tolerance because the quarter turn is a rounded float, so its cosine is
// not exactly 0.
void ExpectRowNear(const CMatMatrix43& m, int row, const CMatVector3& expected) {
    EXPECT_NEAR(m.m[row][0], expected.x, 1e-6f) << "row " << row;
    EXPECT_NEAR(m.m[row][1], expected.y, 1e-6f) << "row " << row;
    EXPECT_NEAR(m.m[row][2], expected.z, 1e-6f) << "row " << row;
}

// Automatic deletion back on after each test.
struct MasterDeletionSwitchGuard {
    // The switch is static and would leak into later tests. A destructor resets it even when a
    // failed ASSERT leaves the test early.
    ~MasterDeletionSwitchGuard() { CFxNodeMaster::SetAutomaticDeletion(true); }
};
}  // namespace

// The window is 2.5 long, so a load at time 10 ends at 12.5. The end itself still belongs to the
// window; only a later time expires it.
TEST(FxNodeMaster, WindowExpiresDeletesContinuesOrRestarts) {
    FxTestView testView;  // first: the display clears every singleton
    CDspView& view = testView;
    FxTestClock clock;
    FxTestEffectReader reader;
    MasterDeletionSwitchGuard guard;
    reader.recipes["fx/Burst.xml"] = [](CFxNodeMaster& m) { FxTestSetWindow(m, 2.5f); };
    reader.recipes["fx/Forever.xml"] = [](CFxNodeMaster&) {};
    CDrwNode root(nullptr);

    clock.AdvanceTo(10.0f);
    CFxNodeMaster* burst = LoadMasterUnder(root, "fx/Burst.xml");
    CFxNodeMaster* forever = LoadMasterUnder(root, "fx/Forever.xml");
    EXPECT_EQ(burst->GetOwnContext().startTime, 10.0f);
    EXPECT_EQ(burst->GetOwnContext().endTime, 12.5f);
    clock.AdvanceTo(12.5f);
    EXPECT_TRUE(burst->Update(view));
    clock.AdvanceTo(12.75f);
    EXPECT_FALSE(burst->Update(view));  // deleted itself
    // The check goes through the parent's child list, since the pointer to the expired master is
    // no longer valid. It also shows that deletion took the child out of the list.
    ASSERT_EQ(root.GetChildren().size(), 1u);
    EXPECT_EQ(root.GetChildren()[0], forever);
    clock.AdvanceTo(500.0f);
    EXPECT_TRUE(forever->Update(view));

    // With the switch off the effect goes on past its end.
    CFxNodeMaster::SetAutomaticDeletion(false);
    // Loaded at 500, this one ends at 502.5, so the update at 503 lies past its end and would have
    // deleted it with the switch on.
    CFxNodeMaster* kept = LoadMasterUnder(root, "fx/Burst.xml");
    clock.AdvanceTo(503.0f);
    EXPECT_TRUE(kept->Update(view));
    EXPECT_EQ(kept->GetOwnContext().currentTime, 503.0f);

    // Preview mode keeps its own time and restarts at 0 past the end, switch on or off.
    CFxNodeMaster::SetAutomaticDeletion(true);
    CFxNodeMaster* preview = LoadMasterUnder(root, "fx/Burst.xml", 1);
    // The time is set by hand because a preview does not follow the clock, which still stands at
    // 503. With a window of 2.5, the value 506 is past the end.
    preview->GetOwnContext().currentTime = 506.0f;
    EXPECT_TRUE(preview->Update(view));
    EXPECT_EQ(preview->GetOwnContext().currentTime, 0.0f);
    // The three are the endless effect, the kept one and the preview; the restart did not remove
    // the preview from its parent.
    EXPECT_EQ(root.GetChildren().size(), 3u);
}

// A copy takes its content from the template but its start time from the clock, and it builds its
// own tracks, links and child elements.
TEST(FxNodeMaster, InstancesCopyTheTemplateWithTheirOwnWindowLinksAndElements) {
    FxTestClock clock;
    FxTestEffectReader reader;
    // The translator sets this flag when it is destroyed, so the flag is declared first and
    // outlives it.
    bool translatorDeleted = false;
    auto* translator = new FxTestTranslator(&translatorDeleted);
    // The order of the calls fixes the child indices used below: 0 is the "Head" element, 1 the
    // floor element and 2 the nested effect.
    reader.recipes["fx/Arc.xml"] = [](CFxNodeMaster& m) {
        FxTestSetWindow(m, 2.5f);
        AddMasterVectorTrack(m, 2, {2, 2, 2});
        FxRecordingElement* a = FxTestAddElement(m, "Head", CFxNodeLink::FlagWorld, "Hand");
        a->SetName("spark");
        AddMasterVectorTrack(*a, 4, {1, 0, 0});
        FxTestAddElement(m, "", CFxNodeLink::FlagFloor);
        // A nested effect shares the enclosing context; its elements hang under it.
        auto* nested = new CFxNodeMaster(m.GetContext(), m.GetScene(),
                                         std::make_unique<CFxNodeLink>(&m, "", 0, "", "", "", ""), nullptr, 0);
        // This element goes under the nested effect and not under the outer one, which therefore
        // has three children and not four.
        FxTestAddElement(*nested);
        m.SetSetup("setup.map", 3, 7);
    };
    clock.AdvanceTo(10.0f);
    std::unique_ptr<CFxNodeMaster> effectTemplate = LoadMasterAlone("fx/Arc.xml", translator);
    // The translator may have only one owner at a time. The template gives it up here, and a copy
    // still starts out as an owner, as the check on the instance shows.
    effectTemplate->SetOwnsHelper(false);
    // Changed after loading, so the 3 found in the instance can only come from the template's
    // context and not from the recipe.
    effectTemplate->GetOwnContext().size = 3.0f;

    clock.AdvanceTo(100.0f);
    auto instance = std::make_unique<CFxNodeMaster>(*effectTemplate, nullptr, nullptr);
    const SFxContext& context = instance->GetOwnContext();
    EXPECT_EQ(context.startTime, 100.0f);
    // The length of the window is kept and its start moves: 10 to 12.5 in the template becomes 100
    // to 102.5 in the instance.
    EXPECT_EQ(context.endTime, 102.5f);
    EXPECT_EQ(context.currentTime, 100.0f);
    EXPECT_EQ(context.size, 3.0f);
    EXPECT_EQ(instance->GetContext(), &context);
    EXPECT_EQ(instance->GetFileName(), "fx/Arc.xml");
    EXPECT_EQ(instance->GetSetupFileName(), "setup.map");
    EXPECT_EQ(instance->GetSetupTargetId(), 7);
    EXPECT_EQ(instance->GetTranslator(), translator);
    EXPECT_TRUE(instance->GetOwnsTranslator());
    ASSERT_EQ(instance->GetAnimatedTracks().size(), 1u);
    // A different address shows that the track was cloned, so the two masters do not share it.
    EXPECT_NE(instance->GetAnimatedTracks()[0].get(), effectTemplate->GetAnimatedTracks()[0].get());

    ASSERT_EQ(instance->GetChildren().size(), 3u);
    auto* nested = dynamic_cast<CFxNodeMaster*>(instance->GetChildren()[2]);
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested, effectTemplate->GetChildren()[2]);
    // The nested copy must point at the new instance's context. With the template's context it
    // would run on the wrong window and size.
    EXPECT_EQ(nested->GetContext(), &context);
    ASSERT_EQ(nested->GetChildren().size(), 1u);
    EXPECT_EQ(dynamic_cast<FxRecordingElement*>(nested->GetChildren()[0])->GetContext(), &context);
    std::unique_ptr<CDrwNode> copied = effectTemplate->Clone(nullptr);
    auto* copiedMaster = dynamic_cast<CFxNodeMaster*>(copied.get());
    ASSERT_NE(copiedMaster, nullptr);
    // Without this, the reset below would delete the translator that the instance and its elements
    // still use.
    copiedMaster->SetOwnsHelper(false);
    EXPECT_EQ(copiedMaster->GetChildren().size(), 3u);
    copied.reset();
    // Only the two plain elements are visited; the nested effect at index 2 was checked above.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* clone = dynamic_cast<FxRecordingElement*>(instance->GetChildren()[i]);
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, effectTemplate->GetChildren()[i]);
        EXPECT_EQ(clone->GetContext(), &context);
        EXPECT_EQ(clone->helper, translator);
        // Elements borrow the translator from their master, so destroying an element leaves it
        // alive.
        EXPECT_FALSE(clone->ownsHelper);
        EXPECT_EQ(clone->GetParent(), instance.get());
    }
    auto* spark = dynamic_cast<FxRecordingElement*>(instance->GetChildren()[0]);
    EXPECT_EQ(spark->GetName(), "spark");
    EXPECT_EQ(spark->GetAnimatedTracks().size(), 1u);
    // Slots as written go through the translator, source side 0 and destination side 1.
    const auto* link = dynamic_cast<const CFxNodeLink*>(spark->GetLink());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetSlot(), "Head@source");
    EXPECT_EQ(link->GetDestinationSlot(), "Hand@destination");
    EXPECT_EQ(link->GetSlotAsWritten(), "Head");
    EXPECT_EQ(link->GetDestinationSlotAsWritten(), "Hand");
    EXPECT_EQ(link->GetFlags(), CFxNodeLink::FlagWorld);
    EXPECT_EQ(dynamic_cast<const CFxNodeLink*>(instance->GetChildren()[1]->GetLink())->GetFlags(),
              CFxNodeLink::FlagFloor);

    // An instance that does not own the translator leaves it alive; one that owns it deletes it.
    auto borrowing = std::make_unique<CFxNodeMaster>(*effectTemplate, nullptr, nullptr);
    borrowing->SetOwnsHelper(false);
    borrowing.reset();
    EXPECT_FALSE(translatorDeleted);
    instance.reset();
    EXPECT_TRUE(translatorDeleted);
    // The translator died with the instance, so the template has to drop its pointer before it is
    // copied again.
    effectTemplate->SetHelper(nullptr);

    // Without a translator the clone keeps the resolved names.
    auto plain = std::make_unique<CFxNodeMaster>(*effectTemplate, nullptr, nullptr);
    EXPECT_EQ(dynamic_cast<const CFxNodeLink*>(plain->GetChildren()[0]->GetLink())->GetSlot(), "Head");
}

// The tracks are added with scale first and translation last, yet the result is the translation,
// then the turn, then the scale.
TEST(FxNodeMaster, OneFrameTranslatesThenRotatesThenScales) {
    FxTestView testView;  // first: the display clears every singleton
    CDspView& view = testView;
    FxTestClock clock;
    CFxNodeMaster master(nullptr, nullptr, nullptr, nullptr, 0);
    AddMasterVectorTrack(master, 2, {2, 1, 3});
    AddMasterVectorTrack(master, 1, {0, kMasterHalfPi, 0});
    AddMasterVectorTrack(master, 0, {1, 0, 0});
    EXPECT_TRUE(master.Update(view));
    const CMatMatrix43& local = master.GetLocalTransform();
    EXPECT_NEAR(local.t.x, 1.0f, 1e-6f);  // translated along the unturned, unscaled x axis
    EXPECT_NEAR(local.t.z, 0.0f, 1e-6f);
    // The quarter turn about Y sends the x axis to (0, 0, 1), and scale x = 2 makes it (0, 0, 2).
    // The z axis goes to (-1, 0, 0) and becomes (-3, 0, 0) with scale z = 3.
    ExpectRowNear(local, 0, {0, 0, 2});
    ExpectRowNear(local, 1, {0, 1, 0});
    ExpectRowNear(local, 2, {-3, 0, 0});
    // The master has no parent, so its world transform equals the local one.
    EXPECT_EQ(master.GetWorldTransform(), local);

    // Rotation turns about Y, then Z, then X.
    struct Case {
        CMatVector3 angles;
        CMatVector3 row0;
    };
    // Each case turns about two axes and would fail in the reverse order. In the first, Y sends x
    // to (0, 0, 1) and X sends that to (0, -1, 0); with X first, x would stay put and end at (0,
    // 0, 1).
    const Case cases[] = {
        {{kMasterHalfPi, kMasterHalfPi, 0}, {0, -1, 0}},  // Y then X
        {{0, kMasterHalfPi, kMasterHalfPi}, {0, 0, 1}},   // Y then Z
        {{kMasterHalfPi, 0, kMasterHalfPi}, {0, 0, 1}},   // Z then X
    };
    for (const Case& c : cases) {
        // A fresh master for each case keeps the rotation tracks of earlier cases out of the
        // result.
        CFxNodeMaster turned(nullptr, nullptr, nullptr, nullptr, 0);
        AddMasterVectorTrack(turned, 1, c.angles);
        turned.Update(view);
        ExpectRowNear(turned.GetLocalTransform(), 0, c.row0);
    }
}

TEST(FxNodeMaster, ParametersSoundFileDescriptionAndBounds) {
    FxTestClock clock;
    FxTestEffectReader reader;
    std::unique_ptr<CFxNodeMaster> master = LoadMasterAlone("fx/Quiet.xml");

    // No skeleton: the animation parameter changes nothing.
    master->ApplyScalar(3, 0.5f);
    EXPECT_EQ(master->GetSkeletonInstance(), nullptr);
    EXPECT_EQ(master->GetAnimationTree(), nullptr);
    EXPECT_EQ(master->GetOwnContext().ownSkeleton, nullptr);

    // The extension must be exactly ".xml"; a file that cannot be read keeps the path.
    master->SetSoundFile("fx/sound/Boom.XML");
    // The comparison is case-sensitive, so ".XML" is refused and the path stays empty.
    EXPECT_EQ(master->GetOwnContext().soundFile, "");
    master->SetSound("fx/sound/Boom.wav", 4, 40, 2, 0.5f);
    EXPECT_EQ(master->GetOwnContext().soundFile, "");
    // A refused path does not stop the other arguments: the loop, and the 4 and 40 read back
    // further down, are stored all the same.
    EXPECT_EQ(master->GetOwnContext().soundLoop, 2);
    master->SetSoundFile("fx/sound/missing.xml");
    EXPECT_EQ(master->GetOwnContext().soundFile, "fx/sound/missing.xml");

    // Statics by id: the loop keeps the whole number below its value.
    SFxDescription description;
    master->Describe(description);
    EXPECT_EQ(description.typeName, "Effect");
    EXPECT_EQ(description.fileName, "fx/Quiet.xml");
    ASSERT_EQ(description.trackParameters.size(), 4u);
    EXPECT_EQ(description.trackParameters[3].name, "Anim");
    ASSERT_EQ(description.staticParameters.size(), 5u);
    for (const SFxStaticParameter& p : description.staticParameters) EXPECT_NE(p.name, "FXVersion");
    // A described parameter carries its own id, so it can be given a new value and handed straight
    // back to SetParameter. The 2.75 written here is read back as 2.
    SFxStaticParameter loop = description.staticParameters[4];
    loop.value = {2.75f, 0, 0};
    master->SetParameter(loop);
    description.staticParameters[3].value = {0.25f, 0, 0};  // SoundVolume
    master->SetParameter(description.staticParameters[3]);
    // This refreshes the values in the same description, so the checks below read what the master
    // holds and not what the test wrote.
    master->GetParameters(description);
    EXPECT_EQ(description.staticParameters[0].stringValue, "fx/sound/missing.xml");
    EXPECT_EQ(description.staticParameters[1].value.x, 4.0f);
    EXPECT_EQ(description.staticParameters[2].value.x, 40.0f);
    EXPECT_EQ(description.staticParameters[3].value.x, 0.25f);
    EXPECT_EQ(description.staticParameters[4].value.x, 2.0f);

    // Volumes follow the bounds box in the world; collapsing zeroes it.
    CMatMatrix43 moved;
    moved.t = {10, 0, 0};
    master->SetTransform(moved);
    // The default box reaches 0.5 to each side of the origin, so a move by 10 along x gives 9.5 to
    // 10.5. SetTransform alone brings the volumes up to date, with no Update in between.
    EXPECT_EQ(master->GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(9.5f, -0.5f, -0.5f, 10.5f, 0.5f, 0.5f));
    master->CollapseBounds();
    EXPECT_EQ(master->GetBounds(), CGeoAABox(0, 0, 0, 0, 0, 0));
}

TEST(FxNodeMaster, AFileErrorIsLoggedAndKeepsWhatWasReadAndReloadingAdds) {
    FxTestClock clock;
    FxTestEffectReader reader;
    // The element is added before the throw, so it shows whether a failed load keeps what was
    // already built.
    reader.recipes["fx/Broken.xml"] = [](CFxNodeMaster& m) {
        FxTestAddElement(m);
        throw CFsException(7, "fx/Nested.xml", "Could not open file");
    };
    reader.recipes["fx/Twice.xml"] = [](CFxNodeMaster& m) {
        FxTestSetWindow(m, 1.0f);
        FxTestAddElement(m);
    };
    CDbgLogger& log = CDbgLogger::GetInstance();
    // The logger is a singleton, so lines from earlier tests have to go before the count below
    // means anything.
    log.ClearConsole();
    std::unique_ptr<CFxNodeMaster> broken = LoadMasterAlone("fx/Broken.xml");
    EXPECT_EQ(broken->GetChildren().size(), 1u);
    ASSERT_EQ(log.GetConsoleLineCount(), 1u);
    // The message comes from the exception, but the path is that of the effect being loaded and
    // not the nested path the exception carries.
    EXPECT_EQ(log.GetConsoleLine(0), "[ERROR][FX]: Could not open file. fx/Broken.xml");

    std::unique_ptr<CFxNodeMaster> twice = LoadMasterAlone("fx/Twice.xml");
    twice->SetSoundFile("fx/sound/missing.xml");
    SFxContext& context = twice->GetOwnContext();
    // Values other than the default of 1 make the reset by the reload visible. The sound file set
    // above is not reset.
    context.size = context.power = 5.0f;
    context.soundVolume = 0.5f;
    clock.AdvanceTo(20.0f);
    twice->ReloadFromFile("fx/Twice.xml");
    // The recipe runs a second time on the same master and the old children stay, so one element
    // becomes two.
    EXPECT_EQ(twice->GetChildren().size(), 2u);
    EXPECT_EQ(context.startTime, 20.0f);
    EXPECT_EQ(context.size, 1.0f);
    EXPECT_EQ(context.power, 1.0f);
    EXPECT_EQ(context.soundVolume, 1.0f);
    EXPECT_EQ(context.soundFile, "fx/sound/missing.xml");
    EXPECT_EQ(reader.reads["fx/Twice.xml"], 2);
}

// The skeleton resource is shared through the pool and counted there, while each master has its
// own skeleton instance and animation tree.
TEST(FxNodeMaster, SkeletonIsAcquiredAnimatedAndBuiltAnewForInstances) {
    FxTestView testView;  // first: the display clears every singleton
    FxTestClock clock;
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("fx/rig.drs", FmtWriteTaggedDrs({{"leks", FxTestSkeletonBlob({{"Root", {0, 0, 0}}, {"Tip", {0, 3, 0}}})}}));
    FxTestEffectReader reader;
    reader.recipes["fx/Rig.xml"] = [](CFxNodeMaster& m) {
        // The skeleton is set before the element is added, because the link looks up its node name
        // "Tip" in the context's skeleton when it is made.
        m.SetSkeleton("fx/rig.drs", "fx/missing.ska");  // an animation that cannot be read holds nothing
        FxTestAddElement(m, "Tip", CFxNodeLink::FlagWorld, "", "Tip");
    };
    CDrwResourcePool& pool = CDrwResourcePool::GetInstance();
    {
        std::unique_ptr<CFxNodeMaster> effectTemplate = LoadMasterAlone("fx/Rig.xml");
        CSkSkeletonInstance* own = effectTemplate->GetSkeletonInstance();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetJointCount(), 2u);
        EXPECT_EQ(effectTemplate->GetOwnContext().ownSkeleton, own);
        EXPECT_EQ(pool.GetReferenceCount("fx/rig.drs"), 1u);
        effectTemplate->ApplyScalar(3, 0.5f);
        EXPECT_EQ(effectTemplate->GetAnimationTree()->parameter, 0.5f);

        auto instance = std::make_unique<CFxNodeMaster>(*effectTemplate, nullptr, nullptr);
        ASSERT_NE(instance->GetSkeletonInstance(), nullptr);
        EXPECT_NE(instance->GetSkeletonInstance(), own);
        EXPECT_EQ(instance->GetSkeletonInstance()->GetSkeleton(), own->GetSkeleton());
        EXPECT_EQ(instance->GetOwnContext().ownSkeleton, instance->GetSkeletonInstance());
        // The template's parameter is 0.5 by now, so a 0 here shows that the tree was built anew
        // and not copied.
        EXPECT_EQ(instance->GetAnimationTree()->parameter, 0.0f);
        EXPECT_EQ(pool.GetReferenceCount("fx/rig.drs"), 2u);
        const auto* link = dynamic_cast<const CFxNodeLink*>(instance->GetChildren()[0]->GetLink());
        EXPECT_EQ(link->GetOwnJoint(), 1);
        // The node name was found as joint 1, which clears the world flag the recipe passed.
        EXPECT_EQ(link->GetFlags(), 0);
        instance.reset();
        EXPECT_EQ(pool.GetReferenceCount("fx/rig.drs"), 1u);

        // Releasing clears the instance, the context's pointer to it and the path together, and
        // gives back the reference in the pool.
        effectTemplate->ReleaseSkeleton();
        EXPECT_EQ(effectTemplate->GetSkeletonInstance(), nullptr);
        EXPECT_EQ(effectTemplate->GetOwnContext().ownSkeleton, nullptr);
        EXPECT_EQ(effectTemplate->GetSkeletonPath(), "");
        EXPECT_EQ(pool.GetReferenceCount("fx/rig.drs"), 0u);
    }
    // By this point the inner block has destroyed its masters, so nothing holds a pool resource.
    // The singletons then go too, so that no state from the temporary directory reaches later
    // tests.
    CDrwResourcePool::DestroyTheInstance();
    CFsFileSystem::DestroyTheInstance();
    CFsFileSystem::ResetProcessState();
}
