// Projectiles in flight and in their records: straight and arc flight, following a figure, aiming at a
// building, and the save-game and map records of every class.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdAspectCollision.h"
#include "GdBuilding.h"
#include "GdEntityPositionListRanged.h"
#include "GdFactoryServices.h"
#include "GdFactoryTestKit.h"
#include "GdProjectileArrow.h"
#include "GdProjectileEffects.h"
#include "GdProjectileFireBall.h"
#include "GdProjectileRockBullet.h"
#include "GdProjectileTestKit.h"
#include "GdReadReplacements.h"
#include "TestMessageBox.h"

namespace {
class ProjectileFlightTest : public ProjectileWorldTest {};

// A fresh checksum for each call, so the values of two entities can be compared directly.
uint32_t ProjectileCrcOf(const CGdEntity& entity) {
    CBaseChecksum32 crc;
    entity.Crc(crc);
    return crc.GetRegister();
}

std::string ProjectileDumpOf(const CGdEntity& entity) {
    CBaseStringTextOutput dump;
    entity.DebugDump(dump);
    return dump.GetText();
}

// The saved positioned-entity part of a projectile, which its own parts follow.
std::string ProjectilePositionedPart(const CGdProjectileBase& projectile, int mode) {
    CBaseMemoryStreamOutput out;
    // The qualified name bypasses virtual dispatch, so the projectile's own parts are left out.
    // The length of the result tells the tests below where those parts begin in a full record.
    projectile.CGdEntityPositioned::Save(out, mode, nullptr);
    return Bytes(out);
}
}  // namespace

// Speed 10 × 0.1 makes one unit a step. The distance of 3.5 leaves half a unit after three steps,
// which checks that the last step is shortened and does not overshoot.
TEST_F(ProjectileFlightTest, AStraightShotMovesSpeedTimesATenthAStepAndLandsExactlyOnItsEndPoint) {
    auto* bolt = Launch<CGdProjectileElemental>(caster->GetID(), 1, Ground(13.5f, 10.0f), 10.0f, kProjElemental, 1.0f);
    // Kept apart because the bolt is deleted on arrival and its pointer is then dead.
    const uint32_t id = bolt->GetID();
    EXPECT_EQ(bolt->GetWorldPosition(), CMatVector3(10.0f, 0.0f, 10.0f));
    EXPECT_EQ(bolt->GetEndPosition(), CMatVector3(13.5f, 0.0f, 10.0f));
    for (const float x : {11.0f, 12.0f, 13.0f}) {
        Step();
        // An assertion, not an expectation: the next line would otherwise read a deleted bolt.
        ASSERT_TRUE(Exists(id));
        EXPECT_FLOAT_EQ(bolt->GetWorldPosition().x, x);
    }
    // Half a step short: it lands on the point and arrives in the same step.
    Step();
    EXPECT_FALSE(Exists(id));
}

// The length factor is distance / 50, held between 0.1 and 2.0, and the peak is 20 times that. At
// progress p the height is peak × (1 − (1 − 2p)²). A distance of 4 gives 0.08, raised to 0.1 and
// so a peak of 2; 110 gives 2.2, cut to 2.0 and so a peak of 40.
TEST_F(ProjectileFlightTest, AnArcRisesByItsHeightTimesTheClampedLengthFactorOverTheStraightLine) {
    struct SCase {
        float distance;
        uint32_t steps;
        float height;  // arc height 20, length scale 50
        float peak;
    };
    const SCase cases[] = {
        {20.0f, 10, 8.0f, 8.0f},     // half way: 20 × 0.4
        {20.0f, 5, 6.0f, 8.0f},      // a quarter: 20 × 0.4 × (1 − 0.5²)
        {40.0f, 20, 16.0f, 16.0f},   // half way: 20 × 0.8
        {4.0f, 2, 2.0f, 2.0f},       // a short shot flattens to 0.1
        {110.0f, 55, 40.0f, 40.0f},  // a long one is capped at 2.0
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.distance);
        // At speed 10 a step covers one unit, so the number of steps equals the distance flown.
        auto* rock = Launch<CGdProjectileRockBullet>(5u, caster->GetID(), uint8_t(1), Ground(10.0f + c.distance, 10.0f),
                                                     10.0f, kProjRock, 1.0f, 0u);
        const uint32_t id = rock->GetID();
        for (uint32_t i = 0; i < c.steps; ++i) Step();
        ASSERT_TRUE(Exists(id));
        // The linear position is the point on the straight line, without the arc. Its x agrees
        // with the world position because the arc adds height alone.
        EXPECT_FLOAT_EQ(rock->GetLastLinearPosition().x, 10.0f + float(c.steps));
        EXPECT_FLOAT_EQ(rock->GetWorldPosition().x, 10.0f + float(c.steps));
        EXPECT_NEAR(rock->GetWorldPosition().y, c.height, 1e-4f);
        // It arrives in the step that reaches the end point, on the ground.
        const uint32_t left = uint32_t(c.distance) - c.steps;
        // Starts at 1, so the rock stops one step short of the end: for distance 20 after 10
        // steps, nine more bring it to 19.
        for (uint32_t i = 1; i < left; ++i) Step();
        ASSERT_TRUE(Exists(id));
        // One unit short, p is 1 − 1/distance, so 1 − 2p squared becomes (1 − 2/distance)². For
        // distance 20 that is 8 × (1 − 0.9²) = 1.52.
        EXPECT_NEAR(rock->GetWorldPosition().y, c.peak * (1.0f - std::pow(1.0f - 2.0f / c.distance, 2.0f)), 1e-3f);
        Step();
        EXPECT_FALSE(Exists(id));
    }
}

TEST_F(ProjectileFlightTest, AShotAtAFigureAimsAtItsEyeHeightAndFollowsItEveryStep) {
    CGdFigure* foe = Figure(20.0f, 10.0f, 2);
    const auto* body = dynamic_cast<const CGdAspectCollisionBase*>(foe->GetAspect(CGdAspect::TYPE_COLLISION));
    ASSERT_NE(body, nullptr);
    const float eye = body->GetHeight();
    // With an eye height of 0 the checks of y below could not tell aiming at the eyes from aiming
    // at the feet.
    ASSERT_GT(eye, 0.0f);
    auto* bolt = Launch<CGdProjectileElemental>(caster->GetID(), 1, TargetOf(*foe), 10.0f, kProjElemental, 1.0f);
    EXPECT_EQ(bolt->GetTargetEyeHeight(), eye);
    EXPECT_EQ(bolt->GetEndPosition(), CMatVector3(20.0f, eye, 10.0f));
    Step();
    // Moved between two steps, so the bolt has to look the figure up again to get the new end
    // point.
    foe->SetPosition(CMatVector3(20.0f, 0.0f, 14.0f));
    Step();
    EXPECT_EQ(bolt->GetEndPosition(), CMatVector3(20.0f, eye, 14.0f));
    // The figure gone, the shot flies on to where the target record last saw it.
    const CMatVector2 seen(bolt->GetTargetRecord().X, bolt->GetTargetRecord().Y);
    // The last known place was copied just before, as the expectation must not depend on what the
    // record holds later.
    delete foe;
    Step();
    // The record's Y is the world's z. The eye height outlives the figure, so the shot keeps its
    // aim above the ground.
    EXPECT_EQ(bolt->GetEndPosition(), CMatVector3(seen.x, eye, seen.y));
    EXPECT_TRUE(StepUntilGone(bolt->GetID()));
}

TEST_F(ProjectileFlightTest, AShotAtABuildingAimsAtTheRangedPointNearestToTheShooter) {
    CGdBuilding* keep = Keep(40.0f, 10.0f, 2);
    CGdEntityPositionListRanged& points = keep->GetRangedPositionList();
    CMatMatrix43 west, east;
    west.t = CMatVector3(-6.0f, 2.0f, 0.0f);
    east.t = CMatVector3(6.0f, 2.0f, 0.0f);
    // East goes in first, so simply taking the first added locator would not pass for finding the
    // nearest.
    points.AddLocators({east, west});
    // The two locators add to at least one position the keep already had.
    ASSERT_GE(points.GetPositions().size(), 3u);
    // Nearest to the shooter at (10, 0, 10).
    CMatVector3 nearest;
    float best = 1e9f;
    for (const CMatMatrix43& point : points.GetPositions()) {
        // Distance in all three axes, measured from the shooter's place on the ground. Height
        // counts as well, so a raised point is slightly farther than one below it.
        const float d = std::hypot(point.t.x - 10.0f, point.t.y, point.t.z - 10.0f);
        if (d < best) best = d, nearest = point.t;
    }
    // Makes sure the answer differs from the keep's centre; otherwise aiming at the middle would
    // pass too.
    ASSERT_NE(nearest, CMatVector3(40.0f, 0.0f, 10.0f));
    auto* bolt = Launch<CGdProjectileElemental>(caster->GetID(), 1, TargetOf(*keep), 10.0f, kProjElemental, 1.0f);
    EXPECT_EQ(bolt->GetEndPosition(), nearest);
    // A ranged point carries its own height, so nothing is added for the eyes.
    EXPECT_EQ(bolt->GetTargetEyeHeight(), 0.0f);
}

TEST_F(ProjectileFlightTest, EveryClassRoundTripsItsSaveGameRecordByteForByteAndComesBackWithItsKind) {
    CGdFigure* foe = Figure(20.0f, 10.0f, 2);
    // Filled with values other than the defaults, so a field lost in the record would show.
    CGtAttack attack;
    attack.SetWeaponType(3);
    attack.GetDamage().push_back({1, 4.0f, 6.0f});
    attack.SetProcSpell(kProjStorm);
    const CGdTarget aim = TargetOf(*foe);
    const uint32_t source = caster->GetID();
    // Fireballs and rocks appear twice, because one class serves two kinds and the kind has to
    // survive the record.
    std::vector<CGdProjectileBase*> all = {
        Launch<CGdProjectileArrow>(1u, source, uint8_t(1), aim, 20.0f, attack),
        Launch<CGdProjectileFireBall>(3u, source, uint8_t(1), aim, 12.0f, kProjNoCap, 2.0f, 1u, 0u),
        Launch<CGdProjectileFireBall>(4u, source, uint8_t(1), aim, 12.0f, 145u, 2.0f, 0u, 0u),
        Launch<CGdProjectileRockBullet>(5u, source, uint8_t(1), aim, 12.0f, kProjRock, 2.0f, 0u),
        Launch<CGdProjectileRockBullet>(6u, source, uint8_t(1), aim, 12.0f, kProjRockGround, 2.0f, 0u),
        Launch<CGdProjectileElemental>(source, uint8_t(1), aim, 12.0f, kProjElemental, 2.0f),
        Launch<CGdProjectileIceComet>(source, uint8_t(1), aim, 12.0f, kProjIceComet, 2.0f, 0u),
        Launch<CGdProjectileUncoverShadow>(source, uint8_t(1), aim, 12.0f, kProjUncover3, 2.0f),
        Launch<CGdProjectileTowerArrow>(source, uint8_t(1), aim, 12.0f, kProjTower, 2.0f),
    };
    // One step puts the projectiles under way, so the records hold a current position that differs
    // from the start. The fastest covers 2 of about 10 units, so none arrives yet.
    Step();
    for (CGdProjectileBase* projectile : all) {
        const uint32_t kind = projectile->GetSubCategory();
        SCOPED_TRACE(kind);
        // Mode 2 is the save-game record; the map test below uses mode 1, which is much shorter.
        const std::string bytes = Saved(*projectile, 2);
        const uint32_t crc = ProjectileCrcOf(*projectile);
        const std::string dump = ProjectileDumpOf(*projectile);
        // Has to go before the record is read, as the copy is looked up under its ID in the admin.
        delete projectile;
        auto in = InputOf(bytes);
        CGdEntity* read = IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false);
        ASSERT_NE(read, nullptr);
        // Nothing may be left over: in a real save the next entity's record begins right here.
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(read->GetCategory(), uint32_t(CGdEntity::CATEGORY_PROJECTILE));
        EXPECT_EQ(read->GetSubCategory(), kind);
        EXPECT_EQ(Admin().GetEntity(read->GetID()), read);
        // Equal bytes prove that what was written is restored; the checksum and the dump compare
        // the state by two other routes.
        EXPECT_EQ(Saved(*read, 2), bytes);
        EXPECT_EQ(ProjectileCrcOf(*read), crc);
        EXPECT_EQ(ProjectileDumpOf(*read), dump);
    }
}

TEST_F(ProjectileFlightTest, TheBaseRecordIsFiftyEightBytesBehindThePositionedPartAndOtherVersionsAreRefused) {
    CGdFigure* foe = Figure(20.0f, 10.0f, 2);
    auto* bolt = Launch<CGdProjectileElemental>(caster->GetID(), 1, TargetOf(*foe), 10.0f, kProjElemental, 2.5f);
    Step();
    const std::string bytes = Saved(*bolt, 2);
    const std::string head = ProjectilePositionedPart(*bolt, 2);
    CBaseMemoryStreamOutput base;
    // The base part adds up as version, source and team 6 bytes, target record 20, speed 4, start
    // and end 24, eye height 4: 58 together. The later tests take their offsets from this layout.
    base << uint8_t(3) << caster->GetID() << uint8_t(1);
    bolt->GetTargetRecord().Save(base);
    base << 10.0f;
    for (const CMatVector3& p : {bolt->GetStartPosition(), bolt->GetEndPosition()}) base << p.x << p.y << p.z;
    base << bolt->GetTargetEyeHeight();
    // The ten further bytes: the spell part with version, spell and power (1 + 4 + 4), then the
    // version byte of the elemental class.
    base << uint8_t(1) << uint32_t(kProjElemental) << 2.5f << uint8_t(2);
    ASSERT_EQ(Bytes(base).size(), 58u + 10u);
    EXPECT_EQ(bytes, head + Bytes(base));
    delete bolt;

    std::string wrong = bytes;
    // The first byte behind the positioned part is the base's version.
    wrong[head.size()] = 2;
    auto in = InputOf(wrong);
    EXPECT_EQ(RuntimeErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false); }),
              "CGdProjectileBase::CGdProjectileBase: save, unhandled version! (Version: 2 / Current: 3)");
    // The bolt was deleted above, so a count of 0 shows that the constructor's exception leaves no
    // half-made projectile registered.
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE), 0u);

    // A spell part of another version reads neither id nor power.
    std::string older = bytes;
    older[head.size() + 58] = 0;
    // Byte 58 is the spell part's version, and the eight bytes of spell and power follow from 59.
    // They are cut out because a reader that skips them expects the class's own version byte next;
    // leaving them in would shift the rest of the record.
    older.erase(head.size() + 59, 8);
    auto oldIn = InputOf(older);
    auto* read = dynamic_cast<CGdProjectileElemental*>(IGdEntityFactory::Get().CreateFromStream(oldIn, 2, nullptr, false));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(oldIn.IsEof());
    EXPECT_EQ(read->GetSpellID(), 0u);
    EXPECT_EQ(read->GetProjectileSpellPower(), 0.0f);
}

TEST_F(ProjectileFlightTest, ArrowAndTowerArrowRefuseOtherVersionsOfTheirOwnPart) {
    CGdFigure* foe = Figure(20.0f, 10.0f, 2);
    CGtAttack attack;
    struct SCase {
        CGdProjectileBase* projectile;
        size_t offset;  // of the class's version byte behind the positioned part
        std::string error;
    };
    // The arrow's own part follows the base directly at 58. The tower arrow has the 9 bytes of the
    // spell part in between, so its version sits at 58 + 9 = 67.
    const SCase cases[] = {
        {Launch<CGdProjectileArrow>(1u, caster->GetID(), uint8_t(1), TargetOf(*foe), 20.0f, attack), 58,
         "CGdProjectileArrow::CGdProjectileArrow: save, unhandled version! (Version: 3 / Current: 2)"},
        {Launch<CGdProjectileTowerArrow>(caster->GetID(), uint8_t(1), TargetOf(*foe), 12.0f, kProjTower, 1.0f), 67,
         "CGdProjectileTowerArrow::CGdProjectileTowerArrow: save, unhandled version! (Version: 3 / Current: 1)"},
    };
    for (const SCase& c : cases) {
        std::string bytes = Saved(*c.projectile, 2);
        bytes[ProjectilePositionedPart(*c.projectile, 2).size() + c.offset] = 3;
        delete c.projectile;
        // Counted after the delete, so it covers the projectiles of cases still to come: 1 in the
        // first pass, 0 in the second. A refused record must not raise it.
        const uint32_t left = Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE);
        auto in = InputOf(bytes);
        EXPECT_EQ(RuntimeErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false); }), c.error);
        EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE), left);
    }
}

// A flight point not finite or beyond any map would make the arrow's position and angles NaN at its next step:
// reported once, naming the arrow and the value, and replaced (the start and end by where the arrow is, the
// eye height by 0, the arc's point by the start); the record read again holds the replacement without a word.
TEST_F(ProjectileFlightTest, AnArrowsImpossibleFlightPointIsReportedOnceAndReplaced) {
    CGdFigure* foe = Figure(20.0f, 10.0f, 2);
    CGtAttack attack;
    auto* arrow = Launch<CGdProjectileArrow>(1u, caster->GetID(), uint8_t(1), TargetOf(*foe), 20.0f, attack);
    Step();
    const std::string bytes = Saved(*arrow, 2);
    const size_t head = ProjectilePositionedPart(*arrow, 2).size();
    delete arrow;
    const float kInf = std::numeric_limits<float>::infinity();
    // Offsets follow the layout of the base part: the start begins at 6 + 20 + 4 = 30, the end at
    // 42 with its z at 50, and the eye height at 54. In the last row, 8 bytes before the end of
    // the record is the y of the final x, y, z. Its 2e9 is finite, so a check for infinity and NaN
    // alone would let it through.
    const struct {
        size_t at;  // behind the positioned part; the arc's point is the record's last 12 bytes
        float value;
        const char* field;
        const char* function;
    } cases[] = {
        {30, kInf, "StartPosition x", "CGdProjectileBase::CGdProjectileBase"},
        {50, std::numeric_limits<float>::quiet_NaN(), "EndPosition z", "CGdProjectileBase::CGdProjectileBase"},
        {54, -kInf, "TargetEyeHeight", "CGdProjectileBase::CGdProjectileBase"},
        {bytes.size() - head - 8, 2e9f, "LastLinearPosition y", "CGdProjectileArrow::CGdProjectileArrow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::string written = bytes;
        // Overwrites four bytes in place, so the length and the other fields stay as they were.
        written.replace(head + c.at, 4, reinterpret_cast<const char*>(&c.value), 4);
        TestMessageBoxRecorder reports;
        auto in = InputOf(written);
        auto* read = dynamic_cast<CGdProjectileArrow*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
        ASSERT_NE(read, nullptr);
        // One bad value gives one message; it is checked before the text is read from the first
        // entry.
        ASSERT_EQ(reports.Requests().size(), 1u);
        // The message names the constructor that read the field: the base for the shared points,
        // the arrow for the arc's point.
        EXPECT_NE(reports.Requests()[0].text.find(std::string(c.function) + ": impossible flight replaced (ID: " +
                                                  std::to_string(read->GetID())),
                  std::string::npos)
            << reports.Requests()[0].text;
        EXPECT_NE(reports.Requests()[0].text.find(std::string(c.field) + ": " +
                                                  CGdReadReplacements::ValueText(c.value) + ", now "),
                  std::string::npos)
            << reports.Requests()[0].text;
        for (const CMatVector3& p : {read->GetStartPosition(), read->GetEndPosition()})
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_TRUE(std::isfinite(read->GetTargetEyeHeight()));
        // Taken from the repaired arrow, which is deleted before the second read so that its ID is
        // free again.
        const std::string again = Saved(*read, 2);
        delete read;
        reports.Clear();
        auto againIn = InputOf(again);
        delete IGdEntityFactory::Get().CreateFromStream(againIn, 2, nullptr, false);
        EXPECT_TRUE(reports.Requests().empty());
    }
}

TEST_F(ProjectileFlightTest, AMapKeepsItsProjectilesAsPositionedEntityRecordsAndReopensThemUnchanged) {
    CGdFigure* foe = Figure(20.0f, 10.0f, 2);
    std::vector<CGdProjectileBase*> made = {
        Launch<CGdProjectileFireBall>(4u, caster->GetID(), uint8_t(1), TargetOf(*foe), 12.0f, kProjNoCap, 1.0f, 1u,
                                      0u),
        Launch<CGdProjectileArrow>(1u, caster->GetID(), uint8_t(1), TargetOf(*foe), 20.0f, CGtAttack()),
    };
    std::string expected;
    for (const CGdProjectileBase* projectile : made) {
        const std::string record = Saved(*projectile, 1);
        // In mode 1 the flight data is left out and the positioned part is the whole record.
        EXPECT_EQ(record, ProjectilePositionedPart(*projectile, 1));
        expected += record;
    }
    CBaseMemoryStreamOutput file;
    {
        // The inner scope ends the writer before the bytes are taken from the stream.
        CCnkFileOutput writer(&file, 1, 1, false);
        Admin().Save(writer, 1, nullptr);
    }
    // Frees the IDs for the entities read below and lets the final count cover those alone.
    for (CGdProjectileBase* projectile : made) delete projectile;
    const std::string bytes = Bytes(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                         "maps\\made.map");
    CBaseMemoryStreamInput* chunk = reader.OpenChunk(1009, 0, 1);
    ASSERT_NE(chunk, nullptr);
    // Compared before anything is read, while the bytes left are still the whole chunk. The match
    // also shows that the figures are not stored in it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk->GetData()), *chunk->BytesLeft()), expected);
    const uint32_t step = Now();
    std::string again;
    std::vector<uint32_t> kinds;
    while (!chunk->IsEof()) {
        CGdEntity* read = IGdEntityFactory::Get().CreateFromStream(*chunk, 1, nullptr, false);
        ASSERT_NE(read, nullptr);
        kinds.push_back(read->GetSubCategory());
        // Nothing flies in the editor.
        EXPECT_TRUE(EventsOf(*read).empty());
        again += Saved(*read, 1);
    }
    reader.CloseChunk();
    // The kind is thus part of the short record, and the order of creation is kept.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{4, 1}));
    EXPECT_EQ(again, expected);
    Step();
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE), 2u);
    // Proves that the step really ran, so the unchanged count means the projectiles stayed and not
    // that time stood still.
    EXPECT_EQ(Now(), step + 1);
}

TEST_F(ProjectileFlightTest, TheDumpsNestTheClassesFromTheOutsideIn) {
    CGdFigure* foe = Figure(20.0f, 10.0f, 2);
    auto* ball = Launch<CGdProjectileFireBall>(3u, caster->GetID(), uint8_t(1), TargetOf(*foe), 12.0f, kProjNoCap,
                                               1.5f, 1u, 0u);
    const std::string dump = ProjectileDumpOf(*ball);
    const std::string crc = "Crc: " + std::to_string(ProjectileCrcOf(*ball)) + "\n";
    // Searching backwards from position 0 makes this a test of the beginning. Each class opens
    // with the same checksum, that of the whole entity, before the section of its parent.
    EXPECT_EQ(dump.rfind("# CGdProjectileFireBall #\n" + crc + "# CGdProjectileSpellBase #\n" + crc +
                             "# CGdProjectileBase #\n" + crc,
                         0),
              0u);
    // A class prints its own fields after its parent's section has closed, so the names close in
    // reverse order. No step has run, so the linear position is still the launch point.
    const std::string tail = "# \\CGdProjectileBase #\nSpell: 603\nSpellPower: 1.5\n# \\CGdProjectileSpellBase #\n"
                             "FlyingTarget: 1\nLastLinearPosition: (x, y, z) 10, 0, 10\n# \\CGdProjectileFireBall #\n";
    ASSERT_GE(dump.size(), tail.size());
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
    // The base's fields lie between the two ends checked above, hence the plain search.
    EXPECT_NE(dump.find("\nSource: " + std::to_string(caster->GetID()) + "\nSourceTeam: 1\nSpeed: 12\n"
                        "StartPosition: (x, y, z) 10, 0, 10\n"),
              std::string::npos);
}
