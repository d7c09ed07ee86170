/*
 * Checks camera takes, which pair a source track with a target track, and the XML .tak files they
 * are kept in. Tests either build a take in code and save it, or write a file with chosen contents
 * and load it, then compare key frames, attributes and error messages. Rolls are radians in memory
 * and degrees in the file, so they pass through a conversion in both directions. The last test
 * adds game data with a tagged entity, because the keys of a tagged track are offsets that are
 * resolved only on playback.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "FsFileSystem.h"
#include "GdEntityTestKit.h"
#include "TestTakFile.h"
#include "TestTempDir.h"
#include "VisCameraTake.h"
#include "VisMainTestKit.h"

namespace {
class VisCameraTakeTest : public ::testing::Test {
protected:
    // The file system is a singleton with process-wide state, so it is dropped here, while the
    // temporary folder still exists, and the next test starts afresh.
    void TearDown() override {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // Ends with a slash because callers append the file name directly.
    std::string Folder() const { return dir.Path().string() + "/"; }
    std::string Write(const std::string& name, const TestTakFile& file) const {
        dir.WriteFile(name, file.Text());
        return (dir / name).string();
    }
    TestTempDir dir;
};

// Only the values the tests vary are parameters; y and z stay at 1 and −2. Without an up angle the
// key has no "UpVector", which loads as roll 0.
TestTakKeyFrame Key(float x, float time, float fov, std::optional<float> up = std::nullopt) {
    TestTakKeyFrame key;
    key.x = x, key.y = 1.0f, key.z = -2.0f, key.time = time, key.fieldOfView = fov, key.upDegrees = up;
    return key;
}

// Rolls have a tolerance of their own because the conversion through degrees rounds even where the
// other values survive exactly.
void ExpectSameKeys(CVisCameraTrack& a, CVisCameraTrack& b, float tolerance, float rollTolerance) {
    const auto ka = a.GetKeyFrames(), kb = b.GetKeyFrames();
    // Leaves only this helper when the counts differ, which keeps the loop from indexing past the
    // shorter list.
    ASSERT_EQ(ka.size(), kb.size());
    for (size_t i = 0; i < ka.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ka[i].position.x, kb[i].position.x, tolerance);
        EXPECT_NEAR(ka[i].position.y, kb[i].position.y, tolerance);
        EXPECT_NEAR(ka[i].position.z, kb[i].position.z, tolerance);
        EXPECT_NEAR(ka[i].time, kb[i].time, tolerance);
        EXPECT_NEAR(ka[i].fieldOfView, kb[i].fieldOfView, tolerance);
        EXPECT_NEAR(ka[i].roll, kb[i].roll, rollTolerance);
    }
}
}  // namespace

TEST_F(VisCameraTakeTest, NewTakesAndTrackKinds) {
    CVisCameraTake take;
    EXPECT_EQ(take.GetName(), "");
    EXPECT_EQ(take.GetSourceTrack()->GetType(), CVisCameraTrack::TYPE_FIXED_POSITION);
    EXPECT_EQ(take.GetTargetTrack()->GetType(), CVisCameraTrack::TYPE_FIXED_POSITION);
    for (int type = 0; type <= 3; ++type) EXPECT_EQ(CVisCameraTake::CreateTrack(type)->GetType(), type);
    // Valid kinds are 0 to 3; the values just outside on both sides give null.
    EXPECT_EQ(CVisCameraTake::CreateTrack(4), nullptr);
    EXPECT_EQ(CVisCameraTake::CreateTrack(-1), nullptr);
    CVisCameraTrack* before = take.GetSourceTrack();
    // The setter returns the track now in use, so an unchanged pointer proves that nothing was
    // replaced.
    EXPECT_EQ(take.SetSourceTrackType(9), before);  // an unknown kind keeps the track
}

TEST_F(VisCameraTakeTest, SavedFileLayout) {
    CVisCameraTake take;
    // Kind 1 is the interpolated track, which is what makes this downcast valid.
    auto* source = static_cast<CVisCameraTrackInterpolated*>(take.SetSourceTrackType(1));
    source->SetAcceleration(1);
    source->GetPathSpline().SetResolution(3);
    source->AddKeyFrame({0, 0, 0}, 0.8f, 1.5707963f);
    source->AddKeyFrame({10, 0, 0}, 0.5f, 0.0f);
    auto* target = take.SetTargetTrackType(1);
    target->AssignScriptTag("hero");
    target->SetRelativeRotation(1);
    take.SaveToFile(Folder(), "intro");
    const std::string text = dir.ReadFile("intro.tak");
    EXPECT_NE(text.find("<Takes>"), std::string::npos);
    EXPECT_NE(text.find("<Take Name=\"intro\">"), std::string::npos);
    // The file says 10 although the spline was set to 3. An empty script tag is left out instead
    // of being written as an empty attribute.
    EXPECT_NE(text.find("<SourceTrack Type=\"1\" Resolution=\"10\" Acceleration=\"1\" RelRotation=\"0\">"),
              std::string::npos);
    EXPECT_NE(text.find("<TargetTrack Type=\"1\" Resolution=\"10\" Acceleration=\"0\" ScriptTag=\"hero\" "
                        "RelRotation=\"1\""),
              std::string::npos);
    EXPECT_NE(text.find("<Position x=\"10.00000000\" y=\"0.00000000\" z=\"0.00000000\" />"), std::string::npos);
    EXPECT_NE(text.find("<FoV Value=\"0.50000000\" />"), std::string::npos);
    // The first key's roll of 1.5707963 appears as 90 degrees.
    EXPECT_NE(text.find("<UpVector Value=\"90.00000000\" />"), std::string::npos);
    // The order of the children matters, since the loader identifies them by position.
    EXPECT_LT(text.find("<Position"), text.find("<Time"));
    EXPECT_LT(text.find("<Time"), text.find("<FoV"));
    EXPECT_LT(text.find("<FoV"), text.find("<UpVector"));
}

TEST_F(VisCameraTakeTest, EveryKindRoundTrips) {
    for (int type = 0; type <= 3; ++type) {
        // No entity called "cam" exists here: saving and loading carry the tag as text and do not
        // need to resolve it.
        for (const char* tag : {"", "cam"}) {
            SCOPED_TRACE(std::to_string(type) + " '" + tag + "'");
            CVisCameraTake take;
            CVisCameraTrack* source = take.SetSourceTrackType(type);
            CVisCameraTrack* target = take.SetTargetTrackType(2);
            for (CVisCameraTrack* track : {source, target}) {
                track->AddKeyFrame({1.25f, 2, 3}, 0.7f, 0.1f);
                track->AddKeyFrame({11, 2, 3}, 0.9f, -0.4f);
                track->AddKeyFrame({11, 12, 3.333333f}, 1.1f, 0.25f);
            }
            source->AssignScriptTag(tag);
            source->SetRelativeRotation(1);
            // Three generations are compared: the take built in code, the one loaded from its
            // file, and the one loaded after saving that again.
            take.SaveToFile(Folder(), "first");
            CVisCameraTake second;
            second.LoadFromFile(Folder() + "first.tak");
            second.SaveToFile(Folder(), "second");
            CVisCameraTake third;
            third.LoadFromFile(Folder() + "second.tak");
            for (CVisCameraTake* loaded : {&second, &third}) {
                EXPECT_EQ(loaded->GetSourceTrack()->GetType(), type);
                EXPECT_EQ(loaded->GetSourceTrack()->GetScriptTag(), tag);
                EXPECT_EQ(loaded->GetSourceTrack()->GetRelativeRotation(), 1);
                // The target was given no tag, so the source's tag must not spill over to it.
                EXPECT_EQ(loaded->GetTargetTrack()->GetScriptTag(), "");
            }
            // The first trip through decimal text may round, so a small difference is allowed.
            ExpectSameKeys(*take.GetSourceTrack(), *second.GetSourceTrack(), 1e-6f, 1e-6f);
            ExpectSameKeys(*take.GetTargetTrack(), *second.GetTargetTrack(), 1e-6f, 1e-6f);
            // Values that already came from text must come back identical, hence tolerance 0.
            // Otherwise a take would drift a little with each save.
            ExpectSameKeys(*second.GetSourceTrack(), *third.GetSourceTrack(), 0.0f, 1e-6f);
            ExpectSameKeys(*second.GetTargetTrack(), *third.GetTargetTrack(), 0.0f, 1e-6f);
        }
    }
}

TEST_F(VisCameraTakeTest, LoadingTakesTimesRollsAndEachTracksAcceleration) {
    TestTakFile file;
    file.source->type = 1;
    file.source->resolution = 4;
    file.source->acceleration = 1;
    file.source->scriptTag = "src";
    // The uneven times 0, 3 and 7.5 show that times are read from the file and not spread evenly;
    // the last one is also the duration.
    file.source->keys = {Key(0, 0.0f, 0.5f, 90.0f), Key(10, 3.0f, 0.6f), Key(30, 7.5f, 0.7f, -45.0f)};
    file.target->type = 1;
    file.target->resolution = 10;
    file.target->acceleration = 0;
    file.target->keys = {Key(5, 0.0f, 0.8f), Key(6, 2.0f, 0.8f)};
    CVisCameraTake take;
    take.LoadFromFile(Write("a.tak", file));
    auto* source = static_cast<CVisCameraTrackInterpolated*>(take.GetSourceTrack());
    auto* target = static_cast<CVisCameraTrackInterpolated*>(take.GetTargetTrack());
    // The two tracks carry different flags, so a loader that applied one track's flag to both
    // would fail here.
    EXPECT_EQ(source->GetAcceleration(), 1);
    EXPECT_EQ(target->GetAcceleration(), 0);
    EXPECT_EQ(source->GetPathSpline().GetResolution(), 4);
    EXPECT_EQ(source->GetScriptTag(), "src");
    EXPECT_EQ(target->GetScriptTag(), "");
    const auto keys = source->GetKeyFrames();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_FLOAT_EQ(keys[1].time, 3.0f);
    EXPECT_FLOAT_EQ(keys[2].time, 7.5f);
    EXPECT_FLOAT_EQ(source->GetDuration(), 7.5f);
    EXPECT_FLOAT_EQ(keys[0].roll, 1.5707963f);
    EXPECT_EQ(keys[1].roll, 0.0f);  // no "UpVector"
    EXPECT_NEAR(keys[2].roll, -0.7853982f, 1e-6f);
    EXPECT_FLOAT_EQ(keys[2].fieldOfView, 0.7f);
    EXPECT_EQ(keys[1].position, CMatVector3(10, 1, -2));  // stored, not turned through the tag
    // Saved again, each track writes its own flag.
    take.SaveToFile(Folder(), "b");
    const std::string text = dir.ReadFile("b.tak");
    EXPECT_NE(text.find("<SourceTrack Type=\"1\" Resolution=\"10\" Acceleration=\"1\" ScriptTag=\"src\""), std::string::npos);
    // "RelRotation" follows "Acceleration" directly because the target has no script tag.
    EXPECT_NE(text.find("<TargetTrack Type=\"1\" Resolution=\"10\" Acceleration=\"0\" RelRotation"), std::string::npos);
}

TEST_F(VisCameraTakeTest, MalformedFilesNameWhatIsMissingAndLeaveTheTake) {
    struct Case {
        const char* name;
        std::function<void(TestTakFile&)> spoil;
        const char* message;
    };
    // Puts an intact key before the spoiled one, so a message naming key frame 1 proves that
    // frames are counted from 0 and that the index is the right one.
    auto withKey = [](TestTakFile& f, std::string child, std::string attribute) {
        TestTakKeyFrame key = Key(1, 0, 0.8f);
        key.dropChild = child;
        key.dropAttribute = attribute;
        f.target->keys = {Key(0, 0, 0.8f), key};
    };
    // Each entry spoils one thing and gives a fragment of the expected message. Where both tracks
    // are missing the source is named, so it is checked first. The cases for resolution and
    // acceleration select kind 1 and fill in what would be reported earlier. 256 keys is one more
    // than the limit.
    const Case cases[] = {
        {"no take", [](TestTakFile& f) { f.withTake = false; }, "no \"Take\" element"},
        {"no tracks", [](TestTakFile& f) { f.source.reset(), f.target.reset(); }, "no source track"},
        {"no target", [](TestTakFile& f) { f.target.reset(); }, "no target track"},
        {"no type", [](TestTakFile& f) { f.source->type.reset(); }, "source track has no \"Type\""},
        {"type 4", [](TestTakFile& f) { f.target->type = 4; }, "target track has the type 4 outside 0-3"},
        {"type -1", [](TestTakFile& f) { f.source->type = -1; }, "source track has the type -1 outside 0-3"},
        {"no resolution", [](TestTakFile& f) { f.source->type = 1, f.source->acceleration = 0; },
         "source track has no \"Resolution\""},
        {"huge resolution", [](TestTakFile& f) { f.source->type = 1, f.source->resolution = 2000000000, f.source->acceleration = 0; },
         "source track has the resolution 2000000000 outside 0-1000"},
        {"no acceleration", [](TestTakFile& f) { f.source->type = 1, f.source->resolution = 10; },
         "source track has no \"Acceleration\""},
        // Children count by position: without "Position" the "Time" comes first, without "Time" the "FoV" is missing.
        {"no position", [&](TestTakFile& f) { withKey(f, "Position", ""); }, "target track key frame 1 \"Time\" has no \"x\" value"},
        {"no z", [&](TestTakFile& f) { withKey(f, "", "Position.z"); }, "target track key frame 1 \"Position\" has no \"z\" value"},
        {"no time", [&](TestTakFile& f) { withKey(f, "Time", ""); }, "target track key frame 1 has no \"FoV\""},
        {"no children", [&](TestTakFile& f) { withKey(f, "Position", ""), f.target->keys[1].dropChild = "all"; },
         "target track key frame 1 has no \"Position\""},
        {"no time value", [&](TestTakFile& f) { withKey(f, "", "Time.Value"); }, "key frame 1 \"Time\" has no \"Value\" value"},
        {"no fov", [&](TestTakFile& f) { withKey(f, "FoV", ""); }, "target track key frame 1 has no \"FoV\""},
        {"no fov value", [&](TestTakFile& f) { withKey(f, "", "FoV.Value"); }, "key frame 1 \"FoV\" has no \"Value\" value"},
        {"too many keys", [](TestTakFile& f) { f.source->keys.assign(256, Key(0, 0, 0.8f)); },
         "source track has more than 255 key frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVisCameraTake take;
        // A recognisable track that the failed load must leave in place.
        take.SetSourceTrackType(2)->AddKeyFrame({7, 7, 7}, 0.8f, 0.0f);
        CVisCameraTrack* before = take.GetSourceTrack();
        TestTakFile file;
        // Gives the source a good key before spoiling, so in the target cases loading fails only
        // after the source could be read.
        file.source->keys = {Key(1, 0, 0.8f)};
        c.spoil(file);
        const std::string path = Write(std::string(c.name) + ".tak", file);
        try {
            take.LoadFromFile(path);
            // Reached only when loading succeeds. It records a failure without throwing, so the
            // checks below still run.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
        // The same pointer and the same key mean that the old tracks are replaced only once the
        // whole file has been read, even if just the target is faulty.
        EXPECT_EQ(take.GetSourceTrack(), before);
        EXPECT_EQ(take.GetSourceTrack()->GetKeyFrames()[0].position, CMatVector3(7, 7, 7));
    }
    CVisCameraTake take;
    EXPECT_THROW(take.LoadFromFile(Folder() + "missing.tak"), std::runtime_error);
    // Well-formed up to its end, but both elements stay open, so the parser has to report it.
    dir.WriteFile("broken.tak", "<Takes><Take>");
    EXPECT_THROW(take.LoadFromFile(Folder() + "broken.tak"), std::runtime_error);
}

TEST_F(VisCameraTakeTest, ChangingTheKindOfATaggedTrackKeepsItsStoredKeys) {
    TestGameData game;
    VisTestPlaced* entity = VisNewPlaced(CGdEntity::CATEGORY_OBJECT, 100.0f, 200.0f);
    // From here the tag resolves to a real entity, so copying played positions instead of stored
    // ones would shift the keys by about 100 and 200 units.
    game.Admin().AddTag("hero", entity->GetID());
    TestTakFile file;
    file.source->type = 2;
    file.source->scriptTag = "hero";
    file.source->relRotation = 0;
    file.source->keys = {Key(1, 0.0f, 0.8f, 10.0f), Key(5, 2.0f, 0.6f), Key(9, 4.0f, 0.4f)};
    CVisCameraTake take;
    take.LoadFromFile(Write("tagged.tak", file));
    const auto stored = take.GetSourceTrack()->GetKeyFrames();
    // The conversions build on each other: 2 to 1, back to 2, then to 0. Kind 0 comes last because
    // only its first position is compared with the stored one.
    for (int type : {1, 2, 0}) {
        SCOPED_TRACE(type);
        CVisCameraTrack* track = take.SetSourceTrackType(type);
        EXPECT_EQ(track->GetScriptTag(), "hero");
        const auto keys = track->GetKeyFrames();
        ASSERT_EQ(keys.size(), stored.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            // A fixed position track is held to the first key's position only; times, fields of
            // view and rolls must match for each key.
            if (type != 0 || i == 0) {
                EXPECT_EQ(keys[i].position, stored[i].position);
            }
            EXPECT_FLOAT_EQ(keys[i].time, stored[i].time);
            EXPECT_FLOAT_EQ(keys[i].fieldOfView, stored[i].fieldOfView);
            EXPECT_NEAR(keys[i].roll, stored[i].roll, 1e-6f);
        }
    }
    // Played, the offsets are taken from the entity: T − v.
    const CMatVector3 p = take.GetSourceTrack()->GetPosition(0.0f);
    // The entity stands at (100, 0, 200) and the first stored key is (1, 1, −2), so 100 − 1 = 99,
    // 0 − 1 = −1 and 200 + 2 = 202.
    EXPECT_EQ(p, CMatVector3(99, -1, 202));
}
