// The control spells and the strike procs in the stepped spell world: who resists them, how long they hold
// a figure, what a strike does, and their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityFactory.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdAspectSpellMemory.h"
#include "GdJobChain.h"
#include "GdJobsFreeze.h"
#include "GdSpellControl.h"
#include "GdSpellFactory.h"
#include "GdSpellStrikeProcs.h"
#include "GdSpellTestKit.h"
#include "GtAttack.h"

namespace {
enum : uint32_t {
    kCtlAmok = 49,
    kCtlHypnosis = 86,        // 3000 ms
    kCtlHypnosisShort = 208,  // 50 ms: under one step
    kCtlBloodFreeze = 347,
    kCtlStun = 67,
    kCtlBleed = 129,
    kCtlBleedEffect = 209,
    kCtlThunderstrike = 128,
    kCtlPoisonSting = 210,
    kCtlPoison = 211,
    kCtlPoisonOnce = 290,  // a count of 0
    kCtlScythe = 130,
    kCtlShadowAttack = 115,
    kCtlRavage = 170,
    kCtlStunEffect = 160,
    kCtlEvadeEffect = 161,
};

class ControlSpellTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kCtlAmok, 0, {{21, 1000}, {22, 5}}),
                SpellTestRecord(kCtlHypnosis, 0, {{16, 3000}, {22, 5}}),
                SpellTestRecord(kCtlHypnosisShort, 0, {{16, 50}, {22, 5}}),
                SpellTestRecord(kCtlBloodFreeze, 0, {{16, 1000}, {22, 20}}),
                SpellTestRecord(kCtlStun, 0, {{16, 2000}, {22, 5}}),
                SpellTestRecord(kCtlBleed, 0, {{19, kCtlBleedEffect}}),
                SpellTestRecord(kCtlBleedEffect, 0, {{11, 2}, {12, 1000}, {13, 6}}),
                SpellTestRecord(kCtlThunderstrike, 0, {{19, 21}}),
                SpellTestRecord(21, 0, {{8, 10}, {10, 5}}),
                SpellTestRecord(kCtlPoisonSting, 0, {{19, kCtlPoison}, {21, 3000}, {46, 2}}),
                SpellTestRecord(kCtlPoison, 0, {{11, 3}, {12, 1000}, {13, 4}}),
                SpellTestRecord(kCtlPoisonOnce, 0, {{12, 1000}, {13, 4}}),
                SpellTestRecord(kCtlScythe, 0, {{16, 500}}),
                SpellTestRecord(kCtlShadowAttack, 0),
                SpellTestRecord(kCtlRavage, 0, {{7, 2000}, {9, 3}, {12, 1000}, {23, 4}, {31, 50}}),
                SpellTestRecord(kCtlStunEffect, 0),
                SpellTestRecord(166, 0),
                SpellTestRecord(348, 0),
                SpellTestRecord(kCtlEvadeEffect, 0)};
    }
    CGdSpellBase* CastControl(uint32_t spellId, const CGdEntity& target, uint32_t source,
                              float power = 1.0f) {
        auto* spell = dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(source, 1, power, spellId, TargetOf(target)));
        if (spell) Watch(*spell);
        return spell;
    }
    // A caster of team 1 far from the targets, strong enough that nobody resists it.
    CGdFigure* ControlCaster() { return Figure(5.0f, 5.0f, 1, 50); }
    static float ControlHateOf(CGdEntity& figure, const CGdEntity& other) {
        return dynamic_cast<CGdAspectHate*>(figure.GetAspect(CGdAspect::TYPE_HATE))->GetHate(other.GetRef());
    }
    // A figure with real job chains.
    CGdFigure* FigureWithJobs(float x, float z, uint8_t team, uint16_t level = 1) {
        IGdJobs::Set(nullptr);
        CGdFigure* figure = Figure(x, z, team, level);
        IGdJobs::Set(&jobs);
        return figure;
    }
    static const CGdJobChainFreeze* FreezeOf(const CGdFigure& figure) {
        return dynamic_cast<const CGdJobChainFreeze*>(figure.GetJobManager().GetCurrentJobChain());
    }
    std::vector<uint32_t> ControlWakesOf(uint32_t id, uint32_t from) const {
        std::vector<uint32_t> steps;
        for (const SWake& wake : wakes) {
            if (wake.spell == id) steps.push_back(wake.step - from);
        }
        return steps;
    }
    // The id of the first living link of the spell id on the entity; 0 when none.
    static uint32_t LinkOf(const CGdEntity& entity, uint32_t spellId) {
        return entity.FindSpellLink(spellId);
    }
};

std::string ControlRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

TEST_F(ControlSpellTest, AProtectedFigureResistsAmokAndHypnosisWithHate) {
    for (uint32_t spellId : {kCtlAmok, kCtlHypnosis}) {
        CGdFigure* caster = ControlCaster();
        CGdFigure* figure = Figure(20.0f, 20.0f, 2);
        ASSERT_NE(CGdAbilityFactory::GetInstance().Create(figure, 94), nullptr);
        notes.lines.clear();
        CGdSpellBase* spell = CastControl(spellId, *figure, caster->GetID());
        ASSERT_NE(spell, nullptr) << spellId;
        EXPECT_TRUE(spell->IsEnded()) << spellId;
        EXPECT_TRUE(EventsOf(*spell).empty()) << spellId;
        EXPECT_FALSE(figure->HasAbility(91)) << spellId;
        EXPECT_EQ(ControlHateOf(*figure, *caster), 20.0f) << spellId;
        EXPECT_EQ(notes.Of("link"), (std::vector<std::string>{"link " + std::to_string(caster->GetID()) +
                                                              " " + std::to_string(figure->GetID()) + " " +
                                                              std::to_string(spellId)}));
    }
    // Above the level limit (5) as well.
    CGdFigure* caster = ControlCaster();
    CGdFigure* strong = Figure(20.0f, 24.0f, 2, 6);
    EXPECT_TRUE(CastControl(kCtlAmok, *strong, caster->GetID())->IsEnded());
    EXPECT_EQ(ControlHateOf(*strong, *caster), 20.0f);
}

TEST_F(ControlSpellTest, HypnosisFreezesForItsStepsAndEndsOneStepEarly) {
    const struct {
        uint32_t spellId;
        uint32_t frozen;
        uint32_t endsAfter;
    } cases[] = {{kCtlHypnosis, 30, 29}, {kCtlHypnosisShort, 0, 1}};
    for (const auto& c : cases) {
        CGdFigure* caster = ControlCaster();
        CGdFigure* figure = FigureWithJobs(20.0f, 20.0f, 2);
        const uint32_t start = Now();
        CGdSpellBase* spell = CastControl(c.spellId, *figure, caster->GetID());
        ASSERT_NE(spell, nullptr);
        const uint32_t id = spell->GetID();
        ASSERT_FALSE(spell->IsEnded()) << c.spellId;
        EXPECT_TRUE(figure->HasAbility(91));
        ASSERT_NE(FreezeOf(*figure), nullptr) << c.spellId;
        EXPECT_EQ(FreezeOf(*figure)->GetDuration(), c.frozen);
        // The hypnosis hate of 30 on its caster.
        EXPECT_EQ(ControlHateOf(*figure, *caster), 30.0f);
        StepTo(start + 40);
        EXPECT_EQ(ControlWakesOf(id, start), (std::vector<uint32_t>{c.endsAfter})) << c.spellId;
        EXPECT_FALSE(Exists(id));
        EXPECT_FALSE(figure->HasAbility(91));
    }
    // Without a caster nothing would end it.
    CGdFigure* figure = FigureWithJobs(20.0f, 24.0f, 2);
    CGdSpellBase* orphan = CastControl(kCtlHypnosis, *figure, 0);
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->IsEnded());
    EXPECT_FALSE(figure->HasAbility(91));
}

TEST_F(ControlSpellTest, OnlyAHitThatHurtsBreaksHypnosisAndItsFreeze) {
    CGdFigure* caster = ControlCaster();
    CGdFigure* figure = FigureWithJobs(20.0f, 20.0f, 2);
    CGdSpellBase* spell = CastControl(kCtlHypnosis, *figure, caster->GetID());
    ASSERT_NE(spell, nullptr);
    ASSERT_NE(FreezeOf(*figure), nullptr);
    CGdDamageList harmless{{1, 0.0f}, {4, 0.0f}};
    spell->OnHitReceived(caster, 1, harmless);
    EXPECT_FALSE(spell->IsEnded());
    EXPECT_NE(FreezeOf(*figure), nullptr);
    CGdDamageList hurt{{1, 0.0f}, {4, 0.5f}};
    spell->OnHitReceived(caster, 1, hurt);
    EXPECT_TRUE(spell->IsEnded());
    EXPECT_EQ(FreezeOf(*figure), nullptr);
    EXPECT_FALSE(figure->HasAbility(91));
}

TEST_F(ControlSpellTest, AmokHoldsTheFigureAndLeavesItCalmHatingTheCaster) {
    CGdFigure* caster = ControlCaster();
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    auto* casterHate = dynamic_cast<CGdAspectHate*>(caster->GetAspect(CGdAspect::TYPE_HATE));
    casterHate->AddHateLow(figure->GetRef());
    const uint32_t start = Now();
    CGdSpellBase* spell = CastControl(kCtlAmok, *figure, caster->GetID());
    ASSERT_NE(spell, nullptr);
    const uint32_t id = spell->GetID();
    ASSERT_FALSE(spell->IsEnded());
    EXPECT_TRUE(figure->HasAbility(91));
    EXPECT_TRUE(spell->BlocksCommands());
    EXPECT_EQ(notes.Of("effect").size(), 1u);
    jobs.log.clear();
    StepTo(start + 12);
    EXPECT_EQ(ControlWakesOf(id, start), (std::vector<uint32_t>{10}));
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(figure->HasAbility(91));
    EXPECT_EQ(ControlHateOf(*figure, *caster), 50.0f);
    EXPECT_FALSE(casterHate->HasHate());
    EXPECT_EQ(std::count(jobs.log.begin(), jobs.log.end(), "add idle"), 1);
}

TEST_F(ControlSpellTest, StrikeStunsGrowWithPowerOverLevelUpTo150Steps) {
    const struct {
        float power;
        uint16_t level;
        float milliseconds;
        uint32_t steps;
    } cases[] = {
        {5.0f, 10, 1000.0f, 15},  // blood freeze: (0.5 + 1.0) × 10
        {30.0f, 10, 500.0f, 35},  // scythe: (3 + 0.5) × 10
        {30.0f, 1, 500.0f, 150},  // 305, capped
        {5.0f, 0, 1000.0f, 150},  // no level to divide by
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpellStrikeStunSteps(c.power, c.level, c.milliseconds), c.steps)
            << c.power << " " << c.level;
    }
}

TEST_F(ControlSpellTest, BloodFreezeAndScytheStunMeleeVictimsAndStay) {
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* victim = FigureWithJobs(22.0f, 20.0f, 2, 10);
    CGdBuilding* keep = Keep(30.0f, 30.0f, 2);
    const struct {
        uint32_t spellId;
        float power;
        uint32_t stunId;
        uint32_t steps;
    } cases[] = {{kCtlBloodFreeze, 5.0f, 348, 15}, {kCtlScythe, 30.0f, 166, 35}};
    for (const auto& c : cases) {
        CGdSpellBase* spell = CastControl(c.spellId, *bearer, bearer->GetID(), c.power);
        ASSERT_NE(spell, nullptr);
        spell->OnStrike(*victim, 2);
        spell->OnStrike(*keep, 1);
        EXPECT_EQ(LinkOf(*victim, c.stunId), 0u) << c.spellId;
        const uint32_t now = Now();
        spell->OnStrike(*victim, 1);
        const uint32_t stun = LinkOf(*victim, c.stunId);
        ASSERT_NE(stun, 0u) << c.spellId;
        EXPECT_EQ(EventsOf(*Admin().GetEntity(stun)),
                  (std::vector<std::pair<uint32_t, uint8_t>>{{now + c.steps, CGdSpellStunEffect::kEndKey}}));
        ASSERT_NE(FreezeOf(*victim), nullptr);
        EXPECT_EQ(FreezeOf(*victim)->GetDuration(), c.steps);
        EXPECT_FALSE(spell->IsEnded());
        spell->End();
    }
}

TEST_F(ControlSpellTest, StunSpendsItselfOnTheFirstStrike) {
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* weak = FigureWithJobs(22.0f, 20.0f, 2, 5);
    CGdFigure* strong = Figure(22.0f, 22.0f, 2, 6);
    CGdBuilding* keep = Keep(30.0f, 30.0f, 2);
    // A building or a figure above the level limit uses the stun up without stunning.
    for (CGdEntity* victim : std::initializer_list<CGdEntity*>{keep, strong}) {
        CGdSpellBase* stun = CastControl(kCtlStun, *bearer, bearer->GetID());
        ASSERT_NE(stun, nullptr);
        stun->OnStrike(*victim, 1);
        EXPECT_TRUE(stun->IsEnded());
        EXPECT_EQ(LinkOf(*victim, kCtlStunEffect), 0u);
    }
    CGdSpellBase* stun = CastControl(kCtlStun, *bearer, bearer->GetID());
    stun->OnStrike(*weak, 1);
    EXPECT_TRUE(stun->IsEnded());
    EXPECT_NE(LinkOf(*weak, kCtlStunEffect), 0u);
    ASSERT_NE(FreezeOf(*weak), nullptr);
    EXPECT_EQ(FreezeOf(*weak)->GetDuration(), 20u);
}

TEST_F(ControlSpellTest, BleedStartsLateAndPoisonHitsAtOnce) {
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*victim);
    const uint32_t start = Now();
    CGdSpellBase* bleed = CastControl(kCtlBleed, *bearer, bearer->GetID());
    bleed->OnStrike(*victim, 1);
    EXPECT_TRUE(bleed->IsEnded());
    const uint32_t bleeding = LinkOf(*victim, kCtlBleedEffect);
    ASSERT_NE(bleeding, 0u);
    Watch(*Admin().GetEntity(bleeding));
    EXPECT_TRUE(log.hits.empty());
    CGdSpellBase* sting = CastControl(kCtlPoisonSting, *bearer, bearer->GetID());
    sting->OnStrike(*victim, 1);
    const uint32_t poison = LinkOf(*victim, kCtlPoison);
    ASSERT_NE(poison, 0u);
    Watch(*Admin().GetEntity(poison));
    const std::string hit = std::to_string(bearer->GetID()) + " 3 3:";
    EXPECT_EQ(log.hits, (std::vector<std::string>{hit + "4"}));
    StepTo(start + 40);
    EXPECT_EQ(ControlWakesOf(bleeding, start), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(ControlWakesOf(poison, start), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(log.hits, (std::vector<std::string>{hit + "4", hit + "6", hit + "4", hit + "6", hit + "4"}));
    EXPECT_FALSE(Exists(bleeding));
    EXPECT_FALSE(Exists(poison));
    // A poison of no ticks hurts once and ends instead of counting down without end.
    CGdSpellBase* once = CastControl(kCtlPoisonOnce, *victim, bearer->GetID());
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(log.hits.size(), 6u);
    EXPECT_TRUE(once->IsEnded());
}

TEST_F(ControlSpellTest, PoisonStingSpendsItsCountOnlyOnFreshVictims) {
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    CGdFigure* other = Figure(22.0f, 22.0f, 2);
    auto* sting = dynamic_cast<CGdSpellPoisonSting*>(CastControl(kCtlPoisonSting, *bearer, bearer->GetID()));
    ASSERT_NE(sting, nullptr);
    EXPECT_EQ(sting->GetUnitCount(), 2u);
    // Without a spell memory the bearer's strikes poison nobody.
    bearer->RemoveAspect(CGdAspect::TYPE_SPELL_MEMORY);
    sting->OnStrike(*victim, 1);
    EXPECT_EQ(sting->GetUnitCount(), 2u);
    EXPECT_EQ(LinkOf(*victim, kCtlPoison), 0u);
    new CGdAspectSpellMemory(*bearer, {{kCtlPoison, 1.0f}});
    sting->OnStrike(*victim, 1);
    EXPECT_EQ(sting->GetUnitCount(), 1u);
    // Already poisoned: nothing spent.
    sting->OnStrike(*victim, 1);
    EXPECT_EQ(sting->GetUnitCount(), 1u);
    sting->OnStrike(*other, 1);
    EXPECT_EQ(sting->GetUnitCount(), 0u);
    EXPECT_NE(LinkOf(*other, kCtlPoison), 0u);
    EXPECT_FALSE(sting->IsEnded());
    // A poison placed on an already poisoned target refuses itself.
    CGdSpellBase* second = CastControl(kCtlPoison, *victim, bearer->GetID());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsEnded());
}

TEST_F(ControlSpellTest, RavageGrowsOnePercentAStepOfGrowthAndRaisesAttacks) {
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*victim);
    const float maximum = victim->GetAspectHealth()->GetMaximum();
    auto* ravage = new CGdSpellRavageEffect(bearer->GetID(), 1, 1.0f, TargetOf(*victim), kCtlRavage);
    Admin().AddEntity(ravage);
    Watch(*ravage);
    const uint32_t start = Now();
    ASSERT_EQ(log.hits.size(), 1u);
    // Growth every 20 steps, damage every 10: 1 %, 1 %, 2 %, 2 %, 3 %.
    StepTo(start + 40);
    const std::string prefix = std::to_string(bearer->GetID()) + " 3 3:";
    std::vector<std::string> expected;
    for (float percent : {1.0f, 1.0f, 2.0f, 2.0f, 3.0f}) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", maximum * percent * 0.01f);
        expected.push_back(prefix + text);
    }
    EXPECT_EQ(log.hits, expected);
    EXPECT_EQ(ravage->GetDamagePercent(), 3.0f);
    // Half again, but at most 3 on the minimum and 4 on the maximum.
    std::vector<CGtAttack> attacks(1);
    attacks[0].GetDamage() = {{1, 2.0f, 4.0f}, {4, 10.0f, 20.0f}};
    ravage->ModifyAttacks(attacks);
    EXPECT_EQ(attacks[0].GetDamage(), (std::vector<CGtAttack::SDamage>{{1, 3.0f, 6.0f}, {4, 13.0f, 24.0f}}));
}

TEST_F(ControlSpellTest, ThunderstrikeShowsNoCastAndEndsOnItsStrike) {
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    notes.lines.clear();
    CGdSpellBase* thunder = CastControl(kCtlThunderstrike, *bearer, bearer->GetID());
    ASSERT_NE(thunder, nullptr);
    EXPECT_TRUE(notes.Of("position").empty());
    EXPECT_EQ(notes.Of("figure").size(), 1u);
    EXPECT_EQ(thunder->Trigger(1), 1);
    EXPECT_FALSE(thunder->IsEnded());
    thunder->OnStrike(*victim, 1);
    EXPECT_TRUE(thunder->IsEnded());
    // The divine bolt it casts shows its own cast.
    EXPECT_EQ(notes.Of("position").size(), 1u);
    notes.lines.clear();
    // The shadow attack, by contrast, shows its cast and stays.
    CGdSpellBase* shadow = CastControl(kCtlShadowAttack, *bearer, bearer->GetID());
    EXPECT_EQ(notes.Of("position").size(), 1u);
    shadow->OnStrike(*victim, 1);
    EXPECT_FALSE(shadow->IsEnded());
}

TEST_F(ControlSpellTest, RecordsRoundTripAndRefuseOtherVersions) {
    CGdFigure* caster = ControlCaster();
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    auto* ravage = new CGdSpellRavageEffect(bearer->GetID(), 1, 1.0f, TargetOf(*victim), kCtlRavage);
    Admin().AddEntity(ravage);
    auto* bleed = new CGdSpellBleedEffect(bearer->GetID(), 1, 1.0f, TargetOf(*victim), kCtlBleedEffect);
    Admin().AddEntity(bleed);
    struct SCase {
        CGdEntity* spell;
        const char* text;  // null: no part of its own
        size_t partSize;
    };
    const SCase cases[] = {
        {CastControl(kCtlAmok, *Figure(24.0f, 20.0f, 2), caster->GetID()),
         "CGdSpellAmok::CGdSpellAmok: savefile: wrong version!", 1},
        {CastControl(kCtlPoisonSting, *bearer, bearer->GetID()),
         "CGdSpellPoisonSting::CGdSpellPoisonSting: savefile: wrong version!", 5},
        {CastControl(kCtlPoison, *victim, bearer->GetID()),
         "CGdSpellPoisonStingDOT::CGdSpellPoisonStingDOT: savefile: wrong version!", 5},
        {bleed, "CGdSpellBleedEffect::CGdSpellBleedEffect: savefile: wrong version!", 5},
        {ravage, "CGdSpellRavageEffect::CGdSpellRavageEffect: savefile: wrong version!", 5},
        {CastControl(kCtlHypnosis, *Figure(24.0f, 24.0f, 2), caster->GetID()), nullptr, 0},
        {CastControl(kCtlBloodFreeze, *bearer, bearer->GetID()), nullptr, 0},
        {CGdSpellStunEffect::Create(0, 1, 1.0f, TargetOf(*victim), 166, 5), nullptr, 0},
        {CGdSpellEvadeEffect::Create(0, 1, 1.0f, TargetOf(*victim), 20), nullptr, 0},
        {CastControl(kCtlStun, *bearer, bearer->GetID()), nullptr, 0},
        {CastControl(kCtlScythe, *bearer, bearer->GetID()), nullptr, 0},
    };
    for (const SCase& c : cases) {
        ASSERT_NE(c.spell, nullptr);
        const uint32_t spellId = dynamic_cast<CGdSpellBase&>(*c.spell).GetSpellID();
        const std::string bytes = ControlRecordOf(*c.spell);
        CBaseChecksum32 before;
        c.spell->Crc(before);
        CBaseStringTextOutput dump;
        c.spell->DebugDump(dump);
        delete c.spell;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            CGdEntity* read = CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            EXPECT_TRUE(in.IsEof()) << spellId;
            EXPECT_EQ(ControlRecordOf(*read), bytes) << spellId;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << spellId;
            CBaseStringTextOutput again;
            read->DebugDump(again);
            EXPECT_EQ(again.GetText(), dump.GetText()) << spellId;
            delete read;
        }
        if (!c.text) continue;
        std::string wrong = bytes;
        wrong[wrong.size() - c.partSize] = 2;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            ADD_FAILURE() << spellId << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(ControlSpellTest, DumpsCarryTheirClassFrameAndFields) {
    CGdFigure* bearer = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    const struct {
        CGdEntity* spell;
        std::string tail;
    } cases[] = {
        {CastControl(kCtlAmok, *victim, ControlCaster()->GetID()),
         "# \\CGdSpellBase #\n# \\CGdSpellAmok #\n"},
        {CastControl(kCtlPoisonSting, *bearer, bearer->GetID()),
         "# \\CGdSpellBase #\nUnitCount: 2\n# \\CGdSpellPoisonSting #\n"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.spell, nullptr);
        CBaseStringTextOutput text;
        c.spell->DebugDump(text);
        const std::string dump = text.GetText();
        ASSERT_GE(dump.size(), c.tail.size());
        EXPECT_EQ(dump.substr(dump.size() - c.tail.size()), c.tail);
        EXPECT_EQ(dump.find("Crc: "), dump.find('\n') + 1);
    }
}
