// The damage-over-time spells in the stepped spell world: their ticks, tests at the start, ends and records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdAspectHate.h"
#include "GdSpellCountedDOT.h"
#include "GdSpellFactory.h"
#include "GdSpellSteppedDOT.h"
#include "GdSpellTestKit.h"

namespace {
// The ids select classes in the spell factory, while the counts, intervals and amounts noted here
// come from the records in SpellRecords. One world step is 100 ms, so an interval of 500 ms is 5
// steps and one of 1000 ms is 10. Several ids share a class and differ only in their records, as
// kDotFreeze and kDotFreezeLong do.
enum : uint32_t {
    kDotFireBall = 36,      // 3 ticks of 7 every 500 ms
    kDotFireBallOnce = 77,  // one tick
    kDotStormDOT = 41,      // no count: one tick
    kDotHallow = 69,        // 3 ticks of 10 (+5 against undead) every 300 ms
    kDotFreeze = 59,        // 2 ticks of 6 every 1000 ms, frozen 2000 ms, up to level 5
    kDotFreezeLong = 78,    // 3 ticks of 6 every 1000 ms, frozen only 500 ms
    kDotIceComet = 83,      // 3 ticks of 4 every 1000 ms
    kDotElemental = 62,     // a hit of ice 9 and plain 2, then 2 fire ticks of 3 every 1000 ms
    kDotFreezeHalf = 177,   // the ticks parameter is the power: 0.5 truncates to none
    kDotIceCometHalf = 133,
    kDotElementalHalf = 206,
};

// Supplies the spell records and the measuring helpers. A test sets start, casts, steps the world,
// and then compares wake steps, hit lines and notes with what the record's numbers predict.
class DamageOverTimeTest : public SpellWorldTest {
protected:
    // In these pairs 11 is the number of ticks, 12 the interval in ms and 13 the damage of a tick.
    // 48 adds damage against undead, 16 is the freeze time in ms, 22 the highest level that can be
    // frozen, and 9 and 23 are the ice and plain parts of the elemental hit. A third value of 1
    // makes the number scale with the power of the cast. The expected values in the tests are
    // worked out from this table, so change both together.
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kDotFireBall, 0, {{11, 3}, {12, 500}, {13, 7}}),
                SpellTestRecord(kDotFireBallOnce, 0, {{11, 1}, {12, 500}, {13, 7}}),
                SpellTestRecord(kDotStormDOT, 0, {{13, 5}}),
                SpellTestRecord(kDotHallow, 0, {{11, 3}, {12, 300}, {13, 10}, {48, 5}}),
                SpellTestRecord(kDotFreeze, 0, {{11, 2}, {12, 1000}, {13, 6}, {16, 2000}, {22, 5}}),
                SpellTestRecord(kDotFreezeLong, 0, {{11, 3}, {12, 1000}, {13, 6}, {16, 500}, {22, 5}}),
                SpellTestRecord(kDotIceComet, 0, {{11, 3}, {12, 1000}, {13, 4}}),
                SpellTestRecord(kDotElemental, 0, {{9, 9}, {11, 2}, {12, 1000}, {13, 3}, {23, 2}}),
                SpellTestRecord(kDotFreezeHalf, 0, {{11, 1, 1}, {12, 1000}, {13, 6}, {16, 500}, {22, 5}}),
                SpellTestRecord(kDotIceCometHalf, 0, {{11, 1, 1}, {12, 1000}, {13, 4}}),
                SpellTestRecord(kDotElementalHalf, 0, {{9, 9}, {11, 1, 1}, {12, 1000}, {13, 3}, {23, 2}})};
    }
    // Casts for team 1 through the real factory. The result is null if nothing was made or it is
    // no CGdSpellBase, so callers assert on it before use. Watch runs only after Create has
    // returned, so damage dealt during creation has to be read from the SpellHitLog, which must be
    // attached to the target before the cast.
    CGdSpellBase* Cast(uint32_t spellId, const CGdEntity& target, uint32_t source, float power = 1.0f) {
        auto* spell = dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(source, 1, power, spellId, TargetOf(target)));
        if (spell) Watch(*spell);
        return spell;
    }
    // Filters the shared wake list by spell id and gives steps relative to start. A cast at step
    // 40 that wakes at 45 and 50 yields {5, 10}. The subtraction is unsigned, so start must be
    // taken before the cast.
    std::vector<uint32_t> WakeStepsOf(uint32_t id) const {
        std::vector<uint32_t> steps;
        for (const SWake& wake : wakes) {
            if (wake.spell == id) steps.push_back(wake.step - start);
        }
        return steps;
    }
    // The aspect is used without a null check, so the figure must carry a hate aspect.
    static float HateOf(CGdFigure& figure, const CGdEntity& caster) {
        return dynamic_cast<CGdAspectHate*>(figure.GetAspect(CGdAspect::TYPE_HATE))->GetHate(caster.GetRef());
    }
    // A caster of team 1 far from the targets, strong enough that nobody resists it.
    CGdFigure* StrongCaster() { return Figure(5.0f, 5.0f, 1, 50); }
    // World step of the cast under test. Tests that check wake steps set it to Now() just before
    // casting, and the looping test sets it again for each case.
    uint32_t start = 0;
};

// Saves in mode 2 without a link listener. The tests read records back with the same two
// arguments, so the bytes are comparable.
std::string DotRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

// A counted ticker deals its first tick while it is being created, so a count of n leaves n - 1
// wakes. Three ticks at 5 steps are one hit at creation and wakes at 5 and 10. A count of one, or
// no count at all, leaves no wake.
TEST_F(DamageOverTimeTest, CountedTickersHitAtCreationThenEveryIntervalUntilTheirCount) {
    struct {
        uint32_t spellId;
        std::vector<uint32_t> wakeSteps;
        size_t hits;
    } cases[] = {
        {kDotFireBall, {5, 10}, 3},
        {kDotFireBallOnce, {}, 1},
        {kDotStormDOT, {}, 1},
    };
    for (const auto& c : cases) {
        CGdFigure* caster = StrongCaster();
        CGdFigure* figure = Figure(20.0f, 20.0f, 2);
        // Every case gets a new caster, figure and log, so hits from an earlier case can't be
        // counted again.
        SpellHitLog& log = SpellHitLog::On(*figure);
        notes.lines.clear();
        start = Now();
        CGdSpellBase* spell = Cast(c.spellId, *figure, caster->GetID());
        ASSERT_NE(spell, nullptr) << c.spellId;
        // The id is copied now because the spell entity no longer exists after the stepping below,
        // when wakes and existence are looked up by id.
        const uint32_t id = spell->GetID();
        ASSERT_EQ(log.hits.size(), 1u) << c.spellId;
        // Twenty steps go well past the last expected wake at 10, so a surplus tick at 15 would
        // show up in both lists.
        StepTo(start + 20);
        EXPECT_EQ(WakeStepsOf(id), c.wakeSteps) << c.spellId;
        const float amount = c.spellId == kDotStormDOT ? 5.0f : 7.0f;
        // A hit line holds the source id, a number, and then pairs of damage type and amount. Type
        // 4 is the fire damage here.
        const std::string hit = std::to_string(caster->GetID()) + " 3 4:" + (amount == 5.0f ? "5" : "7");
        EXPECT_EQ(log.hits, std::vector<std::string>(c.hits, hit)) << c.spellId;
        // The lasting effect shows at the first tick only.
        EXPECT_EQ(notes.Of("figure").size(), 1u) << c.spellId;
        EXPECT_FALSE(Exists(id)) << c.spellId;
    }
}

// Level 10 against level 1 lets the first test pass, and swapping the levels afterwards would make
// a later test fail. Three full hits therefore prove that the later ticks are not tested.
TEST_F(DamageOverTimeTest, HallowTestsOnlyItsFirstTickAndHurtsUndeadMore) {
    CGdFigure* caster = Figure(5.0f, 5.0f, 1, 10);
    CGdFigure* undead = Figure(20.0f, 20.0f, 2, 1);
    // Ability 54 makes the figure count as undead, which turns the 10 of the record into 10 + 5 =
    // 15 a tick.
    new CGdAbilityBase(*undead, 54);
    SpellHitLog& log = SpellHitLog::On(*undead);
    start = Now();
    CGdSpellBase* spell = Cast(kDotHallow, *undead, caster->GetID());
    ASSERT_NE(spell, nullptr);
    const uint32_t id = spell->GetID();
    // From now on every test would find the target resisting.
    caster->SetLevel(1);
    undead->SetLevel(10);
    StepTo(start + 10);
    EXPECT_EQ(WakeStepsOf(id), (std::vector<uint32_t>{3, 6}));
    const std::string hit = std::to_string(caster->GetID()) + " 3 3:15";
    EXPECT_EQ(log.hits, (std::vector<std::string>{hit, hit, hit}));
    // Hallow shows its effect with each of the three ticks, unlike the counted fire spells, whose
    // lasting effect appears once.
    EXPECT_EQ(notes.Of("effect").size(), 3u);
    EXPECT_FALSE(Exists(id));
}

// The first tick is the one that is tested, so resisting it ends the spell at creation, before any
// damage or wake.
TEST_F(DamageOverTimeTest, AResistedHallowHatesTheCasterAndEndsWithoutDamage) {
    CGdFigure* caster = Figure(5.0f, 5.0f, 1, 1);
    CGdFigure* figure = Figure(20.0f, 20.0f, 2, 10);
    SpellHitLog& log = SpellHitLog::On(*figure);
    // Resisting depends on a random draw. The fixed seed and the gap of nine levels keep the
    // outcome the same in each run.
    SeedRandom(7);
    notes.lines.clear();
    CGdSpellBase* spell = Cast(kDotHallow, *figure, caster->GetID());
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(spell->IsEnded());
    EXPECT_TRUE(log.hits.empty());
    // A resisted spell adds 20 hate. An immune target gets 10 and a target above the freeze limit
    // none, so the amount tells which path was taken.
    EXPECT_EQ(HateOf(*figure, *caster), 20.0f);
    // No resist effect either.
    EXPECT_TRUE(notes.Of("link").empty());
}

// The record allows freezing up to level 5 and the target is level 6. The strong caster rules out
// an ordinary resist, which would have left hate behind.
TEST_F(DamageOverTimeTest, FreezeAboveItsLevelLimitOnlyShowsTheResistEffect) {
    CGdFigure* caster = StrongCaster();
    CGdFigure* figure = Figure(20.0f, 20.0f, 2, 6);
    notes.lines.clear();
    CGdSpellBase* spell = Cast(kDotFreeze, *figure, caster->GetID());
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(spell->IsEnded());
    EXPECT_EQ(notes.Of("link"), (std::vector<std::string>{"link " + std::to_string(caster->GetID()) + " " +
                                                          std::to_string(figure->GetID()) + " 59"}));
    EXPECT_EQ(HateOf(*figure, *caster), 0.0f);
    // No event may stay scheduled, or the ended spell would still be woken.
    EXPECT_TRUE(EventsOf(*spell).empty());
}

// Level 5 equals the limit in the record, so this also pins the limit as inclusive, next to the
// refusal at level 6 above.
TEST_F(DamageOverTimeTest, FreezeFreezesAndTicksOnAfterTheFreezeEnds) {
    // The figure is built while no job service is set, and the service is back before the cast.
    // The job chain asserted below is therefore looked for after the freeze, with the service in
    // place.
    IGdJobs::Set(nullptr);
    CGdFigure* figure = Figure(20.0f, 20.0f, 2, 5);
    IGdJobs::Set(&jobs);
    CGdFigure* caster = StrongCaster();
    SpellHitLog& log = SpellHitLog::On(*figure);
    start = Now();
    CGdSpellBase* spell = Cast(kDotFreezeLong, *figure, caster->GetID());
    ASSERT_NE(spell, nullptr);
    const uint32_t id = spell->GetID();
    ASSERT_NE(figure->GetJobManager().GetCurrentJobChain(), nullptr);
    EXPECT_EQ(figure->GetJobManager().GetCurrentJobChain()->GetType(), 14);
    // A stepped ticker deals no tick damage at creation. Its first tick comes a whole interval
    // later, at step 10, so three ticks need three wakes where a counted ticker needs two.
    EXPECT_TRUE(log.hits.empty());
    StepTo(start + 40);
    // Three ticks, though the freeze lasts only five steps.
    EXPECT_EQ(WakeStepsOf(id), (std::vector<uint32_t>{10, 20, 30}));
    const std::string hit = std::to_string(caster->GetID()) + " 3 5:6";
    EXPECT_EQ(log.hits, (std::vector<std::string>{hit, hit, hit}));
    EXPECT_EQ(notes.Of("event15").size(), 3u);
    EXPECT_FALSE(Exists(id));
}

// Death is noticed at the next wake, not when it happens. The spell ticks at step 10, wakes once
// more at 20, finds the dead target, deals nothing and ends, so the wake at 30 never comes.
TEST_F(DamageOverTimeTest, ASteppedTickerWhoseTargetDiedStopsWithoutDamage) {
    CGdFigure* caster = StrongCaster();
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*figure);
    start = Now();
    CGdSpellBase* spell = Cast(kDotIceComet, *figure, caster->GetID());
    ASSERT_NE(spell, nullptr);
    const uint32_t id = spell->GetID();
    StepTo(start + 10);
    ASSERT_EQ(log.hits, (std::vector<std::string>{std::to_string(caster->GetID()) + " 3 5:4"}));
    figure->AddFlags(CGdFigure::FLAG_DEAD);
    StepTo(start + 40);
    EXPECT_EQ(WakeStepsOf(id), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(log.hits.size(), 1u);
    EXPECT_FALSE(Exists(id));
}

// Only the first hit is subject to the resist. It is lost, with 20 hate and the link effect, but
// the two fire ticks of 3 still land at steps 10 and 20. A resisted Hallow, by contrast, ends
// outright.
TEST_F(DamageOverTimeTest, AResistedElementalHitStillLeavesItsFireTicks) {
    CGdFigure* caster = Figure(5.0f, 5.0f, 1, 1);
    CGdFigure* figure = Figure(20.0f, 20.0f, 2, 10);
    SpellHitLog& log = SpellHitLog::On(*figure);
    SeedRandom(7);
    notes.lines.clear();
    start = Now();
    CGdSpellBase* spell = Cast(kDotElemental, *figure, caster->GetID());
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(notes.Of("link").size(), 1u);
    EXPECT_EQ(HateOf(*figure, *caster), 20.0f);
    EXPECT_TRUE(log.hits.empty());
    StepTo(start + 30);
    const std::string tick = std::to_string(caster->GetID()) + " 3 4:3";
    EXPECT_EQ(log.hits, (std::vector<std::string>{tick, tick}));
}

// Ice 9 and plain 2 arrive as one hit with two parts, not as two hits. The log is read without
// stepping, so the hit belongs to the creation.
TEST_F(DamageOverTimeTest, TheElementalFirstHitCarriesIceAndPlainDamage) {
    CGdFigure* caster = StrongCaster();
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*figure);
    ASSERT_NE(Cast(kDotElemental, *figure, caster->GetID()), nullptr);
    EXPECT_EQ(log.hits, (std::vector<std::string>{std::to_string(caster->GetID()) + " 3 5:9 1:2"}));
}

// Immunity is stricter than a resist: the elemental spell loses its later ticks as well as its
// first hit. Either ability, 83 or 84, is enough to stop it, and 84 also stops the comet and the
// freeze.
TEST_F(DamageOverTimeTest, ImmuneTargetsHateTheCasterAndTheSpellEnds) {
    struct {
        uint32_t spellId;
        int32_t ability;
    } cases[] = {
        {kDotIceComet, 84},
        {kDotElemental, 84},
        {kDotElemental, 83},
        {kDotFreeze, 84},
    };
    for (const auto& c : cases) {
        CGdFigure* caster = StrongCaster();
        CGdFigure* figure = Figure(20.0f, 20.0f, 2);
        new CGdAbilityBase(*figure, c.ability);
        SpellHitLog& log = SpellHitLog::On(*figure);
        notes.lines.clear();
        CGdSpellBase* spell = Cast(c.spellId, *figure, caster->GetID());
        ASSERT_NE(spell, nullptr) << c.spellId;
        EXPECT_TRUE(spell->IsEnded()) << c.spellId << " " << c.ability;
        EXPECT_EQ(HateOf(*figure, *caster), 10.0f) << c.spellId << " " << c.ability;
        EXPECT_EQ(notes.Of("link").size(), 1u) << c.spellId << " " << c.ability;
        EXPECT_TRUE(log.hits.empty()) << c.spellId << " " << c.ability;
    }
}

// With a power of 0.5 the tick count is 1 * 0.5 = 0.5, which truncates to 0. The spell must then
// end at once instead of scheduling a wake. The elemental one still deals its first hit, hence the
// single hit in its row.
TEST_F(DamageOverTimeTest, ASteppedTickerWithoutTicksEndsAtItsStart) {
    struct {
        uint32_t spellId;
        size_t hits;
    } cases[] = {{kDotFreezeHalf, 0}, {kDotIceCometHalf, 0}, {kDotElementalHalf, 1}};
    for (const auto& c : cases) {
        CGdFigure* caster = StrongCaster();
        CGdFigure* figure = Figure(20.0f, 20.0f, 2);
        SpellHitLog& log = SpellHitLog::On(*figure);
        CGdSpellBase* spell = Cast(c.spellId, *figure, caster->GetID(), 0.5f);
        ASSERT_NE(spell, nullptr) << c.spellId;
        EXPECT_TRUE(spell->IsEnded()) << c.spellId;
        EXPECT_TRUE(EventsOf(*spell).empty()) << c.spellId;
        EXPECT_EQ(log.hits.size(), c.hits) << c.spellId;
    }
}

TEST_F(DamageOverTimeTest, RecordsRoundTripAndRefuseOtherVersions) {
    CGdFigure* caster = StrongCaster();
    // Level 5 keeps the figure within the freeze limit, so that the freeze spell starts and has
    // running values to save.
    CGdFigure* figure = Figure(20.0f, 20.0f, 2, 5);
    // partSize is the length of the class's own data at the end of the record, starting with its
    // version byte: 5 bytes for counted spells and 13 for stepped ones.
    struct {
        uint32_t spellId;
        const char* text;
        size_t partSize;
    } cases[] = {
        {kDotFireBall, "CGdSpellFireBallDOT::CGdSpellFireBallDOT: savefile: wrong version!", 5},
        {kDotStormDOT, "CGdSpellFireStormDOT::CGdSpellFireStormDOT: savefile: wrong version!", 5},
        {kDotHallow, "CGdSpellHallow::CGdSpellHallow: savefile: wrong version!", 5},
        {kDotFreeze, "CGdSpellFreeze::CGdSpellFreeze: savefile: wrong version!", 13},
        {kDotIceComet, "CGdSpellIceCometDOT::CGdSpellIceCometDOT: savefile: wrong version!", 13},
        {kDotElemental,
         "CGdSpellElementalProjectileDOT::CGdSpellElementalProjectileDOT: savefile: wrong version!", 13},
    };
    for (const auto& c : cases) {
        CGdSpellBase* spell = Cast(c.spellId, *figure, caster->GetID());
        ASSERT_NE(spell, nullptr) << c.text;
        const std::string bytes = DotRecordOf(*spell);
        CBaseChecksum32 before;
        spell->Crc(before);
        // The record and the checksum are taken first because the original is gone before the copy
        // is read. Both comparisons below use these kept values.
        delete spell;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
            EXPECT_EQ(DotRecordOf(*read), bytes) << c.text;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << c.text;
        }
        // The counted version 2 and the stepped version 1 are the only ones read.
        for (const char version : {char(1), char(2), char(3)}) {
            if (version == (c.partSize == 5 ? 2 : 1)) continue;
            std::string wrong = bytes;
            // The own part is last in the record, so counting back partSize bytes reaches its
            // version byte and leaves the rest of the record valid. For a stepped spell that is
            // the 13th byte from the end.
            wrong[wrong.size() - c.partSize] = version;
            CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
            try {
                // The delete frees the spell if the read succeeds against expectation, and the
                // failure is then reported on the next line.
                delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
                ADD_FAILURE() << c.text << " was not thrown for version " << int(version);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.text);
            }
        }
    }
}

// Freeze stores damage before the interval, the other two the interval before damage. The two
// numbers differ in all three cases, such as 6 and 10 for freeze, so a swapped order can't go
// unnoticed.
TEST_F(DamageOverTimeTest, SteppedRecordsAndDumpsKeepTheirOwnFieldOrder) {
    CGdFigure* caster = StrongCaster();
    CGdFigure* figure = Figure(20.0f, 20.0f, 2, 5);
    struct {
        uint32_t spellId;
        const char* className;
        bool damageFirst;
        const char* damageLine;
    } cases[] = {
        {kDotFreeze, "CGdSpellFreeze", true, "DamageDOT: 6\n"},
        {kDotIceComet, "CGdSpellIceCometDOT", false, "IceDamageDOT: 4\n"},
        {kDotElemental, "CGdSpellElementalProjectileDOT", false, "FireDamageDOT: 3\n"},
    };
    for (const auto& c : cases) {
        // A failed cast and a spell of another class both give null here, so the one assertion
        // covers both.
        auto* spell = dynamic_cast<CGdSpellSteppedDOT*>(Cast(c.spellId, *figure, caster->GetID()));
        ASSERT_NE(spell, nullptr) << c.className;
        const std::string bytes = DotRecordOf(*spell);
        CBaseMemoryStreamOutput part;
        // Rebuilds the expected tail: the version byte 1, the trigger count, then the two
        // remaining fields in the order of the class, 13 bytes in all.
        part << uint8_t(1) << spell->GetTriggerCount();
        if (c.damageFirst) {
            part << spell->GetDamageDOT() << spell->GetDOTSteps();
        } else {
            part << spell->GetDOTSteps() << spell->GetDamageDOT();
        }
        EXPECT_EQ(bytes.substr(bytes.size() - 13), BytesOf(part)) << c.className;
        // An interval of 1000 ms is kept as 10 steps, the unit in which it is saved and dumped.
        EXPECT_EQ(spell->GetDOTSteps(), 10u) << c.className;
        CBaseStringTextOutput dump;
        spell->DebugDump(dump);
        const std::string& text = dump.GetText();
        const std::string own = std::string("TriggerCount: ") + std::to_string(spell->GetTriggerCount()) +
                                "\n" +
                                (c.damageFirst ? std::string(c.damageLine) + "DOTSteps: 10\n"
                                               : std::string("DOTSteps: 10\n") + c.damageLine) +
                                "# \\" + c.className + " #\n";
        // Searching backwards from position 0 can only match at the very beginning, so this tests
        // a prefix. The checksum value after it is left open.
        EXPECT_EQ(text.rfind("# " + std::string(c.className) + " #\nCrc: ", 0), 0u) << text;
        // Without this guard a dump shorter than the expected tail would make the subtraction
        // below wrap around and substr throw.
        ASSERT_GE(text.size(), own.size());
        EXPECT_EQ(text.substr(text.size() - own.size()), own) << text;
    }
}
