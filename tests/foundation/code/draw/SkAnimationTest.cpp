/*
 * Pins down how CSkAnimation reads its versioned binary data and what it holds when that data is
 * old, damaged or cut short. ThreeKeys describes a small animation, FmtSkaBody or FmtWriteSka
 * turns it into bytes, and the animation is constructed from a memory stream or a temporary file.
 * Three failures are kept apart: inconsistent tables give one message box and an empty animation,
 * an unknown version gives an empty one silently, and data that runs out throws. FmtSkaBody output
 * starts at the version, without the magic that FmtWriteSka puts first.
 */
#include <gtest/gtest.h>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "FmtSkaFile.h"
#include "SkAnimation.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

namespace {
// Callers pass temporaries that are gone before the stream is read, so the stream must not depend
// on the caller's string staying alive.
CBaseMemoryStreamInput AnimationStream(const std::string& bytes) {
    return CBaseMemoryStreamInput(bytes.data(), uint32_t(bytes.size()), true);
}

// One track over the times (0, 0.5, 1) and a second one of one key; pose ids and an event.
FmtSka ThreeKeys(uint32_t version) {
    FmtSka ska;
    ska.version = version;
    // Each track starts with its first key and key count, both referring to the tables shared by
    // all tracks: keys 0 to 2 belong to the first track, key 3 to the second.
    ska.tracks = {{0, 3, 1, 0x16C2CE77u}, {3, 1, 0, 0xABCDu}};
    // Times need to ascend only within a track, so 0.25 may follow 1.0 where the second track
    // begins.
    ska.times = {0.0f, 0.5f, 1.0f, 0.25f};
    ska.keys = {{{1, 2, 3, 4}, {5, 6, 7, 8}}, {}, {}, {{9, 9, 9, 9}, {-1, -2, -3, -4}}};
    // This value and the three after it differ from the defaults (1, 1, 2 and 0), so a test can
    // tell a field that was read from one left alone.
    ska.duration = 2.5f;
    ska.addressMode = 0;
    ska.interpolation = 1;
    ska.poseCount = 7;
    ska.poseIds = {11, 12};
    // An event holds a time, then offset and length in the text pool: {0.75, 7, 7} selects the
    // second seven characters, "<ehigh>".
    ska.events = {{0.25f, 0, 7}, {0.75f, 7, 7}};
    ska.text = "<blink><ehigh>";
    return ska;
}

// Empty does not mean all zero: duration, address mode and interpolation keep their non-zero
// defaults.
void ExpectEmpty(const CSkAnimation& a) {
    EXPECT_EQ(a.GetTrackCount(), 0u);
    EXPECT_TRUE(a.GetTracks().empty());
    EXPECT_TRUE(a.GetKeyTimes().empty());
    EXPECT_TRUE(a.GetKeys().empty());
    EXPECT_TRUE(a.GetPoseIds().empty());
    EXPECT_TRUE(a.GetEvents().empty());
    EXPECT_TRUE(a.GetEventText().empty());
    EXPECT_EQ(a.GetDuration(), 1.0f);
    EXPECT_EQ(a.GetAddressMode(), uint32_t(CSkAnimation::Loop));
    EXPECT_EQ(a.GetInterpolation(), uint32_t(CSkAnimation::Hermite));
    EXPECT_EQ(a.GetPoseCount(), 0u);
}
}  // namespace

TEST(SkAnimation, SixteenByteVersionOneFileHasTheDefaults) {
    TestTempDir dir;
    FmtSka ska;
    ska.version = 1;
    const std::string bytes = FmtWriteSka(ska);
    // Magic, version, track count and key count take four bytes each; version 1 has no tail after
    // them.
    ASSERT_EQ(bytes.size(), 16u);
    dir.WriteFile("idle.ska", bytes);
    TestMessageBoxRecorder boxes;
    const CSkAnimation a((dir / "idle.ska").string());
    ExpectEmpty(a);
    EXPECT_TRUE(boxes.Requests().empty());
    ExpectEmpty(CSkAnimation());
}

TEST(SkAnimation, EachVersionReadsItsTailAndKeepsDefaultsForTheRest) {
    struct Case {
        uint32_t version;
        float duration;
        uint32_t addressMode, interpolation, poseCount;
        size_t poseIds, events;
    };
    // Version 2 adds the duration, 3 the address mode, 4 interpolation and pose count, 5 the pose
    // ids, 6 the events and their text. A column changes from its default in the row where its
    // field first appears.
    const Case cases[] = {
        {1, 1.0f, 1, 2, 0, 0, 0}, {2, 2.5f, 1, 2, 0, 0, 0}, {3, 2.5f, 0, 2, 0, 0, 0},
        {4, 2.5f, 0, 1, 7, 0, 0}, {5, 2.5f, 0, 1, 7, 2, 0}, {6, 2.5f, 0, 1, 7, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto in = AnimationStream(FmtSkaBody(ThreeKeys(c.version)));
        const CSkAnimation a(in);
        // The end of the stream shows that the reader took exactly this version's tail, no field
        // more or less.
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(a.GetDuration(), c.duration);
        EXPECT_EQ(a.GetAddressMode(), c.addressMode);
        EXPECT_EQ(a.GetInterpolation(), c.interpolation);
        EXPECT_EQ(a.GetPoseCount(), c.poseCount);
        EXPECT_EQ(a.GetPoseIds().size(), c.poseIds);
        EXPECT_EQ(a.GetEvents().size(), c.events);
        ASSERT_EQ(a.GetTrackCount(), 2u);
        EXPECT_EQ(a.GetTracks()[0].targetKey, CSkAnimation::kWeightTrackKey);
        EXPECT_EQ(a.GetTracks()[1].firstKey, 3u);
        EXPECT_EQ(a.GetTracks()[1].slot, 0u);
        EXPECT_EQ(a.GetKeyTimes(), (std::vector<float>{0.0f, 0.5f, 1.0f, 0.25f}));
        ASSERT_EQ(a.GetKeys().size(), 4u);
        EXPECT_EQ(a.GetKeys()[0].value[2], 3.0f);
        EXPECT_EQ(a.GetKeys()[0].tangent[3], 8.0f);
        EXPECT_EQ(a.GetKeys()[3].tangent[1], -2.0f);
    }
    auto in = AnimationStream(FmtSkaBody(ThreeKeys(6)));
    const CSkAnimation a(in);
    EXPECT_EQ(a.GetPoseIds(), (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(a.GetEvents()[1].time, 0.75f);
    EXPECT_EQ(a.GetEventText(a.GetEvents()[0]), "<blink>");
    EXPECT_EQ(a.GetEventText(a.GetEvents()[1]), "<ehigh>");
}

TEST(SkAnimation, ZeroCountsEndTheFile) {
    // Version 5 ends right after N = 0, version 6 after E = 0 and L = 0; K = 0 goes straight to the tail.
    for (uint32_t version : {5u, 6u}) {
        FmtSka ska;
        ska.version = version;
        ska.duration = 3.0f;
        const std::string body = FmtSkaBody(ska);
        // Version and two zero counts make 12 bytes, the four fixed tail fields 16 and the pose-id
        // count 4, giving 32; version 6 adds two more counts for 40.
        EXPECT_EQ(body.size(), version == 5 ? 32u : 40u);
        auto in = AnimationStream(body);
        const CSkAnimation a(in);
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(a.GetDuration(), 3.0f);
        EXPECT_TRUE(a.GetKeys().empty());
    }
}

TEST(SkAnimation, FindKeyBisectsTheTrackTimes) {
    auto in = AnimationStream(FmtSkaBody(ThreeKeys(4)));
    const CSkAnimation a(in);
    // The result is the last key whose time is not after t: past the end it stays at key 2, before
    // the first key it is -1.
    const std::pair<float, int> cases[] = {{0.25f, 0}, {0.5f, 1}, {1.0f, 2}, {2.0f, 2}, {-0.1f, -1}, {0.0f, 0}};
    for (const auto& [t, key] : cases) EXPECT_EQ(a.FindKey(t, 0), key) << t;
    // The second track's times start at its own first key.
    EXPECT_EQ(a.FindKey(0.1f, 1), -1);
    // The result counts from the track's own first key, so this is 0 and not 3.
    EXPECT_EQ(a.FindKey(0.3f, 1), 0);
    // Track 2 does not exist; an index out of range gives -1 as well, also on an animation without
    // tracks.
    EXPECT_EQ(a.FindKey(0.5f, 2), -1);
    EXPECT_EQ(CSkAnimation().FindKey(0.5f, 0), -1);
}

TEST(SkAnimation, WrongMagicIsReportedAndReadingGoesOnAMissingFileThrows) {
    TestTempDir dir;
    FmtSka ska = ThreeKeys(2);
    ska.magic = 0x12345678u;
    dir.WriteFile("odd.ska", FmtWriteSka(ska));
    TestMessageBoxRecorder boxes;
    const std::string path = (dir / "odd.ska").string();
    const CSkAnimation a(path);
    // ASSERT, because the next lines index the first request.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("SkAnimation"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("Message: Corrupted file data (File: " + path + ")"), std::string::npos);
    EXPECT_EQ(a.GetTrackCount(), 2u);
    EXPECT_EQ(a.GetDuration(), 2.5f);

    // A plain try block instead of EXPECT_THROW, since the exception's code is checked too.
    try {
        CSkAnimation missing((dir / "none.ska").string());
        ADD_FAILURE() << "no exception";
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 7);
    }
}

TEST(SkAnimation, InconsistentTablesAreReportedAndLeaveItEmpty) {
    struct Case {
        const char* name;
        void (*damage)(FmtSka&);
    };
    // Each case breaks one rule of otherwise good data. The first key 0xFFFFFFFF plus one key
    // wraps to 0 in 32 bits, so a bounds check on the plain sum would let it through. A text
    // length of 8 from offset 7 ends at 15, one past the 14 characters.
    const Case cases[] = {
        {"keys past the tables", [](FmtSka& s) { s.tracks[1].keyCount = 2; }},
        {"first key past the tables", [](FmtSka& s) { s.tracks[1].firstKey = 0xFFFFFFFFu; }},
        {"descending times", [](FmtSka& s) { s.times[2] = 0.4f; }},
        {"track without keys", [](FmtSka& s) { s.tracks[1].keyCount = 0; }},
        {"event text past the pool", [](FmtSka& s) { s.events[1].textLength = 8; }},
    };
    TestMessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FmtSka ska = ThreeKeys(6);
        c.damage(ska);
        auto in = AnimationStream(FmtSkaBody(ska));
        boxes.Clear();
        const CSkAnimation a(in);
        // Tables that were read before the fault was found must not remain either.
        ExpectEmpty(a);
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_NE(boxes.Requests()[0].text.find("Message: Corrupted file data (File: )"), std::string::npos);
    }
    // Equal neighbouring times are fine.
    FmtSka ska = ThreeKeys(6);
    ska.times[1] = 0.0f;
    auto in = AnimationStream(FmtSkaBody(ska));
    boxes.Clear();
    // With times 0, 0, 1 the later of the two equal keys is found.
    EXPECT_EQ(CSkAnimation(in).FindKey(0.0f, 0), 1);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST(SkAnimation, UnknownVersionsAreEmptyWithoutAReport) {
    TestMessageBoxRecorder boxes;
    // The values lie just below and just above the known range of 1 to 6, and at the largest
    // possible number.
    for (uint32_t version : {0u, 7u, 0xFFFFFFFFu}) {
        FmtSka ska = ThreeKeys(6);
        ska.version = version;
        auto in = AnimationStream(FmtSkaBody(ska));
        ExpectEmpty(CSkAnimation(in));
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST(SkAnimation, TruncatedFilesAndOversizedCountsThrow) {
    const std::string body = FmtSkaBody(ThreeKeys(6));
    // No proper prefix is acceptable, since each byte of a version 6 body belongs to a required
    // field.
    for (size_t n = 0; n < body.size(); ++n) {
        auto in = AnimationStream(body.substr(0, n));
        // The variable needs its name: CSkAnimation(in) as a statement would declare a new
        // default-constructed variable called in and read nothing.
        EXPECT_THROW(CSkAnimation a(in), CBaseStreamException) << n;
    }
    // Track, key, pose-id, event and text counts the data cannot hold.
    const size_t keyCount = 4 + 4 + 2 * 16;
    // Skips the key count, four keys of 36 bytes (time, value and tangent) and the 16 bytes of
    // fixed tail fields: 40 + 4 + 144 + 16 = 204.
    const size_t poseCount = keyCount + 4 + 4 * 36 + 16;
    const size_t eventCount = poseCount + 4 + 8;
    // Offset 4 is the track count, right after the version; the last one skips the event count and
    // two events of 8 bytes to reach the text length.
    for (size_t offset : {size_t(4), keyCount, poseCount, eventCount, eventCount + 4 + 16}) {
        std::string huge = body;
        // Little-endian 0x7FFFFFFF. The explicit length keeps the replacement at four bytes, so
        // later offsets do not shift.
        huge.replace(offset, 4, std::string("\xFF\xFF\xFF\x7F", 4));
        auto in = AnimationStream(huge);
        EXPECT_THROW(CSkAnimation a(in), CBaseStreamException) << offset;
    }
}

TEST(SkAnimation, SeedFilesLoadWhole) {
    TestTempDir dir;
    TestMessageBoxRecorder boxes;
    for (const auto& [name, bytes] : FmtSkaSeedFiles()) {
        dir.WriteFile(name, bytes);
        const CSkAnimation a((dir / name).string());
        EXPECT_EQ(a.GetTrackCount(), 2u) << name;
    }
    // Checked once after the loop, so a report from any of the seed files fails the test.
    EXPECT_TRUE(boxes.Requests().empty());
}
