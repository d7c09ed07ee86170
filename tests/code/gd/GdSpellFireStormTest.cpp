// The fire storm in the stepped spell world: its growing ring, whom it burns, its end and its record.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdAspectHate.h"
#include "GdSpellFactory.h"
#include "GdSpellFireStorm.h"
#include "GdSpellTestKit.h"

namespace {
// An id cast in a test needs a record in SpellRecords, because the factory is asked for the spell
// by that id alone. kStormDOT is not cast directly: the three storm records name it as their
// follow-up. The fixed uint32_t type lets the values go unconverted into records, calls and loops.
enum : uint32_t {
    kStorm = 40,        // 20 m in 2000 ms, 12 fire, follow-up 41
    kStormShort = 219,  // 15 m in 100 ms
    kStormZero = 306,   // 15 m, no duration
    kStormDOT = 41,     // one tick of 5
};

// The fixture holds the spell records, one caster and the helpers that cast a storm and spell out
// the expected hits. A test places its figures and attaches their hit logs first, then casts,
// because the storm already burns within the cast. After that it steps the world and compares the
// logs.
class FireStormTest : public SpellWorldTest {
protected:
    // The pairs are parameter number and value. Going by the tests, 9 is the burn damage, 10 the
    // full radius, 19 the follow-up spell and 20 the time to grow. kStormZero leaves out 20 on
    // purpose, to test a storm without a duration.
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kStorm, 0, {{9, 12}, {10, 20}, {19, kStormDOT}, {20, 2000}}),
                SpellTestRecord(kStormShort, 0, {{9, 12}, {10, 15}, {19, kStormDOT}, {20, 100}}),
                SpellTestRecord(kStormZero, 0, {{9, 12}, {10, 15}, {19, kStormDOT}}),
                SpellTestRecord(kStormDOT, 0, {{13, 5}})};
    }
    // The base set-up has to run first, since Figure places the caster in the world it prepares.
    // The caster stands one unit from the centre used by Ground, so a storm cast there reaches it
    // as well.
    void SetUp() override {
        SpellWorldTest::SetUp();
        caster = Figure(31.0f, 30.0f, 1, 50);
    }
    // Gives null when the factory makes nothing or a spell of another class, so tests assert the
    // result before using it. Watch comes after Create, when the first growth has already
    // happened.
    CGdSpellFireStorm* Storm(uint32_t spellId, const CGdTarget& target) {
        auto* storm = dynamic_cast<CGdSpellFireStorm*>(
            CGdSpellFactory::GetInstance().Create(caster->GetID(), 1, 1.0f, spellId, target));
        if (storm) Watch(*storm);
        return storm;
    }
    // A target made from a position alone, with no entity behind it.
    static CGdTarget Ground() { return CGdTarget(CMatVector2(30.0f, 30.0f)); }
    // An enemy east of the storm's centre at the distance, with its hits noted.
    CGdFigure* Foe(float distance, uint8_t team = 2) { return Figure(30.0f, 30.0f + distance, team); }
    // Builds the log line expected for the burn: source id, hit kind 3, then damage type and
    // amount, here 12 of type 4. A null source is written as id 0, which is what the log holds
    // once the caster is gone.
    std::string Burn(const CGdEntity* source) const {
        return std::to_string(source ? source->GetID() : 0) + " 3 4:12";
    }
    // The same line for the follow-up's tick: same source and type, but 5 damage from the
    // kStormDOT record.
    std::string FollowUp(const CGdEntity* source) const {
        return std::to_string(source ? source->GetID() : 0) + " 3 4:5";
    }
    CGdFigure* caster = nullptr;
};
}  // namespace

TEST_F(FireStormTest, TheRingGrowsOneUnitAStepAndEndsInItsTwentiethStep) {
    SpellHitLog& foe = SpellHitLog::On(*Foe(6.0f));
    // Drops the notes made while placing the figures, so the position note checked below can only
    // come from the cast.
    notes.lines.clear();
    CGdSpellFireStorm* storm = Storm(kStorm, Ground());
    ASSERT_NE(storm, nullptr);
    // The id is kept because the storm pointer may not be used once the storm has left the world.
    const uint32_t id = storm->GetID();
    EXPECT_EQ(notes.Of("position"), (std::vector<std::string>{"position 40 30 0 30"}));
    // The cast counts as the first step. The storm needs 20 steps of 100 ms for its 2000 ms, so it
    // gains 20 / 20 = 1 unit a step and already stands at 1 here.
    EXPECT_EQ(storm->GetCurrentRadius(), 1.0f);
    for (uint32_t step = 2; step <= 19; ++step) {
        Step();
        // Checked before the radius is read, and fatal, because the pointer would dangle if the
        // storm had ended early.
        ASSERT_TRUE(Exists(id)) << step;
        EXPECT_EQ(storm->GetCurrentRadius(), float(step));
    }
    // The twentieth step would bring the radius to 20, the full size, and the storm is gone by the
    // end of that same step.
    Step();
    EXPECT_FALSE(Exists(id));
    // Burnt once, with the follow-up's tick right after.
    EXPECT_EQ(foe.hits, (std::vector<std::string>{Burn(caster), FollowUp(caster)}));
}

TEST_F(FireStormTest, AShortOrMissingDurationReachesTheFullRadiusInTheFirstStep) {
    // 100 ms is a single step, and a missing duration must act the same instead of dividing by
    // zero or leaving the radius at nothing.
    for (const uint32_t spellId : {kStormShort, kStormZero}) {
        // Each round places a new foe at 13, inside the radius of 15. The foe of the first round
        // stays in the world, but only the newest log is compared.
        SpellHitLog& foe = SpellHitLog::On(*Foe(13.0f));
        CGdSpellFireStorm* storm = Storm(spellId, Ground());
        ASSERT_NE(storm, nullptr);
        EXPECT_EQ(storm->GetCurrentRadius(), 15.0f) << spellId;
        // The storm has ended but can still be read here, as no step has passed since the cast.
        EXPECT_TRUE(storm->IsEnded()) << spellId;
        EXPECT_EQ(foe.hits, (std::vector<std::string>{Burn(caster), FollowUp(caster)})) << spellId;
        Step();
    }
}

TEST_F(FireStormTest, EntitiesRejectedWhenFirstReachedAreNeverBurnt) {
    SpellHitLog& casterLog = SpellHitLog::On(*caster);
    CGdFigure* dead = Foe(3.0f);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    SpellHitLog& deadLog = SpellHitLog::On(*dead);
    CGdFigure* friendly = Foe(4.0f, 1);
    SpellHitLog& friendlyLog = SpellHitLog::On(*friendly);
    CGdSpellFireStorm* storm = Storm(kStorm, Ground());
    ASSERT_NE(storm, nullptr);
    // Six steps after the cast the radius is 7, so the ring has passed the figures at 3 and 4.
    StepTo(Now() + 6);
    // Despite its name the set also holds entities that were reached and turned down. This is what
    // stops the storm from judging them a second time.
    EXPECT_EQ(storm->GetHitEntities().count(dead->GetID()), 1u);
    EXPECT_EQ(storm->GetHitEntities().count(friendly->GetID()), 1u);
    // Both figures now qualify as victims while the storm is still growing, so only their entries
    // in the set can keep them unburnt.
    dead->ClearFlags(CGdFigure::FLAG_DEAD);
    friendly->SetTeam(2);
    // Runs well past the storm's end, so the storm pointer must not be used below this line.
    StepTo(Now() + 20);
    EXPECT_TRUE(casterLog.hits.empty());
    EXPECT_TRUE(deadLog.hits.empty());
    EXPECT_TRUE(friendlyLog.hits.empty());
}

TEST_F(FireStormTest, TheTargetsLayerDecidesWhoBurns) {
    struct {
        const char* name;
        int target;  // 0 the ground, 1 a walking figure, 2 a flying figure
        bool walker, flyer, keep;
    } cases[] = {
        {"ground", 0, true, false, true},
        {"walking figure", 1, true, false, true},
        {"flying figure", 2, false, true, false},
    };
    // Each round builds its own figures and building before choosing the target, because the
    // target may be one of them. The building is 10 units from the ground target, within the short
    // storm's 15.
    for (const auto& c : cases) {
        CGdFigure* walker = Foe(3.0f);
        CGdFigure* flyer = Foe(5.0f);
        // This flag is what makes the figure count as flying; nothing else sets it apart from the
        // walker.
        flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        CGdBuilding* keep = Keep(30.0f, 40.0f, 2);
        SpellHitLog& walkerLog = SpellHitLog::On(*walker);
        SpellHitLog& flyerLog = SpellHitLog::On(*flyer);
        SpellHitLog& keepLog = SpellHitLog::On(*keep);
        const CGdTarget target = c.target == 0 ? Ground() : TargetOf(c.target == 1 ? *walker : *flyer);
        CGdSpellFireStorm* storm = Storm(kStormShort, target);
        ASSERT_NE(storm, nullptr) << c.name;
        EXPECT_EQ(storm->GetTargetFlying(), c.target == 2 ? 1u : 0u) << c.name;
        EXPECT_EQ(!walkerLog.hits.empty(), c.walker) << c.name;
        EXPECT_EQ(!flyerLog.hits.empty(), c.flyer) << c.name;
        EXPECT_EQ(!keepLog.hits.empty(), c.keep) << c.name;
        Step();
        // Clears the field for the next case, which puts new entities in the same places. The list
        // type is spelled out because the pointers are of different classes.
        for (CGdEntity* entity : std::initializer_list<CGdEntity*>{walker, flyer, keep}) delete entity;
    }
}

TEST_F(FireStormTest, FireImmuneEntitiesHateTheCasterAndGetNoFollowUp) {
    CGdFigure* immune = Foe(3.0f);
    // The ability is the only difference between this figure and the foes burnt in the other
    // tests.
    new CGdAbilityBase(*immune, 83);
    SpellHitLog& log = SpellHitLog::On(*immune);
    notes.lines.clear();
    ASSERT_NE(Storm(kStormShort, Ground()), nullptr);
    EXPECT_TRUE(log.hits.empty());
    EXPECT_FALSE(immune->HasSpellLink(kStormDOT));
    EXPECT_EQ(notes.Of("link").size(), 1u);
    // The hate is 10 although no hit was logged, so it neither needs damage nor equals the burn's
    // 12.
    EXPECT_EQ(
        dynamic_cast<CGdAspectHate*>(immune->GetAspect(CGdAspect::TYPE_HATE))->GetHate(caster->GetRef()),
        10.0f);
}

TEST_F(FireStormTest, TheStormBurnsOnAfterItsCasterIsGone) {
    SpellHitLog& foe = SpellHitLog::On(*Foe(6.0f));
    SpellHitLog& friendly = SpellHitLog::On(*Foe(7.0f, 1));
    CGdSpellFireStorm* storm = Storm(kStorm, Ground());
    ASSERT_NE(storm, nullptr);
    // The radius is still 1 here, so both figures are reached only after the caster is gone. The
    // member is cleared so that nothing uses the deleted figure.
    delete caster;
    caster = nullptr;
    StepTo(Now() + 10);
    EXPECT_EQ(foe.hits, (std::vector<std::string>{Burn(nullptr), FollowUp(nullptr)}));
    // The friendly figure at 7 has been passed too, the radius being 11 by now. It is still
    // spared, so the storm knows its side without asking the caster.
    EXPECT_TRUE(friendly.hits.empty());
}

TEST_F(FireStormTest, TheRecordReadsVersionsTwoAndThreeAndTheChecksumFeedsOnlyTheStepCount) {
    Foe(1.0f);
    CGdFigure* flyer = Foe(2.0f);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    CGdSpellFireStorm* storm = Storm(kStorm, TargetOf(*flyer));
    ASSERT_NE(storm, nullptr);
    // Two steps after the cast make the trigger count 3, the number expected in the dump below.
    StepTo(Now() + 2);
    ASSERT_EQ(storm->GetTargetFlying(), 1u);
    CBaseMemoryStreamOutput out;
    storm->Save(out, 2, nullptr);
    const std::string bytes = BytesOf(out);
    const size_t ids = storm->GetHitEntities().size();
    CBaseMemoryStreamOutput part;
    // Rebuilds the storm's own part of the record field by field: version, radius, trigger count,
    // flying mark, number of ids, then the ids in the set's own order.
    part << uint8_t(3) << storm->GetCurrentRadius() << storm->GetTriggerCount() << uint32_t(1)
         << uint16_t(ids);
    for (uint32_t id : storm->GetHitEntities()) part << id;
    // 1 + 4 + 4 + 4 + 2 = 15 fixed bytes, then 4 for each id. The part closes the record, so its
    // start can be found by counting back from the end.
    const size_t partSize = 15 + 4 * ids;
    ASSERT_EQ(bytes.substr(bytes.size() - partSize), BytesOf(part));
    CBaseMemoryStreamOutput feed;
    // The qualified name calls the base class's version instead of the storm's override. Both
    // write into plain memory streams, so equal bytes prove that the storm adds its trigger count
    // and nothing else, such as its radius or ids.
    static_cast<const CGdSpellBase&>(*storm).CGdSpellBase::Crc(feed);
    feed << storm->GetTriggerCount();
    CBaseMemoryStreamOutput crc;
    storm->Crc(crc);
    EXPECT_EQ(BytesOf(crc), BytesOf(feed));
    CBaseStringTextOutput dump;
    storm->DebugDump(dump);
    const std::string ending = "# \\CGdSpellBase #\nTriggerCount: 3\n# \\CGdSpellFireStorm #\n";
    // A shorter dump would make the unsigned subtraction below wrap around, so this check has to
    // be fatal.
    ASSERT_GE(dump.GetText().size(), ending.size());
    EXPECT_EQ(dump.GetText().substr(dump.GetText().size() - ending.size()), ending);
    // Everything needed from the live storm has been copied by now: the record, the id count and
    // the dump.
    delete storm;
    {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
        CBaseMemoryStreamOutput again;
        read->Save(again, 2, nullptr);
        EXPECT_EQ(BytesOf(again), bytes);
    }
    // Version 2 has no TargetFlying.
    std::string older = bytes;
    // The flying mark starts after version, radius and trigger count, at 1 + 4 + 4 = 9, and is 4
    // bytes long.
    older.erase(older.size() - partSize + 9, 4);
    // The string is now 4 bytes shorter while partSize is not, hence the + 4. With 100 bytes and a
    // part of 19 the version was at 81, and 96 - 19 + 4 is 81 again.
    older[older.size() - partSize + 4] = 2;
    {
        CBaseMemoryStreamInput in(older.data(), uint32_t(older.size()), false);
        std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
        auto* loaded = dynamic_cast<CGdSpellFireStorm*>(read.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTargetFlying(), 0u);
        EXPECT_EQ(loaded->GetHitEntities().size(), ids);
        // Reaching the exact end shows that the reader skipped the absent field instead of taking
        // the next bytes for it.
        EXPECT_TRUE(in.IsEof());
    }
    // The nearest values on either side of the accepted 2 and 3. Only the version byte changes, so
    // the base part before it still reads normally.
    for (const char version : {char(1), char(4)}) {
        std::string wrong = bytes;
        wrong[wrong.size() - partSize] = version;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            ADD_FAILURE() << "no error for version " << int(version);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "CGdSpellFireStorm::CGdSpellFireStorm: save file: wrong version!");
        }
    }
}
