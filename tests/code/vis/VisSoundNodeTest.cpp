/*
 * Drives sound spheres, scene nodes that start and stop a sound by the listener's distance and the
 * fog, over a sound system whose library calls are recorded. A test hands a listener position to
 * Update, then reads the outcome from the call log, the channel behind the sphere's id and the
 * scene's spatial tree. The last two tests reach the spheres through the effect plug-in. A
 * one-shot whose Update returns false has deleted itself, so its pointer must not be used
 * afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "DrwNode.h"
#include "FxNodeMaster.h"
#include "SceDAQ.h"
#include "SonoChannel.h"
#include "SonoChannelEffect.h"
#include "SonoSfxManager.h"
#include "SonoVolumeMixer.h"
#include "TestDrwScene.h"
#include "VisNode.h"
#include "VisSoundEffectPlugin.h"
#include "VisSoundNode.h"
#include "VisSoundTestKit.h"

namespace {

// The fog source's answer for every point.
class VisSoundNodeFog : public IVisFogVisibility {
public:
    std::uint8_t GetVisibility(const CMatVector3&) const override { return visibility; }
    std::uint8_t visibility = 255;
};

// A root over the recording library with its state at hand, a scene of a spatial tree and a host node at the
// origin for the spheres.
class VisSoundNodeTest : public VisSoundKitTest {
protected:
    // Builds the root itself instead of calling MakeRoot, because the backend must share `state`
    // for a test to end a sample by hand.
    VisSoundNodeTest() {
        WriteTone("loop.wav");
        WriteTone("shot.wav");
        root = std::make_unique<CSonoSoundSystem>(CSonoSettings(), CSonoMusicConfig(),
                                                  std::make_unique<TestAudRecordingBackend>(calls, true, true, state));
        CVisNode::SetFogVisibility(&fog);
    }
    ~VisSoundNodeTest() override {
        // Has to happen here, before the base destructor drops the root: the spheres hold it as a
        // raw pointer and stop their sounds through it.
        host.reset();  // takes the spheres still under it
        CVisNode::SetFogVisibility(nullptr);
    }

    // The returned pointer does not own: the sphere hangs under the host and goes with it, unless
    // a test or the sphere itself deletes it first. `loops` 0 makes a loop, 1 a one-shot.
    CVisSoundSphere* NewSphere(const char* file, std::int32_t loops, float radius = 10.0f) {
        return new CVisSoundSphere(&scene, root.get(), host.get(), file, SonoFourCC("fxfx"), radius, 2.0f, loops);
    }
    // The sound spheres the spatial tree holds.
    std::vector<CDrwNode*> Spheres() {
        std::vector<CDrwNode*> nodes;
        scene.tree.CollectSubtree(CSceDAQNodeData(), 1u << CVisSoundSphere::kTreeList, nodes);
        return nodes;
    }
    CSonoSfxManager& Sfx() { return root->GetSfxManager(); }
    // TakeCalls empties the whole log, so a count covers the time since the last look, and other
    // calls recorded in between are lost.
    std::size_t Starts() { return TakeCalls("StartSample").size(); }

    std::shared_ptr<TestAudRecordingBackend::SState> state = std::make_shared<TestAudRecordingBackend::SState>();
    VisSoundNodeFog fog;
    CTestDrwScene scene;
    std::unique_ptr<CDrwNode> host = std::make_unique<CDrwNode>(&scene);
};

}  // namespace

TEST_F(VisSoundNodeTest, AOneShotGoesWithoutASoundOutOfRangeAndOnceItsSoundEnded) {
    CVisSoundSphere* far = NewSphere("shot.wav", 1);
    EXPECT_EQ(Spheres(), std::vector<CDrwNode*>{far});
    EXPECT_EQ(far->GetParent(), host.get());
    calls->clear();
    EXPECT_FALSE(far->Update({20.0f, 0.0f, 0.0f}));  // the planar distance counts: 20 > 10
    EXPECT_EQ(Starts(), 0u);
    EXPECT_TRUE(host->GetChildren().empty());
    EXPECT_TRUE(Spheres().empty());

    // In range (height ignored) it plays once; when its sound ended the manager drops the id and the sphere goes.
    CVisSoundSphere* near = NewSphere("shot.wav", 1);
    // The planar distance is sqrt(9 + 81), about 9.49, just inside the radius of 10 although the
    // listener is 50 higher.
    EXPECT_TRUE(near->Update({3.0f, 50.0f, 9.0f}));
    EXPECT_TRUE(near->IsPlaying());
    EXPECT_EQ(Starts(), 1u);
    CSonoChannel* channel = Sfx().GetChannel(near->GetId());
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(near->Update({3.0f, 0.0f, 9.0f}));
    // Ends the sample through the shared state. The sphere goes by the manager's id, so
    // root->Update must release that id before the sphere is updated again.
    state->sampleStatus[static_cast<CSonoChannelSample*>(channel)->GetHandle()] = kAudStatusDone;
    root->Update();
    EXPECT_FALSE(near->Update({3.0f, 0.0f, 9.0f}));
    EXPECT_TRUE(Spheres().empty());
    EXPECT_EQ(Starts(), 0u);
}

TEST_F(VisSoundNodeTest, ALoopStopsAtOnceLeavingTheRangeAndStartsAfreshOnReturn) {
    CVisSoundSphere* loop = NewSphere("loop.wav", 0);
    ASSERT_TRUE(loop->IsLooping());
    ASSERT_TRUE(loop->Update({5.0f, 0.0f, 0.0f}));
    const std::int32_t first = loop->GetId();
    CSonoChannel* channel = Sfx().GetChannel(first);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(Starts(), 1u);

    // At 15 from a radius of 10 the loop falls silent yet Update returns true: a loop waits for
    // the listener to return where a one-shot would delete itself.
    EXPECT_TRUE(loop->Update({15.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(loop->IsPlaying());
    EXPECT_EQ(channel->GetEffectState().GetMode(), CSonoChannelEffectState::kModeFadeOut);
    EXPECT_EQ(channel->GetEffectState().GetDuration(), 1u);
    EXPECT_TRUE(loop->Update({15.0f, 0.0f, 0.0f}));  // stays, silent
    EXPECT_EQ(Spheres(), std::vector<CDrwNode*>{loop});

    EXPECT_TRUE(loop->Update({0.0f, 0.0f, 9.0f}));
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_NE(loop->GetId(), first);
    EXPECT_EQ(Starts(), 1u) << "a new start, from the beginning";

    // Gone with its host: the sound fades out over 1 ms and the tree forgets the sphere.
    CSonoChannel* last = Sfx().GetChannel(loop->GetId());
    // Looked up before the host goes, because the loop's pointer is dead afterwards while the
    // channel still fades in the manager.
    ASSERT_NE(last, nullptr);
    host.reset();
    EXPECT_EQ(last->GetEffectState().GetMode(), CSonoChannelEffectState::kModeFadeOut);
    EXPECT_EQ(last->GetEffectState().GetDuration(), 1u);
    EXPECT_TRUE(Spheres().empty());
}

TEST_F(VisSoundNodeTest, TwoLoopsOfOneFilePlayBothButASecondOneShotOfAPlayingFileDoesNot) {
    const struct {
        const char* file;
        std::int32_t loops;
        std::size_t starts;
    } cases[] = {{"loop.wav", 0, 2}, {"shot.wav", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loops);
        CVisSoundSphere* a = NewSphere(c.file, c.loops);
        CVisSoundSphere* b = NewSphere(c.file, c.loops);
        calls->clear();
        // The default position is the origin, where the host stands, so both spheres are in range
        // and the rule for a file already playing decides the count.
        a->Update({});
        b->Update({});
        EXPECT_EQ(Starts(), c.starts);
        delete a;
        if (c.loops == 0 || b->Update({})) delete b;  // a refused one-shot goes by itself
    }
}

TEST_F(VisSoundNodeTest, TheFogOfWarHidesASphereBelowVisibility128) {
    const struct {
        std::uint8_t visibility;
        bool audible;
    } cases[] = {{0, false}, {127, false}, {128, true}, {255, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.visibility));
        // A file of its own: the one before may still be fading.
        const std::string shotFile = "fog" + std::to_string(c.visibility) + ".wav";
        WriteTone(shotFile);
        fog.visibility = c.visibility;
        CVisSoundSphere* shot = NewSphere(shotFile.c_str(), 1);
        calls->clear();
        // The listener is about 1.41 away, well inside the radius, so the fog value decides: at
        // 127 the one-shot is refused and deletes itself, at 128 it starts.
        EXPECT_EQ(shot->Update({1.0f, 0.0f, 1.0f}), c.audible);
        EXPECT_EQ(Starts(), c.audible ? 1u : 0u);
        if (c.audible) delete shot;

        CVisSoundSphere* loop = NewSphere("loop.wav", 0);
        // Full visibility first, so that the loop is already playing when the fog value of the
        // case falls over it.
        fog.visibility = 255;
        ASSERT_TRUE(loop->Update({1.0f, 0.0f, 1.0f}));
        fog.visibility = c.visibility;
        EXPECT_TRUE(loop->Update({1.0f, 0.0f, 1.0f}));
        EXPECT_EQ(loop->IsPlaying(), c.audible);
        delete loop;
    }
}

TEST_F(VisSoundNodeTest, AMovedLoopTakesItsChannelAlongAtTheNextUpdate) {
    CVisSoundSphere* loop = NewSphere("loop.wav", 0, 20.0f);
    ASSERT_TRUE(loop->Update({}));
    root->Update();
    loop->SetTransform(CMatVector3(5.0f, 1.0f, 7.0f));
    // Centre 5 minus radius 20 gives -15, and below centre 7 plus 20 gives 27.
    EXPECT_FLOAT_EQ(loop->GetBox().min.x, -15.0f);
    EXPECT_FLOAT_EQ(loop->GetBox().max.z, 27.0f);
    std::vector<CDrwNode*> there;
    // The moved box reaches x 25 and z 27, where it meets this small one. Before the move it ended
    // at 20, so a hit shows that the tree knows the new place.
    scene.tree.QueryBox(CGeoAABox(24.0f, 0.0f, 26.0f, 25.0f, 1.0f, 27.0f), 4, 0, there);
    EXPECT_EQ(there, std::vector<CDrwNode*>{loop});
    // The channel keeps its place until the sphere's next update hands it the new one.
    const auto lastPosition = [&] {
        // The empty prefix matches every call and so clears the log; what is read next comes from
        // this one root update.
        TakeCalls("");
        root->Update();
        const std::vector<std::string> placed = TakeCalls("SetSample3DPosition");
        // Cuts the call's name and the channel's handle by finding the second space:
        // "SetSample3DPosition 7 5 1 7" leaves " 5 1 7", with its leading space.
        return placed.empty() ? std::string() : placed.back().substr(placed.back().find(' ', placed.back().find(' ') + 1));
    };
    EXPECT_EQ(lastPosition(), " 0 0 0");
    ASSERT_TRUE(loop->Update({}));
    EXPECT_EQ(lastPosition(), " 5 1 7");

    // With its host: the default link carries it.
    CMatMatrix43 moved;
    moved.t = {100.0f, 0.0f, 0.0f};
    host->SetTransform(moved);
    EXPECT_FLOAT_EQ(loop->GetWorldTransform().t.x, 105.0f);
    // The sphere is now at x 105, z 7, far from the origin. A listener at x 90 is sqrt(225 + 49),
    // about 16.6, away and inside the radius of 20.
    EXPECT_FALSE(loop->IsInRange({}));
    EXPECT_TRUE(loop->IsInRange({90.0f, 0.0f, 0.0f}));
}

TEST_F(VisSoundNodeTest, AnEffectWithASoundMakesOneSphereFromItsValues) {
    CVisSoundEffectPlugin plugin(root.get(), &scene);
    CFxNodeMaster effect(nullptr, &scene, nullptr, nullptr, 0);
    plugin.PlayEffectSound(SonoFourCC("fxfx"), effect, *host);
    EXPECT_TRUE(Spheres().empty()) << "no sound file, no sphere";

    SFxContext& context = effect.GetOwnContext();
    // Here the name just has to be non-empty; the file that plays comes from the variants, as
    // GetFile shows below.
    context.soundFile = "effect_sound.xml";
    context.soundVariants.AddVariant("loop.wav", 100);
    context.soundDistanceMin = 3.0f;
    context.soundDistanceMax = 30.0f;
    context.soundVolume = 0.5f;
    context.soundLoop = 0;
    plugin.PlayEffectSound(SonoFourCC("fxfx"), effect, *host);
    const std::vector<CDrwNode*> made = Spheres();
    ASSERT_EQ(made.size(), 1u);
    const auto* sphere = dynamic_cast<const CVisSoundSphere*>(made[0]);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetParent(), host.get());
    EXPECT_EQ(sphere->GetFile(), "loop.wav");
    EXPECT_EQ(sphere->GetVolumeId(), SonoFourCC("fxfx"));
    EXPECT_EQ(sphere->GetRadius(), 30.0f);
    EXPECT_EQ(sphere->GetMaxDistance(), 30.0f);
    EXPECT_EQ(sphere->GetMinDistance(), 3.0f);
    EXPECT_EQ(sphere->GetVolume(), 0.5f);
    EXPECT_EQ(sphere->GetLoops(), 0);
}

TEST_F(VisSoundNodeTest, TheEffectPluginUpdatesEverySphereOnceTheListenerIsKnown) {
    CVisSoundEffectPlugin plugin(root.get(), &scene);
    // The listener will stand 5 away: inside this radius of 10, outside the radii of 1 and 2
    // below.
    CVisSoundSphere* loop = NewSphere("loop.wav", 0);
    NewSphere("shot.wav", 1, 1.0f);  // out of range: both one-shots go in the same update
    NewSphere("shot.wav", 1, 2.0f);
    calls->clear();
    plugin.Update();
    EXPECT_EQ(Spheres().size(), 3u) << "no listener yet";
    plugin.SetListener({5.0f, 0.0f, 0.0f});
    plugin.SetEnabled(false);
    plugin.Update();
    EXPECT_EQ(Spheres().size(), 3u) << "disabled";
    // Any write of the option enables the plug-in again, whatever its value.
    CConfig::GetInstance().SetBool("VisSound", "OptionEffectPlugin", false);
    EXPECT_TRUE(plugin.IsEnabled());
    plugin.Update();
    // Two one-shots deleted themselves during one pass, so the plug-in's walk over the spheres has
    // to bear nodes vanishing under it.
    EXPECT_EQ(Spheres(), std::vector<CDrwNode*>{loop});
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(Starts(), 1u);
}
