/*
 * Checks how a positioned entity is built, stored, moved, turned and hit. The record tests build
 * bytes with FmtBlobWriter, wrap them in an input stream, hand that to a TestPlaced constructor
 * and compare the outcome through ExpectPlaced; the save test goes the other way and compares
 * written bytes. The behaviour tests attach recorders that append text lines to a WorldLog, so
 * both the set of calls and their order are compared. Each test declares its WorldGameData first,
 * so it outlives the streams, logs and listeners declared after it. The spatial index is reached
 * through the global CGdEntityQuadTree instance, not through the entity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdWorldGrid.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"

namespace {
constexpr uint32_t kFigure = CGdEntity::CATEGORY_FIGURE;
constexpr float kPi = 3.1415927f;

// The entity base's part of a map record after category and sub-category: version 2, no aspects.
const std::string kMapEntityPart = FmtBlobWriter().U8(2).U16(0).Data();

// Appends x, y, z as three floats, 12 bytes, and returns the same writer so that further fields
// can be chained behind a vector.
FmtBlobWriter& Vec(FmtBlobWriter& w, const CMatVector3& v) {
    return w.F32(v.x).F32(v.y).F32(v.z);
}

// The entity base's part of a save-game record of `entity` (everything its own Save writes after
// category and sub-category), taken from a save of the entity whose positioned part is known to be 62 bytes.
std::string SaveEntityPart(const CGdEntityPositioned& entity) {
    // The 8 bytes cut from the front are category and sub-category, 4 each. The 62 cut from the
    // end are version 1, world position 12, vis position 12, angles 12, box 24 and flags 1. Adding
    // a field to the save record changes the 62, and the slice would then be wrong for each record
    // built on it.
    CBaseMemoryStreamOutput out;
    entity.Save(out, 2, nullptr);
    const std::string bytes = BytesOf(out);
    return bytes.substr(8, bytes.size() - 8 - 62);
}

// Gives the message of a runtime_error, or an empty string when the call returns normally, so
// comparing with a non-empty message also fails if nothing was thrown. Exceptions of other types
// pass through to the test.
std::string RuntimeErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// Turns each callback into one line of text. The log is held by reference and must outlive the
// listener. Floats go through std::to_string, which prints six decimals: a move from 10 to 50
// reads "world 10.000000 -> 50.000000".
class RecordingPositionedListener : public CGdEntityPositionedListener {
public:
    explicit RecordingPositionedListener(WorldLog& log) : m_Log(log) {}
    void OnEntityDestroyed(CGdEntity*) override { m_Log.push_back("entity destroyed"); }
    void OnPositionedDestroyed(CGdEntityPositioned* entity) override {
        // The index is queried from inside the callback, so the line records whether the entity
        // could still be found at that moment of its destruction.
        const bool indexed = CGdEntityQuadTree::GetInstance()->FindEntry(entity) != nullptr;
        m_Log.push_back(std::string("positioned destroyed") + (indexed ? ", still indexed" : ""));
    }
    void OnDialogChanged(CGdEntityPositioned*) override { m_Log.push_back("dialog"); }
    void OnLootRemoved(CGdEntityPositioned*) override { m_Log.push_back("loot"); }
    void OnWorldPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override {
        m_Log.push_back("world " + std::to_string(previous.x) + " -> " +
                        std::to_string(entity->GetWorldPosition().x));
    }
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override {
        m_Log.push_back("vis " + std::to_string(previous.x) + " -> " +
                        std::to_string(entity->GetVisPosition().x));
    }
    // Only the y angle is written, so a change of pitch or roll adds a line that still shows the
    // heading.
    void OnRotationChanged(CGdEntityPositioned*, const CMatEulerAngles& angle) override {
        m_Log.push_back("rotation " + std::to_string(angle.y));
    }

private:
    WorldLog& m_Log;
};

struct SExpected {
    CMatVector3 world;
    CMatVector3 vis;
    CMatEulerAngles angle;
};

// Positions must match exactly, angles within the few units in the last place that EXPECT_FLOAT_EQ
// allows. The order is compared too, because the same three angles under another order are a
// different rotation.
void ExpectPlaced(const CGdEntityPositioned& entity, const SExpected& e) {
    EXPECT_EQ(entity.GetWorldPosition(), e.world);
    EXPECT_EQ(entity.GetVisPosition(), e.vis);
    EXPECT_FLOAT_EQ(entity.GetAngle().x, e.angle.x);
    EXPECT_FLOAT_EQ(entity.GetAngle().y, e.angle.y);
    EXPECT_FLOAT_EQ(entity.GetAngle().z, e.angle.z);
    EXPECT_EQ(entity.GetAngle().order, e.angle.order);
}

// The rotation of order-0 angles equals that of the order-1 angles they were converted to.
void ExpectSameRotation(const CMatEulerAngles& order0, const CMatEulerAngles& converted) {
    const CMatMatrix33 a = CMatMatrix33::FromEulerAngles(order0);
    const CMatMatrix33 b = CMatMatrix33::FromEulerAngles(converted);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}
}  // namespace

TEST(GdEntityPositioned, NewEntityStartsPlacedAndIndexed) {
    WorldGameData game;
    game.NewWorld(256, 256);
    TestPlaced& entity = game.NewPlaced(kFigure, {10.0f, 2.0f, 20.0f}, 1.5f);
    // Both positions start at the given point, and the one angle passed in becomes the heading, y,
    // with pitch and roll 0 and order 1.
    ExpectPlaced(entity, {{10, 2, 20}, {10, 2, 20}, {0, 1.5f, 0, 1}});
    EXPECT_EQ(entity.GetBoundingBox(), CGeoAABox(-1, 0, -1, 1, 10, 1));
    EXPECT_EQ(entity.GetFlags(), 0);
    EXPECT_EQ(entity.GetBoundingBoxMaxY(), 10.0f);
    ASSERT_NE(CGdEntityQuadTree::GetInstance()->FindEntry(&entity), nullptr);

    CGdTarget target;
    entity.FillTarget(target);
    EXPECT_EQ(target.Ref, CGdEntityRef(0, 0, entity.GetID()));
    EXPECT_EQ(target.X, 10.0f);
    // The target is a point on the ground plane: its Y takes the world z of 20, not the height of
    // 2.
    EXPECT_EQ(target.Y, 20.0f);

    EXPECT_EQ(entity.GetPathRect(), nullptr);
    // One GetPathRect call leads to one question to the path source, put as x and z; with no
    // rectangle to give, the result above is null.
    EXPECT_EQ(game.paths.asked, (std::vector<std::pair<float, float>>{{10.0f, 20.0f}}));
}

TEST(GdEntityPositioned, MapRecordsOfEveryVersionReadIntoTodaysForm) {
    WorldGameData game;
    // The vectors share no component value, so a reader that mixes up fields or keeps the dropped
    // vector cannot match by chance.
    const CMatVector3 w(1.5f, 2.5f, 3.5f), v(4.0f, 5.0f, 6.0f), dropped(7.0f, 8.0f, 9.0f);
    const CMatEulerAngles order0{0.3f, 0.5f, 0.2f, 0};
    CMatEulerAngles converted = CMatMatrix33::FromEulerAngles(order0).ToEulerAngles(1);
    // The order is set here so that the expected value carries 1 whatever ToEulerAngles stored in
    // it.
    converted.order = 1;
    struct Case {
        int version;
        std::string fields;
        SExpected expected;
    };
    // Every map version starts with the world position, so the helper writes that and leaves the
    // rest to the callback of the case.
    auto rec = [&](auto build) {
        FmtBlobWriter b;
        Vec(b, w);
        build(b);
        return b.Data();
    };
    // Only version 9 has a vis position of its own; older records take the world position for
    // both. Version 7 holds a second vector that is read and thrown away, and versions 3 to 5 end
    // in a float treated the same way. Version 4 angles are converted from order 0 to order 1.
    // Version 3 yields a heading only, from whichever of its first two floats is set: 0.5, 0, 0
    // and 0, 0.7, 0 give headings 0.5 and 0.7. Versions 1 to 3 keep order 0.
    const std::vector<Case> cases = {
        {9,
         rec([&](FmtBlobWriter& b) { Vec(b, v).F32(0.1f).F32(0.2f).F32(0.3f); }),
         {w, v, {0.1f, 0.2f, 0.3f, 1}}},
        {8, rec([&](FmtBlobWriter& b) { b.F32(0.1f).F32(0.2f).F32(0.3f); }), {w, w, {0.1f, 0.2f, 0.3f, 1}}},
        {7,
         rec([&](FmtBlobWriter& b) { Vec(b, dropped).F32(0.1f).F32(0.2f).F32(0.3f); }),
         {w, w, {0.1f, 0.2f, 0.3f, 1}}},
        {6, rec([&](FmtBlobWriter& b) { b.F32(0.1f).F32(0.2f).F32(0.3f); }), {w, w, {0.1f, 0.2f, 0.3f, 1}}},
        {5,
         rec([&](FmtBlobWriter& b) { b.F32(0.1f).F32(0.2f).F32(0.3f).F32(99.0f); }),
         {w, w, {0.1f, 0.2f, 0.3f, 1}}},
        {4,
         rec([&](FmtBlobWriter& b) { b.F32(order0.x).F32(order0.y).F32(order0.z).F32(99.0f); }),
         {w, w, converted}},
        {3,
         rec([&](FmtBlobWriter& b) { b.F32(0.5f).F32(0.0f).F32(0.0f).F32(99.0f); }),
         {w, w, {0.0f, 0.5f, 0.0f, 0}}},
        {3,
         rec([&](FmtBlobWriter& b) { b.F32(0.0f).F32(0.7f).F32(0.0f).F32(99.0f); }),
         {w, w, {0.0f, 0.7f, 0.0f, 0}}},
        {2, rec([&](FmtBlobWriter& b) { b.F32(0.9f); }), {w, w, {0.0f, 0.9f, 0.0f, 0}}},
        // A heading of 180 degrees.
        {1,
         rec([&](FmtBlobWriter& b) { b.U16(180); }),
         {w, w, {0.0f, float(180.0 * double(0.017453292f)), 0.0f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes = kMapEntityPart + FmtBlobWriter().U8(uint8_t(c.version)).Data() + c.fields;
        CBaseMemoryStreamInput in = InputOf(bytes);
        // Mode 1 selects the map layout. The category comes as an argument, which is why the bytes
        // begin at the entity part.
        TestPlaced entity(kFigure, in, 1);
        // Reaching the end proves that discarded fields were really consumed; a leftover float
        // would shift whatever follows in a longer stream.
        EXPECT_TRUE(in.IsEof());
        ExpectPlaced(entity, c.expected);
        // A map record keeps the starting box until the entity's class sets one.
        EXPECT_EQ(entity.GetBoundingBox(), CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(entity.GetFlags(), 0);
    }
    // The version 4 expectation comes from the matrix conversion itself, so this checks separately
    // that the conversion kept the rotation.
    ExpectSameRotation(order0, converted);

    // The versions just outside 1 to 9. The 40 zero bytes cover the longest body, 36 bytes in
    // version 9, so the error comes from the version and not from a stream that ran out.
    for (int version : {0, 10}) {
        const std::string bytes =
            kMapEntityPart + FmtBlobWriter().U8(uint8_t(version)).Data() + std::string(40, '\0');
        CBaseMemoryStreamInput in = InputOf(bytes);
        EXPECT_EQ(RuntimeErrorOf([&] { TestPlaced entity(kFigure, in, 1); }),
                  "CGdEntity::CGdEntityPositioned: mapfile: wrong version!");
    }
}

TEST(GdEntityPositioned, SaveGameRecordsOfEveryVersionReadIntoTodaysForm) {
    WorldGameData game;
    TestPlaced& source = game.NewPlaced(kFigure, {0, 0, 0});
    const std::string entityPart = SaveEntityPart(source);
    const CMatVector3 w(1.5f, 2.5f, 3.5f), v(4.0f, 5.0f, 6.0f);
    const CGeoAABox box(-2, -3, -4, 2, 3, 4);
    const CMatEulerAngles order0{0.3f, 0.5f, 0.2f, 0};
    CMatEulerAngles converted = CMatMatrix33::FromEulerAngles(order0).ToEulerAngles(1);
    converted.order = 1;
    // Differs from the map helper in what follows the middle part: the box is always stored, and a
    // flags byte of 3 where the version has one.
    auto rec = [&](int version, auto middle, bool flags) {
        FmtBlobWriter b;
        b.U8(uint8_t(version));
        Vec(b, w);
        middle(b);
        Vec(b, box.min);
        Vec(b, box.max);
        if (flags) b.U8(3);
        return b.Data();
    };
    // Save versions are numbered apart from map versions: the position and angle fields of save
    // version n are those of map version n + 2, so save 7 matches map 9 and save 2 matches map 4.
    // Version 5 has the vector that is read and dropped, version 3 the trailing float. Version 2
    // has no flags byte, hence the expected 0.
    const struct {
        int version;
        std::string fields;
        SExpected expected;
        uint8_t flags;
    } cases[] = {
        {7,
         rec(
             7, [&](FmtBlobWriter& b) { Vec(b, v).F32(0.1f).F32(0.2f).F32(0.3f); }, true),
         {w, v, {0.1f, 0.2f, 0.3f, 1}},
         3},
        {6,
         rec(
             6, [&](FmtBlobWriter& b) { b.F32(0.1f).F32(0.2f).F32(0.3f); }, true),
         {w, w, {0.1f, 0.2f, 0.3f, 1}},
         3},
        {5,
         rec(
             5, [&](FmtBlobWriter& b) { Vec(b, v).F32(0.1f).F32(0.2f).F32(0.3f); }, true),
         {w, w, {0.1f, 0.2f, 0.3f, 1}},
         3},
        {4,
         rec(
             4, [&](FmtBlobWriter& b) { b.F32(0.1f).F32(0.2f).F32(0.3f); }, true),
         {w, w, {0.1f, 0.2f, 0.3f, 1}},
         3},
        {3,
         rec(
             3, [&](FmtBlobWriter& b) { b.F32(0.1f).F32(0.2f).F32(0.3f).F32(9.0f); }, true),
         {w, w, {0.1f, 0.2f, 0.3f, 1}},
         3},
        {2,
         rec(
             2, [&](FmtBlobWriter& b) { b.F32(order0.x).F32(order0.y).F32(order0.z).F32(9.0f); }, false),
         {w, w, converted},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes = entityPart + c.fields;
        CBaseMemoryStreamInput in = InputOf(bytes);
        TestPlaced entity(kFigure, in, 2);
        EXPECT_TRUE(in.IsEof());
        ExpectPlaced(entity, c.expected);
        EXPECT_EQ(entity.GetBoundingBox(), box);
        EXPECT_EQ(entity.GetFlags(), c.flags);
    }
    // The versions just outside 2 to 7, padded with 80 zero bytes, more than the 61 that follow
    // the version byte in the longest record.
    for (int version : {1, 8}) {
        const std::string bytes =
            entityPart + FmtBlobWriter().U8(uint8_t(version)).Data() + std::string(80, '\0');
        CBaseMemoryStreamInput in = InputOf(bytes);
        EXPECT_EQ(RuntimeErrorOf([&] { TestPlaced entity(kFigure, in, 2); }),
                  "CGdEntity::CGdEntityPositioned: savegame: wrong version!");
    }
}

TEST(GdEntityPositioned, SavedRecordsHoldTheirFieldsAndReadBack) {
    WorldGameData game;
    TestPlaced& entity = game.NewPlaced(kFigure, {1, 2, 3}, 0.25f);
    // The three angles get different values so that their stored order, pitch, heading, roll,
    // shows in the bytes.
    entity.SetPitch(0.5f, true);
    entity.SetRoll(0.75f, true);
    entity.SetBoundingBox(CGeoAABox(-2, 0, -2, 2, 4, 2));
    entity.SetFlags(1);

    CBaseMemoryStreamOutput map;
    entity.Save(map, 1, nullptr);
    FmtBlobWriter expected;
    // A full map record: category, sub-category, entity part, version 9, both positions and the
    // angles. Box and flags are set on the entity but do not appear here.
    expected.U32(kFigure).U32(0).Bytes(kMapEntityPart).U8(9);
    Vec(expected, {1, 2, 3});
    Vec(expected, {1, 2, 3}).F32(0.5f).F32(0.25f).F32(0.75f);
    EXPECT_EQ(BytesOf(map), expected.Data());

    CBaseMemoryStreamOutput save;
    entity.Save(save, 2, nullptr);
    // Only the positioned part is spelled out, 62 bytes, and compared with the end of the save.
    FmtBlobWriter tail;
    tail.U8(7);
    Vec(tail, {1, 2, 3});
    Vec(tail, {1, 2, 3}).F32(0.5f).F32(0.25f).F32(0.75f).F32(-2).F32(0).F32(-2).F32(2).F32(4).F32(2).U8(1);
    const std::string saved = BytesOf(save);
    // Must stop the test here: with a shorter save the unsigned subtraction in the next line would
    // wrap around.
    ASSERT_GT(saved.size(), tail.Size());
    EXPECT_EQ(saved.substr(saved.size() - tail.Size()), tail.Data());

    for (const auto& [bytes, mode] : {std::pair{BytesOf(map), 1}, std::pair{saved, 2}}) {
        // The first 8 bytes, category and sub-category, are skipped because the constructor gets
        // the category as an argument and reads from the entity part on.
        CBaseMemoryStreamInput in = InputOf(bytes.substr(8));
        TestPlaced loaded(kFigure, in, mode);
        EXPECT_TRUE(in.IsEof());
        ExpectPlaced(loaded, {{1, 2, 3}, {1, 2, 3}, {0.5f, 0.25f, 0.75f, 1}});
        // A map record carries neither box nor flags, so these can only be compared after reading
        // a save.
        if (mode == 2) {
            EXPECT_EQ(loaded.GetBoundingBox(), entity.GetBoundingBox());
            EXPECT_EQ(loaded.GetFlags(), 1);
        }
    }
}

TEST(GdEntityPositioned, DumpAndCrcFollowTheRecord) {
    WorldGameData game;
    TestPlaced& entity = game.NewPlaced(kFigure, {1.5f, 0.0f, -2.0f}, 0.0f);
    entity.SetFlags(1);

    // The feed: the entity base's feed, then both positions, the angles, the box and the flags.
    CBaseMemoryStreamOutput base;
    // The qualified name bypasses the override, so the stream receives the base's share alone. The
    // same Crc method feeds a memory stream here and a checksum further down.
    entity.CGdEntity::Crc(base);
    FmtBlobWriter fields;
    Vec(fields, entity.GetWorldPosition());
    Vec(fields, entity.GetVisPosition()).F32(0).F32(0).F32(0);
    Vec(fields, {-1, 0, -1});
    Vec(fields, {1, 10, 1}).U8(1);
    // Base bytes and positioned fields are joined and summed in one go; the order of the fields
    // matters, since swapping two of them gives another checksum.
    const std::string feed = BytesOf(base) + fields.Data();
    const uint32_t crc = CBaseChecksum32(feed.data(), uint32_t(feed.size()), 0).GetRegister();
    CBaseChecksum32 actual;
    entity.Crc(actual);
    EXPECT_EQ(actual.GetRegister(), crc);

    CBaseStringTextOutput dump;
    entity.DebugDump(dump);
    const std::string& text = dump.GetText();
    // rfind with start 0 can match only at the very beginning, so this is a prefix test: header,
    // checksum, then the dump of the entity base.
    EXPECT_EQ(text.rfind("# EntityPositioned #\nCrc: " + std::to_string(crc) + "\n# Entity #\n", 0), 0u)
        << text;
    // Positions and box corners appear twice, once as readable numbers and once as FloatBits
    // integers, which show the exact value that the checksum was fed. The flags line holds the
    // byte 1 itself, not the digit.
    for (const std::string& line :
         {std::string("WorldPosition x, y, z: 1.5, 0, -2\n"),
          "WorldPosition x, y, z: " + std::to_string(FloatBits(1.5f)) + ", 0, " +
              std::to_string(FloatBits(-2.0f)) + "\n",
          std::string("Angle: 0 / 0 / 0\n"), std::string("BoundingBox maximum (x, y, z): 1, 10, 1\n"),
          "BoundingBox minimum U (x, y, z): " + std::to_string(FloatBits(-1.0f)) + ", 0, " +
              std::to_string(FloatBits(-1.0f)) + "\n",
          std::string("Flags: \x01\n# \\EntityPositioned #\n")}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(GdEntityPositioned, LookAtTurnsTowardThePoint) {
    WorldGameData game;
    TestPlaced& entity = game.NewPlaced(kFigure, {10, 0, 10}, 0.3f);
    WorldLog log;
    RecordingPositionedListener listener(log);
    entity.AddListener(&listener, "test");
    // The expected heading is π − atan2(dx, dz), with the second coordinate of the point being
    // world z. From (10, 10) to (0, 10), dx is −10 and dz is 0, which gives π + π/2, about 4.71.
    // The cases run in sequence on one entity, and the first relies on the starting heading of
    // 0.3.
    const struct {
        CMatVector2 point;
        float heading;
        size_t notifications;
    } cases[] = {
        {{10, 10}, 0.3f, 0},                                        // its own position: nothing
        {{10, 20}, kPi, 1},                                         // straight along +z
        {{10, 0}, float(double(kPi) - std::atan2(0.0, -10.0)), 1},  // along −z
        {{0, 10}, float(double(kPi) + std::atan2(1.0, 0.0)), 1},    // along −x
    };
    for (const auto& c : cases) {
        log.clear();
        entity.LookAt(c.point);
        EXPECT_FLOAT_EQ(entity.GetAngle().y, c.heading);
        EXPECT_EQ(log.size(), c.notifications);
    }

    log.clear();
    entity.LookAt3D({10, 10, 20});
    EXPECT_FLOAT_EQ(entity.GetAngle().y, kPi);
    // Pitch is minus atan2 of the rise over the ground distance: 10 up and 10 along gives −π/4, so
    // looking up is negative. The one call sends three rotation notices.
    EXPECT_FLOAT_EQ(entity.GetAngle().x, float(-std::atan2(10.0, 10.0)));
    EXPECT_EQ(log.size(), 3u);

    log.clear();
    // The second argument true keeps the listeners silent; without it each setter sends one
    // notice.
    entity.SetAngle(1.0f, true);
    entity.SetPitch(1.0f, true);
    entity.SetRoll(1.0f, true);
    EXPECT_TRUE(log.empty());
    entity.SetAngle(2.0f);
    entity.SetPitch(2.0f);
    entity.SetRoll(2.0f);
    EXPECT_EQ(log.size(), 3u);
    // The listener is declared after game and is destroyed before it, so it has to leave the
    // entity's list first.
    entity.RemoveListener(&listener);
}

TEST(GdEntityPositioned, MovingUpdatesIndexPositionsAndListeners) {
    WorldGameData game;
    game.NewWorld(256, 256);
    TestPlaced& entity = game.NewPlaced(kFigure, {10, 0, 10}, 0.0f);
    entity.SetPitch(0.2f, true);
    entity.SetAngle(0.4f, true);
    entity.SetRoll(0.1f, true);
    WorldLog log;
    RecordingPositionedListener listener(log);
    entity.AddListener(&listener, "test");

    entity.SetPosition({50, 1, 60});
    // One move reports the world position first and the vis position second, each with its own
    // previous value.
    EXPECT_EQ(log, (WorldLog{"world 10.000000 -> 50.000000", "vis 10.000000 -> 50.000000"}));
    // Without terrain flags the index uses the rotation Rx·Ry·Rz of the angles, whatever their order.
    CMatMatrix43 expected;
    // Order 0 is given on purpose although the entity's angles have order 1; the check after the
    // box comparison shows that moving left the entity's own angles and order untouched.
    expected.SetRotation(CMatMatrix33::FromEulerAngles({0.2f, 0.4f, 0.1f, 0}));
    expected.t = {50, 1, 60};
    const CGdEntityQuadTree::SEntry* entry = CGdEntityQuadTree::GetInstance()->FindEntry(&entity);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->box, entity.GetBoundingBox().Transform(expected));
    EXPECT_EQ(entity.GetAngle(), (CMatEulerAngles{0.2f, 0.4f, 0.1f, 1}));

    // A new box re-enters the index.
    entity.SetBoundingBox(CGeoAABox(-5, 0, -5, 5, 1, 5));
    CGeoAABox clipped = CGeoAABox(-5, 0, -5, 5, 1, 5).Transform(entity.GetTransform());
    // The index keeps no part of the box below y 0, so the expected minimum is raised to it. The
    // tilted 10 by 10 box needs this; the narrower one above did not.
    clipped.min.y = std::max(clipped.min.y, 0.0f);
    EXPECT_EQ(CGdEntityQuadTree::GetInstance()->FindEntry(&entity)->box, clipped);

    log.clear();
    entity.NotifyDialogChanged();
    entity.NotifyLootRemoved();
    EXPECT_EQ(log, (WorldLog{"dialog", "loot"}));
    EXPECT_TRUE(entity.HasListener(&listener));
    EXPECT_TRUE(entity.GetListeners().Has(&listener));

    log.clear();
    delete &entity;
    // The positioned part reports first, while the index can still find the entity, and the entity
    // base after it. By the time delete returns the index is empty. The reference must not be used
    // from here on.
    EXPECT_EQ(log, (WorldLog{"positioned destroyed, still indexed", "entity destroyed"}));
    EXPECT_EQ(CGdEntityQuadTree::GetInstance()->GetEntityCount(), 0u);
}

TEST(GdEntityPositioned, TerrainFlagsStandTheEntityOnTheGround) {
    WorldGameData game;
    CGdWorld& world = game.NewWorld(256, 256);
    game.Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    // A slope rising along x from column 20 to 30, flat elsewhere.
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) {
            // Each column from 20 to 30 adds 0.7: column 25 is 3.5 high, and from column 30 on the
            // ground is level at 7. The heights go into the grid and reach the world with the
            // Commit.
            grid.SetHeight({float(column), float(row)}, float(std::clamp(column, 20, 30) - 20) * 0.7f);
        }
    }
    world.Commit(grid);
    const CMatVector3 normal = world.GetHeightField().GetNormal(20, 20);
    // Makes sure the ground is really tilted, as an upright entity would otherwise pass too. A
    // rise of 0.7 over a step of 1.4 gives a normal with y of about 0.89.
    ASSERT_LT(normal.y, 0.95f);

    TestPlaced& standing = game.NewPlaced(kFigure, {0, 0, 0}, 0.0f);
    standing.SetFlags(CGdEntityPositioned::FLAG_STAND_ON_NORMAL);
    // Grid steps are 1.4 wide, so 20.5 × 1.4 = 28.7 is the middle of cell 20, the one whose normal
    // was taken above.
    standing.SetVisPosition({20.5f * 1.4f, 0, 20.5f * 1.4f});
    const CMatMatrix43 transform = standing.GetTransform();
    // Row 1 of the matrix is the entity's own up axis, which must lie along the ground normal.
    EXPECT_NEAR(transform.m[1][0], normal.x, 1e-5f);
    EXPECT_NEAR(transform.m[1][1], normal.y, 1e-5f);
    EXPECT_NEAR(transform.m[1][2], normal.z, 1e-5f);

    // Flat ground: the heading comes back within [0, 2π), pitch and roll stay 0.
    TestPlaced& flat = game.NewPlaced(kFigure, {0, 0, 0}, -1.0f);
    flat.SetFlags(CGdEntityPositioned::FLAG_STAND_ON_NORMAL);
    flat.SetVisPosition({300, 0, 300});
    // Standing on the ground recomputes the angles, so −1 comes back as about 5.283, the same
    // direction one full turn on.
    EXPECT_NEAR(flat.GetAngle().y, -1.0f + 6.2831855f, 1e-5f);
    EXPECT_NEAR(flat.GetAngle().x, 0.0f, 1e-6f);
    EXPECT_NEAR(flat.GetAngle().z, 0.0f, 1e-6f);
    EXPECT_EQ(flat.GetAngle().order, 1);

    // Off the terrain there is no normal: the entity stands upright instead of turning to NaN.
    for (uint8_t flags : {uint8_t(1), uint8_t(2), uint8_t(3)}) {
        TestPlaced& outside = game.NewPlaced(kFigure, {0, 0, 0}, 0.5f);
        outside.SetFlags(flags);
        // Outside on both axes: x is negative, and z 500 lies past 256 × 1.4 = 358.4.
        outside.SetPosition({-20, 0, 500});
        EXPECT_NEAR(outside.GetAngle().y, 0.5f, 1e-5f) << int(flags);
        EXPECT_NEAR(outside.GetAngle().x, 0.0f, 1e-6f);
        EXPECT_NE(CGdEntityQuadTree::GetInstance()->FindEntry(&outside), nullptr);
    }

    // Flag 0 leaves the angles alone.
    TestPlaced& plain = game.NewPlaced(kFigure, {0, 0, 0}, -1.0f);
    // The same slope as for the first entity. The heading stays exactly −1, not wrapped to 5.283,
    // which shows that the angles were not recomputed.
    plain.SetVisPosition({20.5f * 1.4f, 0, 20.5f * 1.4f});
    EXPECT_EQ(plain.GetAngle().y, -1.0f);
}

TEST(GdEntityPositioned, HitsPassToAttackerAbilitiesAndSpells) {
    WorldGameData game;
    WorldLog& log = game.spells.log;
    TestPlaced& victim = game.NewPlaced(kFigure, {1, 0, 1});
    TestPlaced& attacker = game.NewPlaced(kFigure, {2, 0, 2});
    TestPlaced& victimSpell = game.NewPlaced(CGdEntity::CATEGORY_SPELL, {0, 0, 0});
    TestPlaced& attackerSpell = game.NewPlaced(CGdEntity::CATEGORY_SPELL, {0, 0, 0});
    // Creating an ability enters it in its owner's list in order of creation; GetAbilities()[0]
    // below is number 71.
    new RecordingAbility(victim, 71, log);
    auto* second = new RecordingAbility(victim, 72, log);
    new RecordingAbility(attacker, 81, log);
    victim.AddSpellLink(victimSpell.GetID(), 5);
    victim.AddSpellLink(999, 6);  // a spell that is gone
    attacker.AddSpellLink(attackerSpell.GetID(), 7);
    const std::string v = std::to_string(victim.GetID()), a = std::to_string(attacker.GetID());

    CGdDamageList damage{{1, 10.0f}};
    EXPECT_EQ(victim.Hit(attacker.GetID(), 4, damage), 0.0f);
    // The attacker's side goes first, abilities before spells, then the victim's side in the same
    // order. The link to spell 999 leaves no line: a spell that cannot be found is skipped.
    EXPECT_EQ(log, (WorldLog{"ability 81 hit " + v + " flag 4",
                             "spell " + std::to_string(attackerSpell.GetID()) + " hit " + v,
                             "ability 71 hit by " + a + " flag 4", "ability 72 hit by " + a + " flag 4",
                             "spell " + std::to_string(victimSpell.GetID()) + " hit by " + a}));
    // The damage list is passed along by reference, so changes made on the way are visible to the
    // caller: 10 went in and 12 comes out.
    EXPECT_EQ(damage[0].amount, 12.0f);

    // An unknown attacker is passed as none; a victim that dies during its abilities stops them at once.
    log.clear();
    // Ability 71 kills the victim while handling the hit, so ability 72 and the victim's spell are
    // not called. The victim stays dead for the checks that follow.
    dynamic_cast<RecordingAbility*>(victim.GetAbilities()[0])->killsOwner = true;
    victim.Hit(12345, 0, damage);
    EXPECT_EQ(log, (WorldLog{"ability 71 hit by none flag 0"}));
    (void)second;

    // A dead target hears nothing of the attacker's abilities or spells.
    log.clear();
    attacker.OnHitDealt(&victim, 1, damage);
    EXPECT_TRUE(log.empty());

    log.clear();
    attacker.OnKilled(&victim);
    EXPECT_EQ(log, (WorldLog{"ability 81 killed " + v,
                             "spell " + std::to_string(attackerSpell.GetID()) + " killed " + v}));
    log.clear();
    // A dead attacker's abilities still hear of the kill, but its spells no longer do.
    attacker.alive = false;
    attacker.OnKilled(&victim);
    EXPECT_EQ(log, (WorldLog{"ability 81 killed " + v}));
}
