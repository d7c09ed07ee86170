// The timed effect spells in the stepped spell world: their timelines, restores, records and mended ends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectAttributes.h"
#include "GdSpellACEffect.h"
#include "GdSpellAttackThisEffect.h"
#include "GdSpellFactory.h"
#include "GdSpellFastWalk.h"
#include "GdSpellInvisible.h"
#include "GdSpellPeaceEffect.h"
#include "GdSpellReserve.h"
#include "GdSpellSilenceEffect.h"
#include "GdSpellSteadfast.h"
#include "GdSpellTestKit.h"
#include "GdSpellWillPower.h"

namespace {
// Keys into the records of SpellRecords below. A cast through the factory finds its parameters
// under one of these numbers, so a new constant needs a record there too.
enum : uint32_t {
    kACEffect = 98,
    kWillPower = 349,
    kFastWalk = 450,
    kInvisible = 449,
    kReserve = 121,     // 4 ticks of 40 % every 500 ms
    kReserveOne = 285,  // parameter 11 = 0: one tick of 40 %
    kSteadfast = 122,   // 2 ticks of 30 %, armour + 6
};

// Tests get a spell in one of two ways: Place builds a class directly with its own constructor
// arguments, CastById goes through the factory and the records. Both watch the spell, so its
// wake-ups land in `wakes` when the clock is stepped.
class TimedEffectTest : public SpellWorldTest {
protected:
    // Each inner pair is a parameter key and value; the formula kind stays at its default 3, so
    // the values are fixed and do not grow with power. Times are in milliseconds and a step is 100
    // of them: parameter 12 = 500 of the reserve record makes its ticks five steps apart.
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kACEffect, 0),
                SpellTestRecord(kWillPower, 0, {{9, 25}, {21, 3000}}),
                SpellTestRecord(kFastWalk, 0, {{21, 2000}}),
                SpellTestRecord(kInvisible, 0, {{21, 5000}}),
                SpellTestRecord(94, 0),
                SpellTestRecord(85, 0),
                SpellTestRecord(95, 0),
                SpellTestRecord(kReserve, 0, {{11, 4}, {31, 40}, {12, 500}}),
                SpellTestRecord(kReserveOne, 0, {{11, 0}, {31, 40}, {12, 500}}),
                SpellTestRecord(kSteadfast, 0, {{11, 2}, {31, 30}, {12, 1000}, {32, 6}})};
    }
    // For spells whose constructor takes more than the factory passes on, such as an end step or
    // an armour bonus. No step runs between construction and Watch, so an event the constructor
    // scheduled is still noted. The clock deletes ended spells, so a test that steps past the end
    // must keep the id, not this pointer.
    template <typename T, typename... Args>
    T* Place(Args&&... args) {
        T* spell = new T(std::forward<Args>(args)...);
        Admin().AddEntity(spell);
        Watch(*spell);
        return spell;
    }
    // The source defaults to 0, meaning no caster. A null from the factory is handed back
    // unwatched, so callers have to check the result before using it.
    CGdEntity* CastById(uint32_t spellId, const CGdEntity& target, uint32_t source = 0) {
        CGdEntity* spell = CGdSpellFactory::GetInstance().Create(source, 1, 1.0f, spellId, TargetOf(target));
        if (spell) Watch(*spell);
        return spell;
    }
    static float ArmorOf(CGdEntity& entity) { return CGdSpellBase::GetArmor(&entity)->GetMaximum(); }
    // Filters by id because `wakes` is shared by all watched spells and the spell itself may be
    // deleted by the time a test asks. The order of the wake-ups is kept.
    std::vector<SWake> WakesOf(uint32_t id) const {
        std::vector<SWake> out;
        for (const SWake& wake : wakes) {
            if (wake.spell == id) out.push_back(wake);
        }
        return out;
    }
};

// The bytes of a spell in mode 2, the save game form. Two spells with equal bytes here carry the
// same saved state, which the round trip test relies on.
std::string TimedRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

TEST_F(TimedEffectTest, ACEffectGivesTheArmourBackThroughTheReferenceAfterDeath) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    auto* hidden = dynamic_cast<CGdSpellBase*>(CastById(kInvisible, *figure));
    ASSERT_NE(hidden, nullptr);
    // Read after the invisibility is cast and before the armour effect, so the difference below
    // comes from the armour effect alone.
    const float armour = ArmorOf(*figure);
    const uint32_t id =
        Place<CGdSpellACEffect>(0u, uint8_t(1), 1.0f, TargetOf(*figure), kACEffect, 5, 4.0f)->GetID();
    EXPECT_EQ(ArmorOf(*figure), armour + 4.0f);
    // The effect breaks invisibility.
    EXPECT_TRUE(hidden->IsEnded());
    // The figure dies while the bonus is still applied. The end must take back the 4 points all
    // the same, or a dead figure would keep them.
    figure->AddFlags(CGdFigure::FLAG_DEAD);
    const uint32_t start = Now();
    // One step past the due step 5, so a repeated wake-up at step 6 would show in the list as
    // well.
    StepTo(start + 6);
    EXPECT_EQ(WakesOf(id), (std::vector<SWake>{{id, start + 5, CGdSpellACEffect::kEndKey}}));
    EXPECT_EQ(ArmorOf(*figure), armour);
}

// The share of 40 % is split over the 4 ticks, 10 % each, and the cast itself heals one such part
// as well. That makes five heals: 10 % at once and 50 % of the maximum after the last tick, not 40
// %.
TEST_F(TimedEffectTest, ReserveHealsOnceAtOnceThenOncePerTick) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdAspectHealth* health = figure->GetAspectHealth();
    health->SetRegenerationBlocked(false);
    // Starting from zero keeps all heals below the maximum, so none is cut off and the sums can be
    // compared exactly.
    health->SetCurrent(0.0f);
    const uint32_t start = Now();
    CGdEntity* spell = CastById(kReserve, *figure);
    ASSERT_NE(spell, nullptr);
    const uint32_t id = spell->GetID();
    EXPECT_NEAR(health->GetCurrent(), health->GetMaximum() * 0.1f, 1e-3f);
    // The last tick is due at step 20; the ten steps after it show that no further wake-up follows
    // and that the ended spell is deleted.
    StepTo(start + 30);
    EXPECT_EQ(WakesOf(id),
              (std::vector<SWake>{
                  {id, start + 5, 55}, {id, start + 10, 55}, {id, start + 15, 55}, {id, start + 20, 55}}));
    EXPECT_NEAR(health->GetCurrent(), health->GetMaximum() * 0.5f, 1e-3f);
    // One notification per heal: the one at the cast plus the four ticks.
    EXPECT_EQ(notes.Of("event15").size(), 5u);
    EXPECT_FALSE(Exists(id));
}

// With a tick count of 0 the 40 % is not divided: the cast heals all of it and ends the spell in
// the same call, without any step of the clock.
TEST_F(TimedEffectTest, ReserveWithoutTicksHealsItsWholeShareOnce) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdAspectHealth* health = figure->GetAspectHealth();
    health->SetCurrent(0.0f);
    CGdEntity* spell = CastById(kReserveOne, *figure);
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(dynamic_cast<CGdSpellBase*>(spell)->IsEnded());
    EXPECT_NEAR(health->GetCurrent(), health->GetMaximum() * 0.4f, 1e-3f);
}

// The bonus of 6 comes from parameter 32 of the record. It is set to zero when it is given back,
// so a second End has nothing left to subtract; otherwise the figure would finish 6 points below
// its starting armour.
TEST_F(TimedEffectTest, SteadfastBlocksCommandsAndGivesTheArmourBackOnce) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    const float armour = ArmorOf(*figure);
    auto* spell = dynamic_cast<CGdSpellSteadfast*>(CastById(kSteadfast, *figure));
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(ArmorOf(*figure), armour + 6.0f);
    EXPECT_TRUE(figure->HasCombatOverrideSpell());
    spell->End();
    spell->End();
    EXPECT_EQ(ArmorOf(*figure), armour);
    EXPECT_EQ(spell->GetArmorBonus(), 0.0f);
}

// The arguments after the target are the end step, the attack type and the attack target. An end
// step of 0 makes the spell a one-shot that wakes once, 20 steps after its creation, and is then
// deleted.
TEST_F(TimedEffectTest, AttackThisWithoutAnEndStepIsAOneShotOfTwentySteps) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdFigure* enemy = Figure(25.0f, 20.0f, 2);
    const uint32_t start = Now();
    auto* spell =
        Place<CGdSpellAttackThisEffect>(0u, uint8_t(1), 1.0f, TargetOf(*figure), 0u, 2u, TargetOf(*enemy));
    EXPECT_TRUE(spell->IsAttackThisOneShot());
    EXPECT_EQ(IGdSpellEntities::Get().GetAttackThisType(*spell), 2);
    EXPECT_TRUE(IGdSpellEntities::Get().IsCombatOverride(*spell));
    const uint32_t id = spell->GetID();
    StepTo(start + 21);
    EXPECT_EQ(WakesOf(id), (std::vector<SWake>{{id, start + 20, 50}}));
    EXPECT_FALSE(Exists(id));
}

// The end step passed is the current step. The spell still gets its wake-up, at the next step, so
// the figure is frozen for one step and not left frozen for good.
TEST_F(TimedEffectTest, PeaceEndingNowFreezesOneStepAndStillEnds) {
    // A figure with the system's job chains, which the freeze needs.
    IGdJobs::Set(nullptr);
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    // The kit's jobs go back in place as soon as the figure exists, so only its creation sees the
    // other setting.
    IGdJobs::Set(&jobs);
    const uint32_t start = Now();
    auto* spell = Place<CGdSpellPeaceEffect>(0u, uint8_t(1), 1.0f, TargetOf(*figure), start);
    ASSERT_NE(figure->GetJobManager().GetCurrentJobChain(), nullptr);
    EXPECT_EQ(figure->GetJobManager().GetCurrentJobChain()->GetType(), 14);
    CGdDamageList damage{{1, 5.0f}};
    // The hit is delivered by a direct call with no attacker. The spell empties the list it is
    // given, which is how the damage is cancelled.
    spell->OnHitReceived(nullptr, 1, damage);
    EXPECT_TRUE(damage.empty());
    const uint32_t id = spell->GetID();
    StepTo(start + 2);
    EXPECT_EQ(WakesOf(id), (std::vector<SWake>{{id, start + 1, 44}}));
}

// Both casts stay linked to the figure under the same spell id, so the figure counts as hidden as
// long as one link of that id is left.
TEST_F(TimedEffectTest, ASecondInvisibilityKeepsTheFigureHidden) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdEntity* first = CastById(kInvisible, *figure);
    CGdEntity* second = CastById(kInvisible, *figure);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(figure->GetSpellLinks().size(), 2u);
    // Deleted without calling End first: the destructor has to remove its own link and leave the
    // other one alone.
    delete first;
    // The second spell's link keeps the figure hidden; its own end makes it visible.
    EXPECT_TRUE(figure->HasSpellLink(kInvisible));
    dynamic_cast<CGdSpellBase*>(second)->End();
    EXPECT_FALSE(figure->HasSpellLink(kInvisible));
}

// A cast with no valid object still returns a spell, but one that has already ended, so callers
// can treat null and ended differently. The lambdas create their figures and buildings only when
// the loop reaches them.
TEST_F(TimedEffectTest, SpellsWithNothingToActOnEndAtOnce) {
    struct {
        const char* name;
        std::function<CGdEntity*()> cast;
    } cases[] = {
        {"will power on the world", [&] { return CastById(kWillPower, *world); }},
        {"will power on a building", [&] { return CastById(kWillPower, *Keep(40.0f, 40.0f, 1)); }},
        {"fast walk without a caster", [&] { return CastById(kFastWalk, *Figure(20.0f, 20.0f, 1)); }},
        {"invisible on a dead figure",
         [&] {
             CGdFigure* dead = Figure(21.0f, 20.0f, 1);
             dead->AddFlags(CGdFigure::FLAG_DEAD);
             return CastById(kInvisible, *dead);
         }},
    };
    for (const auto& c : cases) {
        auto* spell = dynamic_cast<CGdSpellBase*>(c.cast());
        ASSERT_NE(spell, nullptr) << c.name;
        EXPECT_TRUE(spell->IsEnded()) << c.name;
    }
}

// For each spell the record is saved, the original deleted and the record read back; bytes and
// checksum must match. Then the same record with a wrong version byte must fail with the text of
// its own class. `made`, `texts` and `partSizes` run in parallel, so a new spell needs an entry at
// the same index in all three.
TEST_F(TimedEffectTest, RecordsRoundTripAndRefuseOtherVersions) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdFigure* caster = Figure(22.0f, 20.0f, 1);
    std::vector<CGdEntity*> made = {
        Place<CGdSpellACEffect>(0u, uint8_t(1), 1.0f, TargetOf(*figure), kACEffect, 5, 4.0f),
        CastById(kWillPower, *figure),
        CastById(kFastWalk, *figure, caster->GetID()),
        CastById(kInvisible, *figure),
        Place<CGdSpellAttackThisEffect>(0u, uint8_t(1), 1.0f, TargetOf(*figure), 0u, 2u, TargetOf(*caster)),
        CastById(kReserve, *figure),
        CastById(kSteadfast, *figure),
    };
    const char* texts[] = {
        "CGdSpellACEffect::CGdSpellACEffect: savefile: wrong version!",
        "CGdSpellWillPower::CGdSpellWillPower: savefile: wrong version!",
        "CGdSpellFastWalk::CGdSpellFastWalk: savefile: wrong version!",
        "CGdSpellInvisible::CGdSpellInvisible: savefile: wrong version!",
        "CGdSpellAttackThisEffect::CGdSpellAttackThisEffect: savefile: wrong version!",
        "CGdSpellReserve::CGdSpellReserve: savefile: wrong version!",
        "CGdSpellSteadfast::CGdSpellSteadfast: savefile: wrong version!",
    };
    // The length of the part each class adds at the end of the record. That part starts with the
    // version byte, so counting back this far from the end finds it: for will power, with 1, it is
    // the very last byte.
    const size_t partSizes[] = {5, 1, 5, 1, 27, 5, 9};
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_NE(made[i], nullptr) << texts[i];
        const std::string bytes = TimedRecordOf(*made[i]);
        CBaseChecksum32 before;
        made[i]->Crc(before);
        // A save game reads the spell back under its id, so the original goes first.
        delete made[i];
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            CGdEntity* read = CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            EXPECT_EQ(TimedRecordOf(*read), bytes) << texts[i];
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << texts[i];
            // Frees the id again before the altered record, which carries the same one, is read.
            delete read;
        }
        std::string wrong = bytes;
        wrong[wrong.size() - partSizes[i]] = 9;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            // The constructor should throw before there is anything to delete; the delete only
            // cleans up when it does not.
            delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            ADD_FAILURE() << texts[i] << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), texts[i]);
        }
    }
}

TEST_F(TimedEffectTest, AnAttackThisRecordOfVersion2HasNoAttackTarget) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdFigure* enemy = Figure(25.0f, 20.0f, 2);
    auto* spell =
        Place<CGdSpellAttackThisEffect>(0u, uint8_t(1), 1.0f, TargetOf(*figure), 0u, 7u, TargetOf(*enemy));
    std::string bytes = TimedRecordOf(*spell);
    delete spell;
    // Turns a current record into one of version 2. The class part is 27 bytes and its last 20 are
    // the attack target; with those cut off, 7 remain, so the version byte is now the seventh from
    // the end.
    bytes.resize(bytes.size() - 20);
    bytes[bytes.size() - 7] = 2;
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
    auto* attack = dynamic_cast<CGdSpellAttackThisEffect*>(read.get());
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetAttackTarget(), CGdTarget());
    // The type is stored ahead of the cut bytes, so it survives while the attack target falls back
    // to the default.
    EXPECT_EQ(attack->GetAttackThisType(), 7);
    EXPECT_TRUE(attack->IsAttackThisOneShot());
}

// In mode 1 a spell is saved without its target, timing or class data. Each record is 15 bytes,
// the spell id followed by a fixed entity part, so a map only says which spells exist.
TEST_F(TimedEffectTest, AMapKeepsItsSpellsAsIdsAndEntityRecordsAndRunsNoStep) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdFigure* caster = Figure(22.0f, 20.0f, 1);
    std::vector<CGdEntity*> made = {
        CastById(kWillPower, *figure),
        CastById(kReserve, *figure),
        Place<CGdSpellAttackThisEffect>(0u, uint8_t(1), 1.0f, TargetOf(*figure), 0u, 2u, TargetOf(*caster)),
    };
    std::string expected;
    for (CGdEntity* spell : made) {
        CBaseMemoryStreamOutput out;
        spell->Save(out, 1, nullptr);
        expected += BytesOf(out);
        FmtBlobWriter record;
        record.U32(dynamic_cast<CGdSpellBase*>(spell)->GetSpellID())
            .U32(CGdEntity::CATEGORY_SPELL)
            .U32(0)
            .U8(2)
            .U16(0);
        EXPECT_EQ(BytesOf(out), record.Data());
    }
    CBaseMemoryStreamOutput file;
    {
        // The writer goes out of scope before the bytes of the file are taken.
        CCnkFileOutput writer(&file, 1, 1, false);
        Admin().Save(writer, 1, nullptr);
    }
    for (CGdEntity* spell : made) delete spell;
    const std::string bytes(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                         "maps\\made.map");
    // The spell chunk must hold the records back to back with nothing before, between or after
    // them, which the comparison with `expected` checks.
    CBaseMemoryStreamInput* chunk = reader.OpenChunk(1002, 0, 1);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk->GetData()), *chunk->BytesLeft()), expected);
    const uint32_t step = Now();
    std::vector<std::unique_ptr<CGdEntity>> read;
    // There is no count in the chunk; records are read until it is used up.
    while (!chunk->IsEof())
        read.emplace_back(CGdSpellFactory::GetInstance().CreateFromStream(*chunk, 1, nullptr));
    reader.CloseChunk();
    ASSERT_EQ(read.size(), 3u);
    // A spell read from a map has the default target and no events with the clock, yet it is not
    // ended, unlike a cast that finds nothing to act on.
    for (const auto& spell : read) {
        auto* base = dynamic_cast<CGdSpellBase*>(spell.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->GetTargetRecord(), CGdTarget());
        EXPECT_TRUE(EventsOf(*spell).empty());
        EXPECT_FALSE(base->IsEnded());
    }
    EXPECT_EQ(Now(), step);
}
