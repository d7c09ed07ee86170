/*
 * Checks how effect masters are built from XML description files and written back to them. Tests
 * write files to a temporary working folder, load them through the path constructor and inspect
 * the resulting nodes, links and tracks; others build a master by hand, save it and compare the
 * text. Child nodes attach to a master through the link they are given, and they share its
 * context, which holds the times and the source and destination objects. The fixture creates the
 * display first and destroys the singletons before the temporary folder goes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "DrwResourcePool.h"
#include "FmtEffectFile.h"
#include "FsFileSystem.h"
#include "FxCache.h"
#include "FxContext.h"
#include "FxNodeBillboard.h"
#include "FxNodeDecal.h"
#include "FxNodeLight.h"
#include "FxNodeMesh.h"
#include "FxNodeParticles.h"
#include "FxTestKit.h"
#include "FxTrack.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"
#include "TestTempDir.h"

// Effect description files as the effect master reads and writes them.
namespace {
// Effect files below a temporary working folder; the display first, as it clears every singleton.
class FxEffectFileTest : public testing::Test {
protected:
    // This body runs before the members are destroyed, so the cached templates, the pooled
    // resources and the file system are gone while the view, the clock and the folder still exist.
    ~FxEffectFileTest() override {
        CFxCache::DestroyTheInstance();
        CDrwResourcePool::DestroyTheInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    void Write(const std::string& path, const std::vector<FmtXmlElement>& topLevel) {
        dir.WriteFile(path, FmtWriteXmlFile(topLevel));
    }
    // Writes a skeleton with two joints, Root at index 0 and Tip at index 1. The link test relies
    // on that index.
    void WriteRig(const std::string& path) {
        dir.WriteFile(path, FmtWriteTaggedDrs({{"leks", FxTestSkeletonBlob({{"Root", {0, 0, 0}}, {"Tip", {0, 3, 0}}})}}));
    }
    // Gives a full path below the temporary folder, for the tests that save to or load from a
    // named folder rather than relative to the working folder.
    std::string Absolute(const std::string& relative) const { return (dir / relative).string(); }

    // Runs the constructor that reads the file, with null for everything a test does not supply. A
    // translator passed here belongs to the master afterwards, so callers hand over a new one and
    // do not delete it.
    static std::unique_ptr<CFxNodeMaster> Load(const std::string& path, CSkSkeletonInstance* sourceSkeleton = nullptr,
                                               CFxNodeMasterHelper* translator = nullptr) {
        return std::make_unique<CFxNodeMaster>(path, nullptr, nullptr, nullptr, nullptr, sourceSkeleton, nullptr,
                                               nullptr, translator, 0);
    }

    FxTestView view;
    FxTestClock clock;
    // Must precede home, which makes this folder the working folder; relative paths such as
    // "fx/Blast.xml" depend on that.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
};

// Returns null both for an index past the end and for a child of another type, so one null check
// covers a missing and a wrong node. The children list belongs to the drawing node side of the
// master, hence the cast across before the lookup.
template <typename TElement>
TElement* EffectFileChild(const CFxNode& master, size_t index) {
    const auto& children = dynamic_cast<const CDrwNode&>(master).GetChildren();
    return index < children.size() ? dynamic_cast<TElement*>(children[index]) : nullptr;
}

// A missing child or a link of another type throws here and fails the test, so callers need no
// checks of their own.
const CFxNodeLink& EffectFileLink(const CFxNodeMaster& master, size_t index) {
    return dynamic_cast<const CFxNodeLink&>(*master.GetChildren().at(index)->GetLink());
}

// The cast is unchecked: pass only tracks that hold floats, not vector tracks such as "Translate".
std::map<float, float> EffectFileEntries(const CFxTrack* track) {
    return static_cast<const CFxTrackFloat*>(track)->GetEntries();
}

// A master of its own context, as the loading constructor makes one, without a file.
std::unique_ptr<CFxNodeMaster> EffectFileBareMaster() {
    auto master = std::make_unique<CFxNodeMaster>(nullptr, nullptr, nullptr, nullptr, 0);
    // Nodes made by hand take their context from GetContext, so it has to point at the master's
    // own context before the first child is built.
    master->SetContext(&master->GetOwnContext());
    return master;
}

std::unique_ptr<CFxNodeLink> EffectFileLinkTo(CFxNodeMaster& master) {
    return std::make_unique<CFxNodeLink>(&master, "", 0, "", "", "", "");
}
}  // namespace

TEST_F(FxEffectFileTest, ReadsTheRootTracksAndStaticsAndSkipsWhatItDoesNotKnow) {
    // Of the first effect's entries only Billboard, Emitter and Decal become children. The lights
    // LinkSecond and NoLink, the unknown Smoke element and the Group are skipped, the last two
    // together with the lights inside them. The second top-level Effect is not read either.
    // Skipping does not stop the reading, as the Decal at the end still arrives.
    Write(
        "fx/Blast.xml",
        {{"Effect",
          {{"length", "2"}, {"setupfilename", "setup.xml"}, {"setupsourceid", "3"}, {"name", "Blast"}},
          {FmtFxVectorTrack("Translate", {{0, {1, 2, 3}}}),
           {"Static", {{"type", "SoundVolume"}, {"value", "0.5"}}, {}},
           {"Static", {{"type", "Volume"}, {"value", "7"}}, {}},
           FmtFxTrack("Alpha", {{0, 0.5f}}),  // the master has no "Alpha"
           FmtFxElement("Billboard", {{"resource", "spark.dds"}, {"name", "Glow"}}, {},
                        {FmtFxTrack("Alpha", {{0, 1}, {1, 0}}, "TimeScaled", "Clamp", "1"),
                         {"Test", {{"source", "1"}}, {}}}),
           FmtFxElement("Emitter", {{"name", "Sparks"}}, {},
                        {FmtFxTrack("Start Alpha", {{0, 0.5f}}),
                         FmtFxTrack("Start Alpha ", {{0, 0.25f}, {2, 0.5f}, {2, 0.75f}})}),
           FmtFxElement("Light", {{"name", "LinkSecond"}}, {}, {FmtFxTrack("Light Range", {{0, 1}})}, false),
           {"Element", {{"type", "Light"}, {"name", "NoLink"}}, {}},
           FmtFxElement("Smoke", {}, {}, {FmtFxElement("Light", {{"name", "InsideUnknown"}})}),
           {"Group", {}, {FmtFxElement("Light", {{"name", "InsideOther"}})}},
           FmtFxElement("Decal", {{"name", "Mark"}})}},
         {"Effect", {{"name", "Second"}}, {FmtFxElement("Light", {})}}});
    std::unique_ptr<CFxNodeMaster> master = Load("fx/Blast.xml");

    EXPECT_EQ(master->GetName(), "Blast");
    EXPECT_EQ(master->GetSetupFileName(), "setup.xml");
    EXPECT_EQ(master->GetSetupSourceId(), 3);
    // The file has no target id, and -1 stands for a missing id. Saving relies on the same value
    // to leave the attribute out.
    EXPECT_EQ(master->GetSetupTargetId(), -1);
    SFxContext& context = master->GetOwnContext();
    EXPECT_EQ(context.startTime, 1.5f);
    // The end is the start plus the length from the file: 1.5 + 2 = 3.5.
    EXPECT_EQ(context.endTime, 3.5f);
    // Only "SoundVolume" sets the volume; the static named "Volume" with value 7 is ignored.
    EXPECT_EQ(context.soundVolume, 0.5f);
    ASSERT_EQ(master->GetAnimatedTracks().size(), 1u);
    // Parameter 0 is "Translate". It is the master's only track, since "Alpha" names no parameter
    // of a master.
    EXPECT_EQ(master->GetAnimatedTracks()[0]->GetParameterId(), 0);
    EXPECT_TRUE(master->GetConstantTracks().empty());

    ASSERT_EQ(master->GetChildren().size(), 3u);
    auto* billboard = EffectFileChild<CFxNodeBillboard>(*master, 0);
    auto* emitter = EffectFileChild<CFxNodeEmitter>(*master, 1);
    auto* decal = EffectFileChild<CFxNodeDecal>(*master, 2);
    ASSERT_TRUE(billboard && emitter && decal);
    EXPECT_EQ(billboard->GetName(), "Glow");
    EXPECT_EQ(emitter->GetName(), "Sparks");
    EXPECT_EQ(decal->GetName(), "Mark");
    // The master was loaded with no source node. The billboard, the one element with a "Test"
    // child whose source is 1, has taken that place, but without a skeleton.
    EXPECT_EQ(context.sourceNode, static_cast<CDrwNode*>(billboard));
    EXPECT_EQ(context.sourceSkeleton, nullptr);

    // The alpha fades over the effect's life and stays at its end value.
    const std::pair<float, float> fade[] = {{1.5f, 1.0f}, {2.5f, 0.5f}, {3.5f, 0.0f}, {9.0f, 0.0f}};
    for (const auto& [time, alpha] : fade) {
        context.currentTime = time;
        billboard->Update(view);
        EXPECT_FLOAT_EQ(billboard->GetMaterial().alpha, alpha) << time;
    }

    // Only "Start Alpha " with its blank names a parameter; the repeated index keeps the later value; without
    // "dim", "mode" and "length" the track runs on absolute time in a loop of 1.
    const std::vector<CFxTrack*> startAlpha = emitter->GetTracks(12, false);
    ASSERT_EQ(startAlpha.size(), 1u);
    // Counting both lists shows that the track without the trailing blank was dropped rather than
    // stored under another parameter.
    EXPECT_EQ(emitter->GetAnimatedTracks().size() + emitter->GetConstantTracks().size(), 1u);
    EXPECT_EQ(EffectFileEntries(startAlpha[0]), (std::map<float, float>{{0.0f, 0.25f}, {2.0f, 0.75f}}));
    EXPECT_EQ(startAlpha[0]->GetDimension(), CFxTrack::TimeAbsolute);
    EXPECT_EQ(startAlpha[0]->GetMode(), CFxTrack::Loop);
    EXPECT_EQ(startAlpha[0]->GetLength(), 1.0f);
}

TEST_F(FxEffectFileTest, LinksResolveTheirSlotsWhereTheirParentSays) {
    WriteRig("fx/rig.drs");
    // Both skeletons have a joint called Tip, at index 2 here and at index 1 in the rig, so the
    // index found tells which skeleton was searched.
    const std::string sourceBlob = FxTestSkeletonBlob({{"Pelvis", {}}, {"Hand", {}}, {"Tip", {}}});
    CBaseMemoryStreamInput in(sourceBlob.data(), uint32_t(sourceBlob.size()), true);
    CSkSkeleton sourceSkeleton(in);
    // The instance points to the skeleton and the masters below use the instance. Declared in this
    // order, the users are destroyed first.
    CSkSkeletonInstance source(&sourceSkeleton);
    // The four links cover a source slot, a joint of the effect's own rig, a destination with all
    // options set, and a parent in the wrong case. The rig is named without a folder and is found
    // beside the effect file.
    Write("fx/Linked.xml",
          {{"Effect",
            {{"skeleton", "rig.drs"}, {"anim", "rig.ska"}},
            {FmtFxElement("Light", {}, {{"parent", "Source"}, {"slot", "Tip"}}),
             FmtFxElement("Light", {}, {{"slot", "Tip"}, {"world", "1"}}),
             FmtFxElement("Light", {},
                          {{"parent", "Destination"},
                           {"destinationslot", "Foot"},
                           {"world", "1"},
                           {"floor", "2"},
                           {"span", "-1"},
                           {"aim", "1"},
                           {"node", "1"}}),
             FmtFxElement("Light", {}, {{"parent", "source"}, {"world", "0"}, {"aim", ""}})}}});

    std::unique_ptr<CFxNodeMaster> master = Load("fx/Linked.xml", &source);
    ASSERT_NE(master->GetSkeletonInstance(), nullptr);
    ASSERT_EQ(master->GetChildren().size(), 4u);
    // "Source" looks in the source skeleton although the effect has its own.
    const CFxNodeLink& atSource = EffectFileLink(*master, 0);
    EXPECT_EQ(atSource.GetFlags(), int32_t(CFxNodeLink::FlagSource));
    EXPECT_EQ(atSource.GetSourceJoint(), 2);
    EXPECT_EQ(atSource.GetNodeName(), "");
    // Any other parent names a joint of the effect's own skeleton (found: no flags).
    const CFxNodeLink& atJoint = EffectFileLink(*master, 1);
    EXPECT_EQ(atJoint.GetNodeName(), "Tip");
    EXPECT_EQ(atJoint.GetOwnJoint(), 1);
    EXPECT_EQ(atJoint.GetSlot(), "");
    EXPECT_EQ(atJoint.GetSlotAsWritten(), "");
    EXPECT_EQ(atJoint.GetFlags(), 0);
    // An option counts as set for a number other than zero, so floor 2 and span -1 set their flags
    // just as 1 does.
    EXPECT_EQ(EffectFileLink(*master, 2).GetFlags(), int32_t(CFxNodeLink::FlagDestination | CFxNodeLink::FlagWorld |
                                                             CFxNodeLink::FlagFloor | CFxNodeLink::FlagSpan |
                                                             CFxNodeLink::FlagAim | CFxNodeLink::FlagNode));
    // Lower-case "source" is not taken as the source. A "0" and an empty string both leave an
    // option off, so no flag remains.
    EXPECT_EQ(EffectFileLink(*master, 3).GetFlags(), 0);  // names are exact

    // The translator gives the names looked up; the names as written stay for writing.
    std::unique_ptr<CFxNodeMaster> translated = Load("fx/Linked.xml", &source, new FxTestTranslator);  // owned
    // The test translator appends the side it was asked about, which makes a translated name easy
    // to tell from the written one. The joint of the effect's own skeleton keeps its plain name.
    EXPECT_EQ(EffectFileLink(*translated, 0).GetSlot(), "Tip@source");
    EXPECT_EQ(EffectFileLink(*translated, 0).GetSlotAsWritten(), "Tip");
    EXPECT_EQ(EffectFileLink(*translated, 1).GetNodeName(), "Tip");
    EXPECT_EQ(EffectFileLink(*translated, 2).GetDestinationSlot(), "Foot@destination");
    EXPECT_EQ(EffectFileLink(*translated, 2).GetDestinationSlotAsWritten(), "Foot");
}

TEST_F(FxEffectFileTest, ResourcesAreTakenAsWrittenWhenFoundElseBesideTheFile) {
    // This one texture lies in the working folder itself, so its name is found as written. The
    // content does not matter here, only that the file exists.
    dir.WriteFile("spark.dds", "x");
    WriteRig("fx/rig.drs");
    Write("fx/Res.xml", {{"Effect",
                          {},
                          {FmtFxElement("Emitter", {{"resource", "EmitterEmpty.fxe"}}),
                           FmtFxElement("Satellite", {{"resource", "EmitterEmpty.fxe"}}),
                           FmtFxElement("Billboard", {{"resource", "spark.dds"}}),
                           FmtFxElement("Decal", {{"resource", "mark.dds"}}),
                           FmtFxElement("WaterDecal", {{"resource", "water.dds"}}),
                           FmtFxElement("Mesh", {{"resource", "stone.drs"}}),
                           FmtFxElement("AnimatedMesh", {{"resource", "rig.drs"}, {"anim", "walk.ska"}}),
                           FmtFxElement("Effect", {{"file", "inner.xml"}, {"embedded", "1"}})}}});
    // Names not found from the working folder get the effect file's folder in front, whether or
    // not a file exists there: mark.dds becomes fx/mark.dds. An emitter's "EmitterEmpty.fxe" is
    // replaced by the standard particle texture before that step, while a satellite keeps the same
    // name.
    const std::vector<std::string> expected = {"fx/std_particles.dds", "fx/EmitterEmpty.fxe", "spark.dds",
                                               "fx/mark.dds",          "fx/water.dds",        "fx/stone.drs",
                                               "fx/rig.drs",           "fx/inner.xml"};
    std::unique_ptr<CFxNodeMaster> master = Load("fx/Res.xml");
    ASSERT_EQ(master->GetChildren().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(EffectFileChild<CFxNode>(*master, i)->GetFileName(), expected[i]) << i;
    // The animation name of a mesh follows the same rule as its resource.
    EXPECT_EQ(EffectFileChild<CFxNodeAnimatedMesh>(*master, 6)->GetAnimationFile(), "fx/walk.ska");

    // With the standard texture now in the working folder, a new load finds the replaced name as
    // written and adds no folder. The replacement therefore goes through the same lookup as any
    // other name.
    dir.WriteFile("std_particles.dds", "x");
    std::unique_ptr<CFxNodeMaster> again = Load("fx/Res.xml");
    EXPECT_EQ(EffectFileChild<CFxNode>(*again, 0)->GetFileName(), "std_particles.dds");
}

TEST_F(FxEffectFileTest, BillboardBlendModesOfOldFilesAreConverted) {
    // The four billboards have both tracks with matching keys, only a blend track with two keys,
    // no track at all, and only a blend track with one key.
    Write("fx/Blend.xml",
          {{"Effect",
            {},
            {FmtFxElement("Billboard", {}, {},
                          {FmtFxTrack("BlendMode", {{0, 3}, {1, 775}, {2, 10}, {3, 772}}),
                           FmtFxTrack("Texture Display", {{0, 0}, {1, 0}, {2, 0}, {3, 0}})}),
             FmtFxElement("Billboard", {}, {}, {FmtFxTrack("BlendMode", {{0, 3}, {0.5f, 6}})}),
             FmtFxElement("Billboard", {}),
             FmtFxElement("Billboard", {}, {}, {FmtFxTrack("BlendMode", {{0, 3}})})}}});
    std::unique_ptr<CFxNodeMaster> master = Load("fx/Blend.xml");
    ASSERT_EQ(master->GetChildren().size(), 4u);
    struct SCase {
        std::map<float, float> blend, display;
    };
    // Conversion rewrites the blend value at each key and sets the display value at the same key
    // if that key exists. In the first case 3 becomes 771 with display 1, 775 becomes 774 with
    // display 1, 10 becomes 779 with display 0, and 772 becomes 771 with display 1.
    const SCase cases[] = {
        {{{0, 771}, {1, 774}, {2, 779}, {3, 771}}, {{0, 1}, {1, 1}, {2, 0}, {3, 1}}},
        // Texture Display made with its default at key 0 only: nothing to set at 0.5.
        {{{0, 771}, {0.5f, 774}}, {{0, 1}}},
        // Neither track: both made with their defaults and applied.
        {{{0, 779}}, {{0, 0}}},
        {{{0, 771}}, {{0, 1}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto* billboard = EffectFileChild<CFxNodeBillboard>(*master, i);
        // Parameter 8 is the blend mode and 55 the texture display. One track of each means that
        // conversion changes or creates a track but does not add a second one beside it.
        ASSERT_EQ(billboard->GetTracks(8, false).size(), 1u);
        ASSERT_EQ(billboard->GetTracks(55, false).size(), 1u);
        EXPECT_EQ(EffectFileEntries(billboard->GetTracks(8, false)[0]), cases[i].blend);
        EXPECT_EQ(EffectFileEntries(billboard->GetTracks(55, false)[0]), cases[i].display);
    }
    // Only the tables change: the constant mode read from the file was applied before the conversion.
    EXPECT_EQ(EffectFileChild<CFxNodeBillboard>(*master, 3)->GetMaterial().blendMode, 3u);
}

TEST_F(FxEffectFileTest, WritesTheFormatItReads) {
    std::unique_ptr<CFxNodeMaster> master = EffectFileBareMaster();
    master->SetName("Blast");
    // Only the difference of the two times is written, as the effect's length: 12.5 - 10 = 2.5.
    master->GetOwnContext().startTime = 10.0f;
    master->GetOwnContext().endTime = 12.5f;
    // The link hangs the emitter under the master, which is how saving reaches it; the raw pointer
    // is kept for the checks below. The link's last two strings are the slot names as written, and
    // those are what the file receives.
    auto* emitter = new CFxNodeEmitter(master->GetContext(), 2000, "spark.dds", nullptr,
                                       std::make_unique<CFxNodeLink>(master.get(), "Hand", CFxNodeLink::FlagSource |
                                                                                           CFxNodeLink::FlagAim,
                                                                     "Foot", "", "Hand", "Foot"));
    emitter->SetName("Sparks");
    auto alpha = std::make_unique<CFxTrackFloat>(12);
    alpha->SetValue(0.0f, 1.0f);
    alpha->SetValue(1.0f, 0.25f);
    alpha->SetDimension(CFxTrack::TimeScaled);
    alpha->SetMode(CFxTrack::Clamp);
    emitter->AddTrack(std::move(alpha));
    auto gravity = std::make_unique<CFxTrackVector3>(28);
    // The file shows floats with eight decimals, so -9.8, which a float cannot hold exactly,
    // appears as -9.80000019.
    gravity->SetValue(0.0f, {0.0f, -9.8f, 0.5f});
    // Gravity is added after alpha but stands before it in the file, so the order of writing is
    // not the order of adding.
    emitter->AddTrack(std::move(gravity));
    CFxNodeLight::SParameters description = CFxNodeLight::DefaultDescription();
    // The radius is written as "range" and the intensity as "radiance"; the reload at the end
    // checks that pair in the other direction.
    description.radius = 7.0f;
    description.intensity = 3.5f;
    // A slot that resolved nowhere (no source skeleton here) is written back as it was written.
    (new CFxNodeLight(master->GetContext(), description, nullptr,
                      std::make_unique<CFxNodeLink>(master.get(), "Palm", 0, "", "", "Palm", "")))
        ->SetName("Lamp");

    std::filesystem::create_directories(dir / "out");
    // The folder comes with its closing slash and the file name apart from it. The target id of -1
    // leaves "setuptargetid" out, while the source id 2 is written and also kept on the master.
    master->SaveToFile(Absolute("out/"), "Blast.xml", "setup.xml", 2, -1);
    EXPECT_EQ(master->GetSetupFileName(), "setup.xml");
    EXPECT_EQ(master->GetSetupSourceId(), 2);
    // Text mode: CR LF line ends.
    EXPECT_EQ(dir.ReadFile("out/Blast.xml"),
              "<Effect length=\"2.50000000\" setupfilename=\"setup.xml\" setupsourceid=\"2\" name=\"Blast\">\r\n"
              "    <Static type=\"SoundFilename\" value=\"\" />\r\n"
              "    <Static type=\"SoundDistanceMin\" value=\"2.00000000\" />\r\n"
              "    <Static type=\"SoundDistanceMax\" value=\"80.00000000\" />\r\n"
              "    <Static type=\"SoundVolume\" value=\"1.00000000\" />\r\n"
              "    <Static type=\"SoundLoop\" value=\"1.00000000\" />\r\n"
              "    <Element type=\"Emitter\" resource=\"spark.dds\" particles=\"100\" name=\"Sparks\">\r\n"
              "        <Link parent=\"Source\" slot=\"Hand\" destinationslot=\"Foot\" world=\"0\" floor=\"0\" "
              "node=\"0\" aim=\"1\" span=\"0\" />\r\n"
              "        <Static type=\"FXVersion\" value=\"0.00000000\" />\r\n"
              "        <Track type=\"Force Gravity\" length=\"1.00000000\" dim=\"TimeAbsolute\" mode=\"Loop\">\r\n"
              "            <Entry index=\"0.00000000\" value1=\"0.00000000\" value2=\"-9.80000019\" "
              "value3=\"0.50000000\" />\r\n"
              "        </Track>\r\n"
              "        <Track type=\"Start Alpha \" length=\"1.00000000\" dim=\"TimeScaled\" mode=\"Clamp\">\r\n"
              "            <Entry index=\"0.00000000\" value=\"1.00000000\" />\r\n"
              "            <Entry index=\"1.00000000\" value=\"0.25000000\" />\r\n"
              "        </Track>\r\n"
              "    </Element>\r\n"
              "    <Element type=\"Light\" range=\"7.00000000\" radiance=\"3.50000000\" name=\"Lamp\">\r\n"
              "        <Link parent=\"\" slot=\"Palm\" destinationslot=\"\" world=\"0\" floor=\"0\" node=\"0\" aim=\"0\" "
              "span=\"0\" />\r\n"
              "    </Element>\r\n"
              "</Effect>\r\n");
    // Writing made no "Particles" track on the emitter.
    EXPECT_TRUE(emitter->GetTracks(36, false).empty());

    // The light's radiance and range come back.
    std::unique_ptr<CFxNodeMaster> reread = Load(Absolute("out/Blast.xml"));
    // Children come back in file order: the emitter at 0, the light at 1.
    auto* light = EffectFileChild<CFxNodeLight>(*reread, 1);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetParameters().intensity, 3.5f);
    EXPECT_EQ(light->GetParameters().radius, 7.0f);
    EXPECT_EQ(EffectFileLink(*reread, 1).GetSlotAsWritten(), "Palm");
}

TEST_F(FxEffectFileTest, ParticlesAreWrittenFromTheLastParticlesTrack) {
    struct SCase {
        std::vector<std::vector<float>> tracks;  // values of each "Particles" track at keys 0, 1, …
        const char* written;
    };
    // The number written is the largest key value of the last track, cut to a whole number and not
    // below zero. So 10, 40.9 and 3 give 40, -5 gives 0, and with two tracks the 900 in the first
    // is ignored in favour of 30. Without a track it is 100.
    const SCase cases[] = {
        {{}, "100"},
        {{{250.7f}}, "250"},
        {{{-5.0f}}, "0"},
        {{{10.0f, 40.9f, 3.0f}}, "40"},
        {{{900.0f}, {30.0f}}, "30"},  // the last track decides
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.written);
        std::unique_ptr<CFxNodeMaster> master = EffectFileBareMaster();
        auto* satellite = new CFxNodeSatellite(master->GetContext(), 2000, "dot.dds", nullptr, EffectFileLinkTo(*master));
        for (const std::vector<float>& values : c.tracks) {
            // Parameter 36 is "Particles". The values sit at keys 0, 1, 2 and so on, so the
            // largest one need not be at the first or last key.
            auto track = std::make_unique<CFxTrackFloat>(36);
            for (size_t k = 0; k < values.size(); ++k) track->SetValue(float(k), values[k]);
            satellite->AddTrack(std::move(track));
        }
        // With an empty folder the file lands in the working folder, which the fixture has set to
        // the temporary one. That is why the read below finds it.
        master->SaveToFile("", "Particles.xml", "", -1, -1);
        const std::string text = dir.ReadFile("Particles.xml");
        EXPECT_NE(text.find("<Element type=\"Satellite\" resource=\"dot.dds\" particles=\"" + std::string(c.written) +
                            "\" name=\"\">"),
                  std::string::npos)
            << text;
        // Saving only looks at the tracks: the default of 100 is not added to the node as a track.
        EXPECT_EQ(satellite->GetTracks(36, false).size(), c.tracks.size());
    }
}

TEST_F(FxEffectFileTest, NestedEffectsAreWrittenInlineOrBesideAndReadBack) {
    std::unique_ptr<CFxNodeMaster> master = EffectFileBareMaster();
    // This nested effect is not embedded and has a file name, so it gets a file of its own. Its
    // old folder does not exist and is not needed, as only the last part of the path is used when
    // saving.
    auto* apart = new CFxNodeMaster(master->GetContext(), nullptr, EffectFileLinkTo(*master), nullptr, 0);
    apart->SetFileName(Absolute("old/place/Inner.xml"));
    apart->SetName("Apart");
    (new CFxNodeLight(master->GetContext(), CFxNodeLight::DefaultDescription(), nullptr, EffectFileLinkTo(*apart)))
        ->SetName("InnerLight");
    auto* inline_ = new CFxNodeMaster(master->GetContext(), nullptr, EffectFileLinkTo(*master), nullptr, 0);
    // The embedded flag makes the second nested effect's content go into the outer file, even
    // though it has no file name.
    inline_->SetEmbedded(1);
    inline_->SetName("Inline");
    (new CFxNodeLight(master->GetContext(), CFxNodeLight::DefaultDescription(), nullptr, EffectFileLinkTo(*inline_)))
        ->SetName("InlineLight");

    std::filesystem::create_directories(dir / "out");
    // SaveAs takes one full path. The separate nested effect is written to the same folder as the
    // outer file.
    master->SaveAs(Absolute("out/Outer.xml"), "setup.xml", 4, 5);
    const std::string outer = dir.ReadFile("out/Outer.xml");
    EXPECT_NE(outer.find("<Element type=\"Effect\" file=\"Inner.xml\" embedded=\"0\" name=\"Apart\">"),
              std::string::npos)
        << outer;
    // The outer file holds only a reference to the separate effect; its light must appear in
    // Inner.xml alone, or a reload would create it twice.
    EXPECT_EQ(outer.find("InnerLight"), std::string::npos);
    EXPECT_NE(outer.find("<Element type=\"Effect\" file=\"\" embedded=\"1\" name=\"Inline\">"), std::string::npos);
    EXPECT_NE(outer.find("InlineLight"), std::string::npos);
    const std::string inner = dir.ReadFile("out/Inner.xml");
    // Searching backwards from position 0 matches only at the very start, so this checks the root
    // tag. The nested file receives the same setup name and ids as the outer one, followed by its
    // own name.
    EXPECT_EQ(inner.rfind("<Effect setupfilename=\"setup.xml\" setupsourceid=\"4\" setuptargetid=\"5\" name=\"Apart\">",
                          0),
              0u)
        << inner;
    EXPECT_NE(inner.find("InnerLight"), std::string::npos);

    std::unique_ptr<CFxNodeMaster> reread = Load(Absolute("out/Outer.xml"));
    ASSERT_EQ(reread->GetChildren().size(), 2u);
    auto* readApart = EffectFileChild<CFxNodeMaster>(*reread, 0);
    auto* readInline = EffectFileChild<CFxNodeMaster>(*reread, 1);
    ASSERT_TRUE(readApart && readInline);
    // The bare name "Inner.xml" was resolved beside the outer file on reading, so the node now
    // carries the new folder instead of the old one.
    EXPECT_EQ(readApart->GetFileName(), Absolute("out/Inner.xml"));
    EXPECT_EQ(readApart->GetEmbedded(), 0);
    EXPECT_EQ(readApart->GetName(), "Apart");
    ASSERT_EQ(readApart->GetChildren().size(), 1u);
    EXPECT_EQ(EffectFileChild<CFxNode>(*readApart, 0)->GetName(), "InnerLight");
    // Nodes of a nested effect work on the outermost effect's context, so the whole tree shares
    // one set of times and one source.
    EXPECT_EQ(EffectFileChild<CFxNode>(*readApart, 0)->GetContext(), reread->GetContext());
    EXPECT_EQ(readInline->GetEmbedded(), 1);
    ASSERT_EQ(readInline->GetChildren().size(), 1u);
    EXPECT_EQ(EffectFileChild<CFxNode>(*readInline, 0)->GetName(), "InlineLight");
}

// Compares the first output with the second, not with the input: the first save adds defaults such
// as embedded="0" that the input left out. From then on nothing may change.
TEST_F(FxEffectFileTest, ARoundTripWritesTheSameBytes) {
    WriteRig("fx/rig.drs");
    // Mixes the element types with links, statics and tracks in several dimensions and modes.
    // Values such as 0.1 and 0.7 have no exact float form, so they also check that eight decimals
    // read back to the same number.
    const FmtXmlElement everything = {
        "Effect",
        {{"length", "4"},
         {"setupfilename", "setup.xml"},
         {"setuptargetid", "7"},
         {"skeleton", "rig.drs"},
         {"anim", "rig.ska"},
         {"name", "All"}},
        {{"Static", {{"type", "SoundFilename"}, {"value", "sounds.xml"}}, {}},
         {"Static", {{"type", "SoundLoop"}, {"value", "2"}}, {}},
         FmtFxVectorTrack("Rotate", {{0, {0, 1.5f, 0}}, {2, {0, 3, 0.25f}}}, "TimeElapsed", "Bounce"),
         FmtFxElement(
             "Emitter", {{"resource", "spark.dds"}, {"particles", "64"}, {"name", "Sparks"}},
             {{"parent", "Source"}, {"slot", "Hand"}, {"destinationslot", "Foot"}, {"aim", "1"}},
             {{"Static", {{"type", "FXVersion"}, {"value", "0"}}, {}},
              FmtFxTrack("Particles", {{0, 64}}),
              FmtFxTrack("Start Alpha ", {{0, 0.1f}, {0.5f, 0.3f}, {1, 0.7f}}, "TimeRemaining", "Clamp", "3"),
              FmtFxVectorTrack("Start Color", {{0, {1, 0.5f, 0.25f}}}, "Random", "Loop"),
              FmtFxElement("Satellite", {{"resource", "dot.dds"}}, {{"slot", "Tip"}, {"world", "1"}})}),
         FmtFxElement("Billboard", {{"resource", "glow.dds"}}, {{"floor", "1"}},
                      {FmtFxTrack("Size", {{0, 2}}, "Size"), FmtFxTrack("Alpha", {{0, 1}, {1, 0}}, "Power")}),
         FmtFxElement("Decal", {{"resource", "mark.dds"}}, {{"span", "1"}}),
         FmtFxElement("WaterDecal", {{"resource", "ripple.dds"}}, {{"node", "1"}}),
         FmtFxElement("Mesh", {{"resource", "stone.drs"}}, {}),
         FmtFxElement("AnimatedMesh", {{"resource", "rig.drs"}, {"anim", "walk.ska"}}, {},
                      {FmtFxTrack("Anim", {{0, 0}, {1, 1}}, "TimeScaled")}),
         FmtFxElement("Light", {{"range", "12"}, {"radiance", "0.75"}}, {{"parent", "Destination"}}),
         FmtFxElement("Effect", {{"file", "inner.xml"}, {"embedded", "1"}, {"name", "Inline"}}, {},
                      {FmtFxElement("Light", {{"name", "InlineLight"}})}),
         FmtFxElement("Effect", {{"file", "inner.xml"}, {"name", "Apart"}}, {})}};
    Write("fx/All.xml", {everything});
    // Two elements name this file. The embedded one has its content inline, while the other takes
    // its length and its billboard from here.
    Write("fx/inner.xml",
          {{"Effect", {{"length", "1.5"}}, {FmtFxElement("Billboard", {{"resource", "a.dds"}})}}});
    for (const char* out : {"out1", "out2"}) {
        std::filesystem::create_directories(dir / out);
        // The saved effect names its rig without a folder, so loading it from out1 needs a rig
        // beside it there.
        WriteRig(std::string(out) + "/rig.drs");
    }

    std::unique_ptr<CFxNodeMaster> first = Load(Absolute("fx/All.xml"));
    // Nine elements stand directly under the effect, and the satellite written inside the emitter
    // makes the tenth child.
    ASSERT_EQ(first->GetChildren().size(), 10u);  // the satellite hangs under the master too
    // The same setup name and ids go to both saves; different ones would change the root tag and
    // break the comparison.
    first->SaveToFile(Absolute("out1/"), "All.xml", "setup.xml", -1, 7);
    std::unique_ptr<CFxNodeMaster> second = Load(Absolute("out1/All.xml"));
    second->SaveToFile(Absolute("out2/"), "All.xml", "setup.xml", -1, 7);

    const std::string written = dir.ReadFile("out1/All.xml");
    EXPECT_EQ(dir.ReadFile("out2/All.xml"), written);
    EXPECT_EQ(dir.ReadFile("out2/inner.xml"), dir.ReadFile("out1/inner.xml"));
    // Reading put a folder in front of these names. Saving must strip it again, or the file would
    // stay tied to the folder it was loaded from.
    EXPECT_NE(written.find("skeleton=\"rig.drs\" anim=\"rig.ska\""), std::string::npos);
    EXPECT_NE(written.find("resource=\"rig.drs\" anim=\"rig.ska\""), std::string::npos);
    // The element had no length of its own in the input; the 1.5 comes from inner.xml, which shows
    // that the referenced file was read.
    EXPECT_NE(written.find("<Element type=\"Effect\" file=\"inner.xml\" embedded=\"0\" length=\"1.50000000\" "),
              std::string::npos)
        << written;
}

TEST_F(FxEffectFileTest, UnparsableFilesReadNothingAndMissingNestedFilesDoNotEndTheReading) {
    // The closing tag Elem does not match Element. The length stands before the mistake, yet it is
    // not applied either: the end time stays 0, because nothing is used from a file that does not
    // parse.
    dir.WriteFile("fx/Broken.xml", "<Effect length=\"2\"><Element type=\"Light\"><Link/></Elem></Effect>");
    CDbgLogger& log = CDbgLogger::GetInstance();
    // Other code may have logged already, so the console is cleared to make the counts below refer
    // to this load alone.
    log.ClearConsole();
    std::unique_ptr<CFxNodeMaster> broken = Load("fx/Broken.xml");
    EXPECT_TRUE(broken->GetChildren().empty());
    EXPECT_EQ(broken->GetOwnContext().endTime, 0.0f);
    // A file that does not parse leaves no message, unlike the missing file further down.
    EXPECT_EQ(log.GetConsoleLineCount(), 0u);

    // The missing file stands between two lights, so the light after it shows that reading goes
    // on.
    Write("fx/Outer.xml", {{"Effect",
                            {},
                            {FmtFxElement("Light", {{"name", "Before"}}),
                             FmtFxElement("Effect", {{"file", "Missing.xml"}, {"name", "Lost"}}, {},
                                          {FmtFxTrack("Translate", {{0, 1}})}),
                             FmtFxElement("Light", {{"name", "After"}})}}});
    std::unique_ptr<CFxNodeMaster> outer = Load("fx/Outer.xml");
    ASSERT_EQ(log.GetConsoleLineCount(), 1u);
    EXPECT_EQ(log.GetConsoleLine(0), "[ERROR][FX]: Could not open file for read (fx/Missing.xml). fx/Missing.xml");
    // The lost effect still takes its place among the children, so the indices of the following
    // elements do not shift.
    ASSERT_EQ(outer->GetChildren().size(), 3u);
    EXPECT_EQ(EffectFileChild<CFxNode>(*outer, 2)->GetName(), "After");
    auto* nested = EffectFileChild<CFxNodeMaster>(*outer, 1);
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->GetChildren().empty());
    EXPECT_EQ(nested->GetFileName(), "fx/Missing.xml");  // kept, so saving writes the reference back

    // A file that names itself ends after a bounded number of levels.
    Write("fx/Self.xml", {{"Effect", {}, {FmtFxElement("Effect", {{"file", "Self.xml"}})}}});
    log.ClearConsole();
    std::unique_ptr<CFxNodeMaster> self = Load("fx/Self.xml");
    // The one line comes from the whole chain of nested loads, not one per level. The test does
    // not fix how many levels there are.
    EXPECT_EQ(log.GetConsoleLineCount(), 1u);
}

TEST_F(FxEffectFileTest, TheCacheLoadsTemplatesFromTheirFiles) {
    Write("fx/Cached.xml", {{"Effect", {{"length", "3"}}, {FmtFxElement("Light", {{"name", "Lamp"}})}}});
    // No test reader is installed here, so the cache reads the real file. The template belongs to
    // the cache and must not be deleted here; the fixture's destructor destroys it with the cache.
    CFxNodeMaster* effectTemplate =
        CFxCache::GetInstance().GetMaster("fx/Cached.xml", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_EQ(effectTemplate->GetChildren().size(), 1u);
    // The start depends on the clock, so the test compares the length of the window and not its
    // ends.
    EXPECT_EQ(effectTemplate->GetOwnContext().endTime - effectTemplate->GetOwnContext().startTime, 3.0f);
    // Without a link the instance hangs under no parent, so the test owns it. It is a local
    // variable and is therefore deleted before the fixture destroys the cache.
    std::unique_ptr<CFxNodeMaster> instance(CFxCache::GetInstance().CreateEffect(
        "fx/Cached.xml", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(instance->GetChildren().size(), 1u);
    EXPECT_EQ(EffectFileChild<CFxNode>(*instance, 0)->GetName(), "Lamp");
}
