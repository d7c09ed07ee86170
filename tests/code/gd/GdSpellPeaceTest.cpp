// Peace, slow walk and area hypnosis in the stepped spell world: how long a peace lasts, whom its checks
// catch, what slow walk takes and gives back, whom area hypnosis reaches, and the records.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectHate.h"
#include "GdSpellAreaHypnotize.h"
#include "GdSpellFactory.h"
#include "GdSpellPeace.h"
#include "GdSpellPeaceEffect.h"
#include "GdSpellSlowWalk.h"
#include "GdSpellTestKit.h"
#include "TestMessageBox.h"

namespace {
// The trailing figures restate the records that SpellRecords() builds below, so the two must
// change together. The tests count in world steps of 100 ms: the 2000 ms of slow walk are 20
// steps.
enum : uint32_t {
    kPcPeaceId = 84,       // 5000 × (10 / average level), checks every 10 steps, range 10
    kPcPeaceFlat = 342,    // 10000 × (0 / average level)
    kPcSlow = 388,         // to 70 % for 2000 ms, up to level 5
    kPcAreaHypnosis = 87,  // up to level 5, 3000 ms
    // Found as a link on the figures a peace has caught. Its record has no parameters; the tests
    // expect it to end at the same step as the peace that set it.
    kPcPeaceEffectId = 85,
};

// Spells are made through the factory and watched, then the world is stepped. The tests judge them
// by the wakes logged on the way, by the events still pending, and by the links and modifiers left
// on the figures.
class PeaceSpellTest : public SpellWorldTest {
protected:
    // The pairs are parameter number and value. Going by the ids above, 21 is a duration in ms, 22
    // the highest level affected, 25 the level factor of a peace and 31 the percentage slow walk
    // leaves.
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kPcPeaceId, 0, {{10, 10}, {21, 5000}, {25, 10}, {26, 10}}),
                SpellTestRecord(kPcPeaceFlat, 0, {{10, 10}, {21, 10000}, {25, 0}, {26, 10}}),
                SpellTestRecord(kPcSlow, 0, {{21, 2000}, {22, 5}, {31, 70}}),
                SpellTestRecord(kPcAreaHypnosis, 0, {{10, 10}, {16, 3000}, {22, 5}}),
                SpellTestRecord(kPcPeaceEffectId, 0),
                SpellTestRecord(47, 0, {{9, 5}, {20, 3000}})};
    }
    // A figure with real job chains, which a peace or hypnosis can freeze.
    CGdFigure* Freezable(float x, float z, uint8_t team, uint16_t level = 1) {
        // The job interface is cleared only while the figure is being built, which is what gives
        // it real job chains. It has to be set back before returning, so that the rest of the test
        // works with the fixture's jobs again.
        IGdJobs::Set(nullptr);
        CGdFigure* figure = Figure(x, z, team, level);
        IGdJobs::Set(&jobs);
        return figure;
    }
    // A source of 0 casts without a caster. The spell returned may already have ended, so callers
    // check IsEnded() where that matters.
    CGdSpellBase* Cast(uint32_t spellId, const CGdEntity& target, uint32_t source) {
        auto* spell = dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(source, 1, 1.0f, spellId, TargetOf(target)));
        // A failed creation is passed on as null, so that the caller's ASSERT_NE reports it.
        if (spell) Watch(*spell);
        return spell;
    }
    // Gives the wakes of one spell in logged order, counted from the step `from`: a wake at step
    // 112 with `from` 100 gives 12. The subtraction is unsigned, so `from` must not lie after a
    // wake of that spell.
    std::vector<uint32_t> WakesOf(uint32_t id, uint32_t from) const {
        std::vector<uint32_t> steps;
        for (const SWake& wake : wakes) {
            if (wake.spell == id) steps.push_back(wake.step - from);
        }
        return steps;
    }
    // The step at which the figure's peace effect ends; 0 without one.
    uint32_t PeaceEndOf(const CGdEntity& figure) {
        const uint32_t effect = figure.FindSpellLink(kPcPeaceEffectId);
        // An id of 0 means the figure has no such link.
        if (effect == 0) return 0;
        const auto events = EventsOf(*Admin().GetEntity(effect));
        return events.empty() ? 0 : events.front().first;
    }
    // Handed to the RecordingAbility in the hypnosis test; as a member it outlives the test body.
    WorldLog abilities;
};

// The 2 has to match the 2 given to CreateFromStream when the record is read back.
std::string PeaceRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

TEST_F(PeaceSpellTest, PeaceLastsLongerAgainstWeakerEnemiesWithinItsBounds) {
    CGdFigure* caster = Freezable(20.0f, 20.0f, 1);
    auto* peace = dynamic_cast<CGdSpellPeace*>(Cast(kPcPeaceId, *caster, caster->GetID()));
    auto* flat = dynamic_cast<CGdSpellPeace*>(Cast(kPcPeaceFlat, *caster, caster->GetID()));
    ASSERT_NE(peace, nullptr);
    ASSERT_NE(flat, nullptr);
    // DurationFor takes the number of enemies and the sum of their levels, not the average: 2
    // enemies with 40 levels average 20, so 5000 × 10 / 20 × 0.01 gives 25 steps. The rows also
    // pin the special results: 50 without enemies, a ceiling of 300, a floor of 1, and the ceiling
    // where an average of 0 would otherwise be divided by.
    const struct {
        const CGdSpellPeace* spell;
        uint32_t count;
        float levels;
        uint32_t steps;
    } cases[] = {
        {peace, 0, 0.0f, 50},   // nobody near
        {peace, 2, 40.0f, 25},  // 5000 × 10 / 20 × 0.01
        {peace, 1, 1.0f, 300},  // 500, at most 300
        {peace, 3, 0.0f, 300},  // average level 0
        {flat, 1, 20.0f, 1},    // a factor of 0
    };
    for (const auto& c : cases) EXPECT_EQ(c.spell->DurationFor(c.count, c.levels), c.steps) << c.levels;
    // No enemy near the caster: 50 steps from now.
    EXPECT_EQ(flat->GetEndTime(), Now() + 50);
}

TEST_F(PeaceSpellTest, PeaceChecksUntilItsEndAndCatchesLateArrivals) {
    CGdFigure* caster = Freezable(20.0f, 20.0f, 1);
    CGdFigure* foe = Freezable(24.0f, 20.0f, 2, 40);
    // About 42 away from the caster, so outside the range of 10 when the peace is cast; the foe at
    // distance 4 is inside.
    CGdFigure* late = Freezable(50.0f, 50.0f, 2);
    const uint32_t start = Now();
    CGdSpellBase* spell = Cast(kPcPeaceId, *caster, caster->GetID());
    auto* peace = dynamic_cast<CGdSpellPeace*>(spell);
    ASSERT_NE(peace, nullptr);
    // One enemy of level 40: 5000 × 10 / 40 × 0.01 = 12.5 steps.
    const uint32_t end = peace->GetEndTime();
    // The fraction is dropped: 12.5 becomes 12.
    ASSERT_EQ(end, start + 12);
    // The caster is caught by its own peace, not just the enemy.
    EXPECT_EQ(PeaceEndOf(*caster), end);
    EXPECT_EQ(PeaceEndOf(*foe), end);
    EXPECT_EQ(PeaceEndOf(*late), 0u);
    StepTo(start + 5);
    // Moved into range between two checks, so nothing happens to it until the check at step 10.
    late->SetPosition(CMatVector3(21.0f, 0.0f, 21.0f));
    StepTo(start + 10);
    // A late arrival gets the end already fixed, not a fresh duration, and its level does not
    // change that end.
    EXPECT_EQ(PeaceEndOf(*late), end);
    // Taken now because the spell object is gone after the steps below.
    const uint32_t id = spell->GetID();
    StepTo(start + 20);
    // After the check at 10 the next would fall at 20, beyond the end, so the last wake comes at
    // step 12 instead.
    EXPECT_EQ(WakesOf(id, start), (std::vector<uint32_t>{10, 12}));
    EXPECT_FALSE(Exists(id));
}

TEST_F(PeaceSpellTest, PeaceChecksAfterTenTenAndFiveOfTwentyFiveSteps) {
    CGdFigure* caster = Freezable(20.0f, 20.0f, 1);
    Freezable(24.0f, 20.0f, 2, 20);
    const uint32_t start = Now();
    CGdSpellBase* spell = Cast(kPcPeaceId, *caster, caster->GetID());
    // One enemy of level 20: 5000 × 10 / 20 × 0.01 = 25 steps.
    ASSERT_EQ(dynamic_cast<CGdSpellPeace&>(*spell).GetEndTime(), start + 25);
    const uint32_t id = spell->GetID();
    StepTo(start + 30);
    EXPECT_EQ(WakesOf(id, start), (std::vector<uint32_t>{10, 20, 25}));
    EXPECT_FALSE(Exists(id));
    // Without a caster nothing would ever wake it: it ends at once.
    CGdSpellBase* orphan = Cast(kPcPeaceId, *caster, 0);
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->IsEnded());
    EXPECT_TRUE(EventsOf(*orphan).empty());
}

TEST_F(PeaceSpellTest, SlowWalkTakesItsShareAndGivesItBackOnce) {
    CGdFigure* caster = Figure(5.0f, 5.0f, 1, 50);
    CGdFigure* slowed = Figure(20.0f, 20.0f, 2);
    const float before = slowed->GetWalkSpeedModifier();
    const uint32_t start = Now();
    CGdSpellBase* spell = Cast(kPcSlow, *slowed, caster->GetID());
    ASSERT_NE(spell, nullptr);
    ASSERT_FALSE(spell->IsEnded());
    // The share taken is what the 70 % leaves over: 1 - 0.7 = 0.3.
    EXPECT_FLOAT_EQ(dynamic_cast<CGdSpellSlowWalk&>(*spell).GetWalkSpeedModifier(), 0.3f);
    // The share is subtracted from the modifier, not multiplied into it, so giving it back is a
    // plain addition.
    EXPECT_FLOAT_EQ(slowed->GetWalkSpeedModifier(), before - 0.3f);
    EXPECT_EQ(
        dynamic_cast<CGdAspectHate*>(slowed->GetAspect(CGdAspect::TYPE_HATE))->GetHate(caster->GetRef()),
        50.0f);
    const uint32_t id = spell->GetID();
    // Five steps beyond the end, to show that the single wake at step 20 is not followed by
    // another.
    StepTo(start + 25);
    EXPECT_EQ(WakesOf(id, start), (std::vector<uint32_t>{20}));
    EXPECT_FLOAT_EQ(slowed->GetWalkSpeedModifier(), before);
    // Above the level limit: resisted, and given back at once.
    CGdFigure* strong = Figure(22.0f, 20.0f, 2, 6);
    CGdSpellBase* resisted = Cast(kPcSlow, *strong, caster->GetID());
    EXPECT_TRUE(resisted->IsEnded());
    // `before` was read from the other figure, so this relies on both starting with the same
    // modifier.
    EXPECT_FLOAT_EQ(strong->GetWalkSpeedModifier(), before);
    // A foreign key is reported and ends it all the same; a second end gives nothing more.
    CGdSpellBase* second = Cast(kPcSlow, *slowed, caster->GetID());
    {
        // The recorder must exist before the Trigger call, whose report it collects.
        TestMessageBoxRecorder reports;
        EXPECT_EQ(second->Trigger(5), 1);
        ASSERT_EQ(reports.Requests().size(), 1u);
        EXPECT_NE(
            reports.Requests()[0].text.find("CGdSpellSlowWalk::Trigger: illegal TriggerReason (Reason: 5)"),
            std::string::npos);
    }
    EXPECT_TRUE(second->IsEnded());
    // If this call gave the share back again, the modifier would stand 0.3 above `before`.
    second->End();
    EXPECT_FLOAT_EQ(slowed->GetWalkSpeedModifier(), before);
    // Without a caster: ended, nothing taken.
    CGdSpellBase* orphan = Cast(kPcSlow, *slowed, 0);
    EXPECT_TRUE(orphan->IsEnded());
    EXPECT_TRUE(EventsOf(*orphan).empty());
    EXPECT_FLOAT_EQ(slowed->GetWalkSpeedModifier(), before);
}

TEST_F(PeaceSpellTest, AreaHypnosisReachesOnlyWeakEnemiesWithoutAbility442) {
    // The caster is about 35 away from the target: the range of 10 is measured around the target.
    // The other three figures stand within 1.5 of it, so distance cannot be what spares them.
    CGdFigure* caster = Figure(5.0f, 5.0f, 1, 50);
    CGdFigure* weak = Freezable(30.0f, 30.0f, 2, 5);
    CGdFigure* strong = Freezable(31.0f, 30.0f, 2, 6);
    CGdFigure* friendly = Freezable(30.0f, 31.0f, 1);
    CGdFigure* carrier = Freezable(31.0f, 31.0f, 2);
    new RecordingAbility(*carrier, 442, abilities);
    // The cast itself is over at once, while the hypnosis stays on the victim as a link under the
    // same spell id.
    EXPECT_TRUE(Cast(kPcAreaHypnosis, *weak, caster->GetID())->IsEnded());
    EXPECT_TRUE(weak->HasSpellLink(kPcAreaHypnosis));
    EXPECT_TRUE(weak->HasAbility(91));
    for (const CGdFigure* other : {strong, friendly, carrier})
        EXPECT_FALSE(other->HasSpellLink(kPcAreaHypnosis));
}

TEST_F(PeaceSpellTest, RecordsRoundTripAndRefuseOtherVersions) {
    CGdFigure* caster = Freezable(20.0f, 20.0f, 1);
    CGdFigure* slowed = Figure(50.0f, 50.0f, 2);
    const struct {
        CGdEntity* spell;
        const char* text;  // null: no part of its own
        // Distance from the end of the record back to the version byte of the spell's own part.
        // The 13 fits one version byte and three values of four bytes, the 5 one version byte and
        // a float.
        size_t partSize;
        std::string tail;
    } cases[] = {
        {Cast(kPcPeaceId, *caster, caster->GetID()), "CGdSpellPeace::CGdSpellPeace: savefile: wrong version!",
         13, "EndTime: " + std::to_string(Now() + 50) + "\nCheckSteps: 10\nRange: 10\n# \\CGdSpellPeace #\n"},
        {Cast(kPcSlow, *slowed, caster->GetID()),
         "CGdSpellSlowWalk::CGdSpellSlowWalk: savefile: wrong version!", 5,
         "WalkSpeedModifier: 0.3\n# \\CGdSpellSlowWalk #\n"},
        {CGdSpellFactory::GetInstance().Create(caster->GetID(), 1, 1.0f, 47, TargetOf(*caster)), nullptr, 0,
         "# \\CGdSpellBase #\n"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.spell, nullptr);
        const uint32_t spellId = dynamic_cast<CGdSpellBase&>(*c.spell).GetSpellID();
        const std::string bytes = PeaceRecordOf(*c.spell);
        CBaseChecksum32 before;
        c.spell->Crc(before);
        CBaseStringTextOutput dump;
        c.spell->DebugDump(dump);
        const std::string text = dump.GetText();
        // Without this the subtraction below would wrap for a short dump and substr would throw.
        ASSERT_GE(text.size(), c.tail.size());
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << spellId;
        // The original goes before its record is read, so the two never stand in the world
        // together.
        delete c.spell;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            CGdEntity* read = CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            // The reader must use up exactly what Save wrote.
            EXPECT_TRUE(in.IsEof()) << spellId;
            EXPECT_EQ(PeaceRecordOf(*read), bytes) << spellId;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << spellId;
            CBaseStringTextOutput again;
            read->DebugDump(again);
            EXPECT_EQ(again.GetText(), text) << spellId;
            delete read;
        }
        if (!c.text) continue;
        std::string wrong = bytes;
        // Overwrites only the version byte of the spell's own part; the parts before it still read
        // correctly, so the error must come from the derived class.
        wrong[wrong.size() - c.partSize] = 2;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        // The delete runs only if no exception is thrown.
        EXPECT_EQ(ErrorOf([&] { delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr); }),
                  c.text);
    }
}
