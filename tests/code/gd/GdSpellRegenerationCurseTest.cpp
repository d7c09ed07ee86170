// The regeneration curses in the stepped spell world: the area spells, the blocking effects and mana frost.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdSpellDegenerationArea.h"
#include "GdSpellDegenerationEffect.h"
#include "GdSpellFactory.h"
#include "GdSpellManaFrost.h"
#include "GdSpellTestKit.h"
#include "TestMessageBox.h"

namespace {
// The two area spells do not act by themselves but put an effect on the figures they find: 354
// puts 379 and 361 puts 376. Durations are in ms and a world step is 100 ms, so a tick every 1000
// ms comes every 10 steps.
enum : uint32_t {
    kDegenerationArea = 354,  // 90 in all among up to 5 enemy figures of at most level 5 within 10 m
    kDegeneration = 379,      // 10 ticks every 1000 ms
    // SpellRecords() lists no record for it, so neither a tick count nor an interval is given.
    kDegenerationNone = 417,  // no ticks
    kManaFreezeArea = 361,    // up to 5 enemy figures of at most level 5 within 10 m
    kManaFreeze = 376,        // 2000 ms
    kManaFrost = 389,         // 3000 ms at 50 %, up to level 5
};

// Curses are cast by a level 50 caster on team 1 at figures far away from it. The tests then step
// the world and read what the curses leave behind: blocked regeneration, hits, hate, links and
// wakes.
class RegenerationCurseTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        // Parameter 19 names the effect an area hands out, 17 the most figures it takes and 22 the
        // highest level it affects. For the degeneration area, 8 is the damage to be shared out.
        return {
            SpellTestRecord(kDegenerationArea, 0, {{8, 90}, {10, 10}, {17, 5}, {19, kDegeneration}, {22, 5}}),
            SpellTestRecord(kDegeneration, 0, {{11, 10}, {12, 1000}}),
            SpellTestRecord(kManaFreezeArea, 0, {{10, 10}, {17, 5}, {19, kManaFreeze}, {22, 5}}),
            SpellTestRecord(kManaFreeze, 0, {{21, 2000}}),
            SpellTestRecord(kManaFrost, 0, {{21, 3000}, {22, 5}, {31, 50}})};
    }
    void SetUp() override {
        SpellWorldTest::SetUp();
        caster = Figure(5.0f, 5.0f, 1, 50);
    }
    // Takes a bare target, so that an area can be cast at a ground point; the overload below is
    // for a single entity and uses the fixture's caster.
    CGdSpellBase* Curse(uint32_t spellId, const CGdTarget& target, uint32_t source) {
        auto* spell = dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(source, 1, 1.0f, spellId, target));
        if (spell) Watch(*spell);
        return spell;
    }
    CGdSpellBase* Curse(uint32_t spellId, const CGdEntity& target) {
        return Curse(spellId, TargetOf(target), caster->GetID());
    }
    // Gives null both when the entity has no such link and when the linked spell is of another
    // class than T.
    template <typename T>
    T* LinkedOf(CGdEntity& entity, uint32_t spellId) {
        const uint32_t id = entity.FindSpellLink(spellId);
        return id ? dynamic_cast<T*>(Admin().GetEntity(id)) : nullptr;
    }
    // Hate the entity holds against the fixture's caster. The entity must have a hate aspect,
    // since the cast is used unchecked.
    float HateOf(CGdEntity& entity) {
        return dynamic_cast<CGdAspectHate*>(entity.GetAspect(CGdAspect::TYPE_HATE))
            ->GetHate(caster->GetRef());
    }
    CGdFigure* caster = nullptr;
};

std::string CurseRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

TEST_F(RegenerationCurseTest, TheDegenerationAreaSharesItsDamageAmongTheFiguresItFinds) {
    // Levels 1, 3 and 5, within about 3 of the centre: level 5 is still inside the limit.
    CGdFigure* figures[] = {Figure(30.0f, 30.0f, 2, 1), Figure(32.0f, 30.0f, 2, 3),
                            Figure(30.0f, 33.0f, 2, 5)};
    CGdSpellBase* area = Curse(kDegenerationArea, CGdTarget(CMatVector2(30.0f, 30.0f)), caster->GetID());
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->IsEnded());
    for (CGdFigure* figure : figures) {
        auto* effect = LinkedOf<CGdSpellDegenerationEffect>(*figure, kDegeneration);
        ASSERT_NE(effect, nullptr);
        // 90 shared among three figures is 30 each; the level does not weigh in.
        EXPECT_EQ(effect->GetMaxDamage(), 30.0f);
        EXPECT_TRUE(figure->GetAspectHealth()->IsRegenerationBlocked());
    }
}

TEST_F(RegenerationCurseTest, TheAreasLeaveFiguresAboveTheirLevelResistingAndHating) {
    for (const uint32_t spellId : {kDegenerationArea, kManaFreezeArea}) {
        // Level 6 is one above the limit of both areas.
        CGdFigure* strong = Figure(30.0f, 30.0f, 2, 6);
        // Drops the notes of the previous round, so that the count below belongs to this cast.
        notes.lines.clear();
        ASSERT_NE(Curse(spellId, CGdTarget(CMatVector2(30.0f, 30.0f)), caster->GetID()), nullptr);
        // One link is drawn for the resistance, although the figure keeps no spell link.
        EXPECT_EQ(notes.Of("link").size(), 1u) << spellId;
        EXPECT_EQ(HateOf(*strong), 20.0f) << spellId;
        EXPECT_TRUE(strong->GetSpellLinks().empty()) << spellId;
        // Otherwise the next area would find this figure too and note a second resistance.
        delete strong;
    }
}

TEST_F(RegenerationCurseTest, DegenerationDealsTwiceTheLevelUntilItsShareIsUsedUp) {
    CGdFigure* figure = Figure(30.0f, 30.0f, 2, 10);
    SpellHitLog& log = SpellHitLog::On(*figure);
    const uint32_t start = Now();
    auto* effect = dynamic_cast<CGdSpellDegenerationEffect*>(Curse(kDegeneration, *figure));
    ASSERT_NE(effect, nullptr);
    // An area normally sets this share; cast alone, the effect needs it set by hand. At level 10 a
    // tick deals 20, so 50 is used up as 20 + 20 + 10 at steps 10, 20 and 30.
    effect->SetMaxDamage(50.0f);
    const uint32_t id = effect->GetID();
    ASSERT_TRUE(figure->GetAspectHealth()->IsRegenerationBlocked());
    // One step short of the third tick.
    StepTo(start + 29);
    const std::string tick = std::to_string(caster->GetID()) + " 3 8:20";
    EXPECT_EQ(log.hits, (std::vector<std::string>{tick, tick}));
    Step();
    // The last hit is cut down to what is left of the share. The effect then ends after 3 of its
    // 10 ticks and lifts the block.
    EXPECT_EQ(log.hits.back(), std::to_string(caster->GetID()) + " 3 8:10");
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(figure->GetAspectHealth()->IsRegenerationBlocked());
}

TEST_F(RegenerationCurseTest, ADegenerationWithoutItsAreaEndsAtItsFirstTickWithoutDamage) {
    CGdFigure* figure = Figure(30.0f, 30.0f, 2, 10);
    SpellHitLog& log = SpellHitLog::On(*figure);
    const uint32_t start = Now();
    // SetMaxDamage is not called here, so there is no share to deal. The first tick still delivers
    // a hit, of 0, and ends the effect.
    CGdSpellBase* effect = Curse(kDegeneration, *figure);
    ASSERT_NE(effect, nullptr);
    const uint32_t id = effect->GetID();
    StepTo(start + 10);
    EXPECT_EQ(log.hits, (std::vector<std::string>{std::to_string(caster->GetID()) + " 3 8:0"}));
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(figure->GetAspectHealth()->IsRegenerationBlocked());
}

TEST_F(RegenerationCurseTest, ADegenerationWithoutTicksEndsAtItsFirstTick) {
    CGdFigure* figure = Figure(30.0f, 30.0f, 2, 10);
    SpellHitLog& log = SpellHitLog::On(*figure);
    const uint32_t start = Now();
    auto* effect = dynamic_cast<CGdSpellDegenerationEffect*>(Curse(kDegenerationNone, *figure));
    ASSERT_NE(effect, nullptr);
    // A share of 100 would last for five ticks of 20, so the single hit below shows that the
    // missing tick count ends the effect, not the damage.
    effect->SetMaxDamage(100.0f);
    const uint32_t id = effect->GetID();
    StepTo(start + 30);
    EXPECT_EQ(log.hits.size(), 1u);
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(figure->GetAspectHealth()->IsRegenerationBlocked());
}

TEST_F(RegenerationCurseTest, BlockingEffectsOnAnythingButAFigureEndAtOnce) {
    // A building stands for a target that is no figure.
    CGdBuilding* keep = Keep(30.0f, 30.0f, 2);
    for (const uint32_t spellId : {kDegeneration, kManaFreeze, kManaFrost}) {
        CGdSpellBase* effect = Curse(spellId, *keep);
        ASSERT_NE(effect, nullptr) << spellId;
        EXPECT_TRUE(effect->IsEnded()) << spellId;
        EXPECT_FALSE(keep->HasSpellLink(spellId)) << spellId;
    }
}

TEST_F(RegenerationCurseTest, ADegenerationOnAFigureWithoutHealthRunsItsCourse) {
    CGdFigure* figure = Figure(30.0f, 30.0f, 2, 10);
    // Removed before the cast, so the effect has no health regeneration to block or to release.
    figure->RemoveAspect(CGdAspect::TYPE_HEALTH);
    SpellHitLog& log = SpellHitLog::On(*figure);
    const uint32_t start = Now();
    auto* effect = dynamic_cast<CGdSpellDegenerationEffect*>(Curse(kDegeneration, *figure));
    ASSERT_NE(effect, nullptr);
    effect->SetMaxDamage(30.0f);
    const uint32_t id = effect->GetID();
    // Long enough for two ticks; a share of 30 at 20 a tick would need both, so a single hit means
    // the effect stopped early.
    StepTo(start + 20);
    // Without health the first hit is a deadly one.
    EXPECT_EQ(log.hits.size(), 1u);
    EXPECT_FALSE(Exists(id));
}

TEST_F(RegenerationCurseTest, ManaRegenerationResumesOnlyAfterTheLastFreezeEnded) {
    CGdFigure* figure = Figure(30.0f, 30.0f, 2);
    CGdFigure* other = Figure(31.0f, 30.0f, 2);
    ASSERT_NE(figure->GetAspectMana(), nullptr);
    const uint32_t start = Now();
    // Freezes both figures until step 20. The second freeze, cast on one of them at step 5, lasts
    // until step 25.
    ASSERT_NE(Curse(kManaFreezeArea, CGdTarget(CMatVector2(30.0f, 30.0f)), caster->GetID()), nullptr);
    EXPECT_TRUE(other->GetAspectMana()->IsRegenerationBlocked());
    StepTo(start + 5);
    ASSERT_NE(Curse(kManaFreeze, *figure), nullptr);
    // Blocks are counted, not switched: each freeze adds one, and regeneration resumes only when
    // the count is back at 0.
    EXPECT_EQ(figure->GetAspectMana()->GetSwitchOffRegenCount(), 2u);
    StepTo(start + 20);
    // The first freeze has ended here, which leaves the count at 1 for this figure and at 0 for
    // the other.
    EXPECT_TRUE(figure->GetAspectMana()->IsRegenerationBlocked());
    EXPECT_FALSE(other->GetAspectMana()->IsRegenerationBlocked());
    StepTo(start + 25);
    EXPECT_FALSE(figure->GetAspectMana()->IsRegenerationBlocked());
    EXPECT_TRUE(figure->GetSpellLinks().empty());
}

TEST_F(RegenerationCurseTest, ManaFrostSlowsManaRegenerationForItsDuration) {
    CGdFigure* figure = Figure(30.0f, 30.0f, 2, 5);
    CGdAspectMana* mana = figure->GetAspectMana();
    ASSERT_NE(mana, nullptr);
    // Emptied first, so that what a single regeneration trigger adds can be read directly as the
    // current mana.
    mana->SetCurrent(0.0f);
    mana->Trigger(CGdAspectMana::kRegenerationKey);
    const float full = mana->GetCurrent();
    // With a gain of 0 the comparison with half of it would hold whatever the frost did.
    ASSERT_GT(full, 0.0f);
    const uint32_t start = Now();
    CGdSpellBase* frost = Curse(kManaFrost, *figure);
    ASSERT_NE(frost, nullptr);
    const uint32_t id = frost->GetID();
    EXPECT_EQ(IGdSpellEntities::Get().GetManaFactor(*frost), 0.5f);
    mana->SetCurrent(0.0f);
    mana->Trigger(CGdAspectMana::kRegenerationKey);
    EXPECT_EQ(mana->GetCurrent(), full * 0.5f);
    // One step past the end, as 3000 ms are 30 steps. The whole wake is compared, so the key is
    // checked along with the step.
    StepTo(start + 31);
    std::vector<SWake> own;
    for (const SWake& wake : wakes) {
        if (wake.spell == id) own.push_back(wake);
    }
    EXPECT_EQ(own, (std::vector<SWake>{{id, start + 30, CGdSpellManaFrost::kKey}}));
    EXPECT_FALSE(Exists(id));
}

TEST_F(RegenerationCurseTest, AManaFrostThatDoesNotTakeHoldEnds) {
    // Two ways to fail: level 6 is above the limit of 5 and is refused without a resist effect,
    // while level 5 is allowed but withstands a caster of level 1, which draws one. Both add the
    // same hate.
    struct {
        const char* name;
        uint16_t casterLevel;
        uint16_t level;
        size_t resistEffects;
    } cases[] = {{"above the level", 50, 6, 0}, {"resisting", 1, 5, 1}};
    for (const auto& c : cases) {
        caster->SetLevel(c.casterLevel);
        CGdFigure* figure = Figure(30.0f, 30.0f, 2, c.level);
        // Fixes the random sequence, so that the resistance comes out the same on each run;
        // another seed could let the frost take hold.
        SeedRandom(7);
        notes.lines.clear();
        CGdSpellBase* frost = Curse(kManaFrost, *figure);
        ASSERT_NE(frost, nullptr) << c.name;
        EXPECT_TRUE(frost->IsEnded()) << c.name;
        EXPECT_FALSE(figure->HasSpellLink(kManaFrost)) << c.name;
        EXPECT_EQ(HateOf(*figure), 20.0f) << c.name;
        EXPECT_EQ(notes.Of("link").size(), c.resistEffects) << c.name;
    }
}

TEST_F(RegenerationCurseTest, ManaFrostReportsAForeignKeyAndEndsAllTheSame) {
    // Must be alive before the foreign key is sent, to collect the report.
    TestMessageBoxRecorder reports;
    CGdSpellBase* frost = Curse(kManaFrost, *Figure(30.0f, 30.0f, 2));
    ASSERT_NE(frost, nullptr);
    frost->Trigger(5);
    ASSERT_EQ(reports.Requests().size(), 1u);
    EXPECT_NE(
        reports.Requests()[0].text.find("CGdSpellManaFrost::Trigger: illegal TriggerReason (Reason: 5)"),
        std::string::npos);
    EXPECT_TRUE(frost->IsEnded());
}

TEST_F(RegenerationCurseTest, TheDegenerationAreaReportsASaveAndWritesNothing) {
    TestMessageBoxRecorder reports;
    // The area has ended within the cast, so no running area is there to be saved; calling Save on
    // it anyway must report and leave the stream empty.
    CGdSpellBase* area = Curse(kDegenerationArea, CGdTarget(CMatVector2(30.0f, 30.0f)), caster->GetID());
    ASSERT_NE(area, nullptr);
    CBaseMemoryStreamOutput out;
    area->Save(out, 2, nullptr);
    EXPECT_EQ(out.GetSize(), 0u);
    ASSERT_EQ(reports.Requests().size(), 1u);
    EXPECT_NE(
        reports.Requests()[0].text.find("CGdSpellDegenerationArea::Save: this should never be called..."),
        std::string::npos);
}

TEST_F(RegenerationCurseTest, RecordsRoundTripAndRefuseOtherVersions) {
    struct {
        uint32_t spellId;
        const char* text;
        // Distance from the end of the record back to the version byte of the effect's own part.
        // For mana freeze it is 1: that part is nothing but the version byte.
        size_t partSize;
    } cases[] = {
        {kDegeneration, "CGdSpellDegenerationEffect::CGdSpellDegenerationEffect: savefile: wrong version!",
         13},
        {kManaFreeze, "CGdSpellManaFreezeEffect::CGdSpellManaFreezeEffect: savefile: wrong version!", 1},
        {kManaFrost, "CGdSpellManaFrost::CGdSpellManaFrost: savefile: wrong version!", 5},
    };
    for (const auto& c : cases) {
        CGdFigure* figure = Figure(30.0f, 30.0f, 2, 4);
        CGdSpellBase* spell = Curse(c.spellId, *figure);
        ASSERT_NE(spell, nullptr) << c.text;
        // A share other than the initial one, so that a record that lost it would show up in the
        // comparison.
        if (auto* effect = dynamic_cast<CGdSpellDegenerationEffect*>(spell)) effect->SetMaxDamage(12.5f);
        const std::string bytes = CurseRecordOf(*spell);
        CBaseChecksum32 before;
        spell->Crc(before);
        delete spell;
        // The deleted spell gave the figure its health regeneration back.
        EXPECT_FALSE(figure->GetAspectHealth()->IsRegenerationBlocked()) << c.text;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            // The copy is destroyed at the end of this block, before the altered record is read.
            std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
            EXPECT_EQ(CurseRecordOf(*read), bytes) << c.text;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << c.text;
        }
        std::string wrong = bytes;
        wrong[wrong.size() - c.partSize] = 2;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            // Reached only when the altered version was accepted; without it the test would pass
            // silently.
            ADD_FAILURE() << c.text << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}
