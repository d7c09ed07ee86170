// The breath spells and their damage over time in the stepped spell world: the growing cone, whom it reaches,
// its ends and its records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdSpellBreath.h"
#include "GdSpellFactory.h"
#include "GdSpellTestKit.h"

namespace {
// A step is 100 ms, so 10 m in 1000 ms means a cone that grows 1 m per step, while 100 ms covers
// the full range in the first step.
enum : uint32_t {
    kAcidBreath = 431,      // 10 m in 1000 ms, 8 acid, DOT 432, up to 5 entities
    kAcidBreathDOT = 432,   // 3 ticks of 3 every 500 ms
    kFireBreath = 390,      // 10 m in 1000 ms, 8 fire, DOT 391, up to 2 entities
    kFireBreathDOT = 391,   // one tick of 2
    kFireBreathNow = 397,   // 10 m at once (100 ms), 8 fire, up to 9 entities
    kFireBreathZero = 437,  // no duration
    kIceBreath = 429,       // 10 m in 1000 ms, 8 ice, DOT 430
    kIceBreathDOT = 430,
};

class BreathTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        // Parameter 11 is the number of ticks, 12 the time between them in milliseconds and 13 the
        // damage of each. The fire record leaves out 12, since it has a single tick.
        const std::vector<SSpellTestParameter> dot = {{11, 3}, {12, 500}, {13, 3}};
        return {
            SpellTestRecord(kAcidBreath, 0, {{9, 8}, {10, 10}, {17, 5}, {19, kAcidBreathDOT}, {20, 1000}}),
            SpellTestRecord(kAcidBreathDOT, 0, dot),
            SpellTestRecord(kFireBreath, 0, {{9, 8}, {10, 10}, {17, 2}, {19, kFireBreathDOT}, {20, 1000}}),
            SpellTestRecord(kFireBreathDOT, 0, {{11, 1}, {13, 2}}),
            SpellTestRecord(kFireBreathNow, 0, {{9, 8}, {10, 10}, {17, 9}, {19, kFireBreathDOT}, {20, 100}}),
            SpellTestRecord(kFireBreathZero, 0, {{9, 8}, {10, 10}, {17, 9}, {19, kFireBreathDOT}}),
            SpellTestRecord(kIceBreath, 0, {{9, 8}, {10, 10}, {17, 5}, {19, kIceBreathDOT}, {20, 1000}}),
            SpellTestRecord(kIceBreathDOT, 0, dot)};
    }
    // The base comes first because Figure needs the world it sets up. The aim stands 15 m ahead,
    // beyond the 10 m range, so it gives the cone its direction without being hit.
    void SetUp() override {
        SpellWorldTest::SetUp();
        caster = Figure(20.0f, 20.0f, 1, 50);
        aim = Figure(35.0f, 20.0f, 2);
    }
    CGdSpellBreath* Breathe(uint32_t spellId, const CGdEntity& target) {
        auto* spell = dynamic_cast<CGdSpellBreath*>(
            CGdSpellFactory::GetInstance().Create(caster->GetID(), 1, 1.0f, spellId, TargetOf(target)));
        // Watching starts after the factory returns, so whatever the spell did while being created
        // doesn't appear among the wakes.
        if (spell) Watch(*spell);
        return spell;
    }
    // An enemy straight ahead of the caster at the distance, with its hits noted.
    SpellHitLog& Enemy(float distance, uint8_t team = 2) {
        // A negative distance puts the figure behind the caster.
        return SpellHitLog::On(*Figure(20.0f + distance, 20.0f, team));
    }
    // The caster's id is part of the line, so this can be used only after SetUp has made the
    // caster.
    std::string BreathHit(uint32_t type, const char* amount) const {
        return std::to_string(caster->GetID()) + " 3 " + std::to_string(type) + ":" + amount;
    }
    CGdFigure* caster = nullptr;
    CGdFigure* aim = nullptr;
};

// Compares whole lines, so the breath's own hit of 8 and the later ticks of 3 are counted apart.
size_t BreathCountOf(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}
}  // namespace

TEST_F(BreathTest, TheConeGrowsForItsDurationAndReachesEachEntityOnce) {
    struct {
        uint32_t spellId;
        uint32_t type;
    } cases[] = {{kAcidBreath, 8}, {kIceBreath, 5}};
    // The figures of the acid case stay in the world for the ice case. The second cone may so meet
    // four enemies ahead, still within its maximum of 5, and each pass reads only its own new
    // logs.
    for (const auto& c : cases) {
        // Reached once their bounds (a figure's reach 0.5 to 1.5 around it) touch the cone's square.
        SpellHitLog& near = Enemy(3.5f);
        SpellHitLog& far = Enemy(10.5f);
        SpellHitLog& behind = Enemy(-3.0f);
        CGdSpellBreath* breath = Breathe(c.spellId, *aim);
        ASSERT_NE(breath, nullptr) << c.spellId;
        const uint32_t id = breath->GetID();
        // The first step runs at casting.
        EXPECT_EQ(breath->GetTriggerCount(), 1u);
        EXPECT_EQ(breath->GetCurrentRange(), 1.0f);
        const std::string hit = BreathHit(c.type, "8");
        // Casting counts as step 1. The near enemy begins at 3.5 - 0.5 = 3 m and is reached at
        // step 3, and must not be hit again afterwards. The far one begins at 10 m, so it stays
        // untouched up to step 9.
        for (uint32_t step = 2; step <= 9; ++step) {
            Step();
            ASSERT_TRUE(Exists(id)) << step;
            EXPECT_EQ(breath->GetTriggerCount(), step);
            EXPECT_EQ(BreathCountOf(near.hits, hit), step >= 3 ? 1u : 0u) << step;
            EXPECT_TRUE(far.hits.empty()) << step;
        }
        // The tenth step brings the range to 10 m, hits the far enemy and ends the spell. From
        // here on the breath pointer must not be used.
        Step();
        EXPECT_FALSE(Exists(id)) << c.spellId;
        EXPECT_EQ(BreathCountOf(far.hits, hit), 1u) << c.spellId;
        EXPECT_TRUE(behind.hits.empty()) << c.spellId;
        // Twenty steps leave room for the ticks of the damage over time, whose last one comes 10
        // steps after its casting.
        StepTo(Now() + 20);
        EXPECT_EQ(BreathCountOf(near.hits, hit), 1u) << c.spellId;
        // Each hurt entity got the damage over time.
        EXPECT_EQ(BreathCountOf(near.hits, BreathHit(c.type, "3")), 3u) << c.spellId;
        EXPECT_EQ(BreathCountOf(far.hits, BreathHit(c.type, "3")), 3u) << c.spellId;
    }
}

TEST_F(BreathTest, ResistingAndImmuneEntitiesCountAgainstTheMaximum) {
    // The immune figure at 2.5 m is met first and takes one of the two places. The enemy at 3.5 m
    // takes the other, so nothing is left for the one at 4.5 m.
    CGdFigure* immune = Figure(22.5f, 20.0f, 2);
    new CGdAbilityBase(*immune, 83);
    SpellHitLog& immuneLog = SpellHitLog::On(*immune);
    SpellHitLog& second = Enemy(3.5f);
    SpellHitLog& third = Enemy(4.5f);
    notes.lines.clear();
    CGdSpellBreath* breath = Breathe(kFireBreath, *aim);
    ASSERT_NE(breath, nullptr);
    const uint32_t id = breath->GetID();
    StepTo(Now() + 12);
    EXPECT_FALSE(Exists(id));
    EXPECT_TRUE(immuneLog.hits.empty());
    // The immune figure takes no damage, but the attempt still leaves a "link" note.
    EXPECT_EQ(notes.Of("link").size(), 1u);
    EXPECT_EQ(BreathCountOf(second.hits, BreathHit(4, "8")), 1u);
    EXPECT_TRUE(third.hits.empty());
}

TEST_F(BreathTest, AFlyingTargetLeavesWalkingFiguresAloneAndBuildingsAreReachedEitherWay) {
    for (const bool flying : {false, true}) {
        // Whether this target flies decides which figures the breath can hurt. Walker, flyer and
        // building stand at 3, 5 and 7 m, all in range, and the maximum of 9 is high enough not to
        // affect the result.
        CGdFigure* target = Figure(29.0f, 20.0f, 2);
        if (flying) target->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        SpellHitLog& walker = Enemy(3.0f);
        CGdFigure* flyer = Figure(25.0f, 20.0f, 2);
        flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        SpellHitLog& flyerLog = SpellHitLog::On(*flyer);
        SpellHitLog& keep = SpellHitLog::On(*Keep(27.0f, 20.0f, 2));
        CGdSpellBreath* breath = Breathe(kFireBreathNow, *target);
        ASSERT_NE(breath, nullptr);
        EXPECT_EQ(breath->GetTargetFlying(), flying ? 1 : 0);
        // The one step this breath lasts is run while it is cast, so all hits are there without
        // stepping the world.
        EXPECT_TRUE(breath->IsEnded());
        const std::string hit = BreathHit(4, "8");
        EXPECT_EQ(BreathCountOf(walker.hits, hit), flying ? 0u : 1u) << flying;
        EXPECT_EQ(BreathCountOf(flyerLog.hits, hit), flying ? 1u : 0u) << flying;
        EXPECT_EQ(BreathCountOf(keep.hits, hit), 1u) << flying;
        // Lets the ended breath leave the world before the second pass.
        Step();
    }
}

TEST_F(BreathTest, AFireBreathReachesNobodyOnceItsCasterDied) {
    // With a living caster this enemy would be reached at 5.5 - 0.5 = 5 m, well before the breath
    // ends.
    SpellHitLog& far = Enemy(5.5f);
    CGdSpellBreath* fire = Breathe(kFireBreath, *aim);
    ASSERT_NE(fire, nullptr);
    const uint32_t id = fire->GetID();
    caster->AddFlags(CGdFigure::FLAG_DEAD);
    // From 1 m at casting, eight steps bring the range to 9 m: the cone goes on growing after the
    // caster's death but hurts nobody. The next step ends it.
    StepTo(Now() + 8);
    ASSERT_TRUE(Exists(id));
    EXPECT_EQ(fire->GetCurrentRange(), 9.0f);
    Step();
    EXPECT_FALSE(Exists(id));
    EXPECT_TRUE(far.hits.empty());
}

TEST_F(BreathTest, ABreathWithoutDurationReachesItsFullRangeAtOnce) {
    SpellHitLog& far = Enemy(9.5f);
    CGdSpellBreath* breath = Breathe(kFireBreathZero, *aim);
    ASSERT_NE(breath, nullptr);
    EXPECT_EQ(breath->GetCurrentRange(), 10.0f);
    EXPECT_TRUE(breath->IsEnded());
    EXPECT_EQ(BreathCountOf(far.hits, BreathHit(4, "8")), 1u);
}

TEST_F(BreathTest, ABreathWithoutItsCasterEndsAtOnce) {
    // Uses the factory directly, because Breathe passes the caster's id. Source 0 names no entity,
    // and the factory still returns a spell, one that has already ended.
    CGdSpellBase* breath = dynamic_cast<CGdSpellBase*>(
        CGdSpellFactory::GetInstance().Create(0, 1, 1.0f, kAcidBreath, TargetOf(*aim)));
    ASSERT_NE(breath, nullptr);
    EXPECT_TRUE(breath->IsEnded());
}

TEST_F(BreathTest, TheDamageOverTimeTicksFromItsCastingAndShowsItsEffectOnce) {
    CGdFigure* figure = Figure(25.0f, 20.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*figure);
    notes.lines.clear();
    const uint32_t start = Now();
    auto* dot = dynamic_cast<CGdSpellBase*>(
        CGdSpellFactory::GetInstance().Create(caster->GetID(), 1, 1.0f, kAcidBreathDOT, TargetOf(*figure)));
    ASSERT_NE(dot, nullptr);
    const uint32_t id = dot->GetID();
    // The first tick falls into the creation, before this call. Three ticks 500 ms apart are
    // therefore three hits in the log, but only two wakes, at steps 5 and 10.
    Watch(*dot);
    StepTo(start + 20);
    std::vector<uint32_t> steps;
    for (const SWake& wake : wakes) {
        if (wake.spell == id) steps.push_back(wake.step - start);
    }
    EXPECT_EQ(steps, (std::vector<uint32_t>{5, 10}));
    EXPECT_EQ(log.hits, std::vector<std::string>(3, BreathHit(8, "3")));
    EXPECT_EQ(notes.Of("figure").size(), 1u);
    EXPECT_FALSE(Exists(id));
}

TEST_F(BreathTest, RecordsRoundTripWithTheHitSetAscending) {
    Enemy(1.5f);
    Enemy(2.5f);
    CGdSpellBreath* breath = Breathe(kAcidBreath, *aim);
    ASSERT_NE(breath, nullptr);
    StepTo(Now() + 2);
    // Three entries although two enemies were placed in reach, so the size of the set isn't the
    // number of enemies hurt.
    ASSERT_EQ(breath->GetHitSet().size(), 3u);
    CBaseMemoryStreamOutput out;
    breath->Save(out, 2, nullptr);
    const std::string bytes = BytesOf(out);
    // The record ends with a 16-bit count and the ids: 2 + 3 × 4 = 14 bytes.
    CBaseMemoryStreamOutput tail;
    tail << uint16_t(3);
    for (uint32_t id : breath->GetHitSet()) tail << id;
    EXPECT_EQ(bytes.substr(bytes.size() - 14), BytesOf(tail));
    CBaseChecksum32 before;
    breath->Crc(before);
    CBaseStringTextOutput dump;
    breath->DebugDump(dump);
    // One run at casting plus two steps make the trigger count of 3.
    EXPECT_NE(dump.GetText().find("TriggerCount: 3\nCoordSource: 20, 20\nCoordTarget: 35, 20\nHit: 3\nID: "),
              std::string::npos)
        << dump.GetText();
    // The saved record carries the entity id, so the original must go before its copy is read. Its
    // checksum and dump were taken above for that reason.
    delete breath;
    {
        // The block releases the loaded spell before the same record is read again further down.
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
        CBaseMemoryStreamOutput again;
        read->Save(again, 2, nullptr);
        EXPECT_EQ(BytesOf(again), bytes);
        CBaseChecksum32 after;
        read->Crc(after);
        EXPECT_EQ(after.GetRegister(), before.GetRegister());
    }
    // Length of the breath's own part, 65 bytes, which starts with its version byte. The last 14
    // are the hit set, so this sum holds only for three hits.
    const size_t part = 1 + 4 + 2 + 4 * 7 + 16 + 14;
    std::string wrong = bytes;
    wrong[wrong.size() - part] = 2;
    CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
    try {
        // The delete matters only if no exception comes: the spell that was read is then released
        // before the failure is reported.
        delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CGdSpellAcidBreath::CGdSpellAcidBreath: save file: wrong version!");
    }
}

TEST_F(BreathTest, AMapRecordReadsBackWithItsCountersAndParametersAtZero) {
    // The breath has already run its first step when it is saved, so its counter and range aren't
    // zero. The zeros in the dump show that a map record leaves these values out.
    for (const uint32_t spellId : {kAcidBreath, kFireBreath, kIceBreath}) {
        CGdSpellBreath* breath = Breathe(spellId, *aim);
        ASSERT_NE(breath, nullptr);
        CBaseMemoryStreamOutput out;
        breath->Save(out, 1, nullptr);
        const std::string bytes = BytesOf(out);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 1, nullptr));
        CBaseStringTextOutput dump;
        read->DebugDump(dump);
        EXPECT_NE(
            dump.GetText().find("TargetFlying: 0\nTargetsDone: 0\nParameterImpactDuartion: 0\n"
                                "ParameterImpactRange: 0\nParameterLifeDelta: 0\n"
                                "ParameterSpellCastedBySpell: 0\nParameterTargetsMax: 0\nCurrentRange: 0\n"
                                "TriggerCount: 0\nCoordSource: 0, 0\nCoordTarget: 0, 0\nHit: 0\n"),
            std::string::npos)
            << dump.GetText();
        // A later save game keeps them so.
        CBaseMemoryStreamOutput saved;
        read->Save(saved, 2, nullptr);
        const std::string record = BytesOf(saved);
        // What follows the version byte when the hit set is empty: the 65 bytes of a part with
        // three hits, less 1 for the version and 12 for the ids.
        EXPECT_EQ(record.substr(record.size() - 52), std::string(52, '\0'));
    }
}

TEST_F(BreathTest, DamageOverTimeRecordsRoundTripAndRefuseOtherVersions) {
    // The texts are compared letter by letter. Each class reports its own name, and these say
    // "savefile" where the breath says "save file".
    struct {
        uint32_t spellId;
        const char* text;
    } cases[] = {
        {kAcidBreathDOT, "CGdSpellAcidBreathDOT::CGdSpellAcidBreathDOT: savefile: wrong version!"},
        {kFireBreathDOT, "CGdSpellFireBreathDOT::CGdSpellFireBreathDOT: savefile: wrong version!"},
        {kIceBreathDOT, "CGdSpellIceBreathDOT::CGdSpellIceBreathDOT: savefile: wrong version!"},
    };
    for (const auto& c : cases) {
        CGdFigure* figure = Figure(25.0f, 20.0f, 2);
        CGdEntity* dot =
            CGdSpellFactory::GetInstance().Create(caster->GetID(), 1, 1.0f, c.spellId, TargetOf(*figure));
        ASSERT_NE(dot, nullptr);
        CBaseMemoryStreamOutput out;
        dot->Save(out, 2, nullptr);
        const std::string bytes = BytesOf(out);
        // One version byte, then the value 1 as a little-endian 32-bit number. The length is given
        // because the text contains zero bytes and would otherwise be cut at the first.
        EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\x01\x01\x00\x00\x00", 5)) << c.text;
        delete dot;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
            CBaseMemoryStreamOutput again;
            read->Save(again, 2, nullptr);
            EXPECT_EQ(BytesOf(again), bytes) << c.text;
        }
        std::string wrong = bytes;
        // The version byte is the first of the five closing bytes, so changing it leaves the rest
        // of the record valid and only the version can be refused.
        wrong[wrong.size() - 5] = 2;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            ADD_FAILURE() << c.text << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}
