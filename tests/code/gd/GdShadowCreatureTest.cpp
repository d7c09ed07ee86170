/*
 * Runs the shadow creature's ability through hiding, being revealed and being saved, in a stepped
 * combat world. The fixture adds a unit that carries ability 101 and installs a spell source that
 * sets the length of the hide countdown. Combat state changes reach the ability because it listens
 * to the figure's combat aspect, and the ability in turn reports visibility and mask changes to
 * its own listeners, which the tests record as text. Being hidden and being revealed are separate:
 * a reveal sets team bits in a mask while the creature stays hidden.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdAbilityFactory.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspectFactory.h"
#include "GdAspectHate.h"
#include "GdCombatTestKit.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"

namespace {
using A = CGdAspectCombat;
using S = CGdAbilityShadowCreature;

constexpr uint32_t kShadowUnit = 120;  // RTS warrior with ability 101

// Spell 114: two countdown ticks, four steps apart (parameter 12 is in thousandths of ten steps).
class HideSpell : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t spell) const override { return spell; }
    float SpellGetParameterValue(uint32_t spell, uint8_t kind, float, uint16_t) const override {
        if (spell != 114) return 0.0f;
        // Kind 11 is the number of ticks and kind 12 gives their spacing: 400 * 10 / 1000 = 4
        // steps. A full countdown therefore lasts 2 * 4 = 8 steps, which the step numbers in the
        // tests rely on.
        return kind == 11 ? 2.0f : kind == 12 ? 400.0f : 0.0f;
    }
};

// Writes each notification as one string, so a test can compare order and content at once. A mask
// change is reported with the current hidden flag, so "hidden 6" means still hidden, but revealed
// to teams 1 and 2.
class ShadowLog : public CGdAbilityShadowCreatureListener {
public:
    void OnShadowVisibilityChanged(bool hidden, uint32_t mask) override {
        log.push_back(std::string(hidden ? "hidden " : "shown ") + std::to_string(mask));
    }
    void OnShadowCreatureDestroyed(CGdAbilityShadowCreature*) override { log.push_back("destroyed"); }
    std::vector<std::string> log;
};

class ShadowCreature : public CombatTest {
protected:
    // The unit has to be in the tables before a figure is made from it, since its ability list is
    // what gives the figure ability 101.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = CombatTables();
        FmtUnitBase base = FigureUnitBase(kShadowUnit, 2);
        base.abilities = {{101, 0}};
        FmtUnitRTSPart part;
        part.slotWeight = 1;
        part.attacks = MeleeAttack();
        for (FmtResChunk& chunk : tables)
            if (chunk.id == 9006) chunk.entries.push_back(FmtBlob(base, part));
        return tables;
    }
    void SetUp() override {
        CombatTest::SetUp();
        // Installed before a test makes its first creature, so the countdown values are there when
        // the ability asks for them.
        IGdResMain::Set(&hideSpell);
    }
    void TearDown() override {
        // The world goes down first, while the spell source is still installed. The global pointer
        // is cleared afterwards because hideSpell is a member and dies with the fixture.
        CombatTest::TearDown();
        IGdResMain::Set(nullptr);
    }
    // A creature of team 1 at (x, 0, z), hidden from its set-up on.
    CGdFigure* Creature(float x, float z, uint8_t team = 1) {
        CGdFigure* figure = NewFigure(kShadowUnit, 2, 0, 4, team);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        return figure;
    }
    // Needs a figure that has ability 101, such as one from Creature(); the cast result is
    // dereferenced unchecked.
    static S& ShadowOf(CGdFigure* figure) { return *dynamic_cast<S*>(figure->GetAbility(101)); }
    CGdAspectHate& HateOf(CGdEntity& entity) {
        return *dynamic_cast<CGdAspectHate*>(entity.GetAspect(CGdAspect::TYPE_HATE));
    }
    uint32_t Now() { return CGdTriggerManager::GetInstance().GetStep(); }

    HideSpell hideSpell;
    // Outlive the creatures, which tell them when they go.
    ShadowLog log, visual, newVisual;
};
}  // namespace

TEST_F(ShadowCreature, HidesAfterTheCountdownWhenNoEnemyIsNear) {
    CGdFigure* creature = Creature(10.0f, 10.0f);
    ASSERT_NE(creature->GetAbility(101), nullptr);
    S& shadow = ShadowOf(creature);
    A& combat = Combat(creature);
    EXPECT_TRUE(shadow.IsHidden()) << "set up hidden";
    // This link is how a fight or a return to calm reaches the countdown.
    EXPECT_TRUE(combat.HasStateChangeListener(&shadow));
    shadow.AddListener(&log, "test");
    combat.SwitchCombat(0);  // no evaluation restarts the countdown meanwhile

    shadow.Unhide();
    EXPECT_FALSE(shadow.IsHidden());
    EXPECT_EQ(shadow.GetHideCountdown(), 2);
    EXPECT_EQ(shadow.GetHideInterval(), 4);

    // A hostile within 25 when the countdown runs out: the countdown starts again.
    CGdFigure* enemy = Warrior(30.0f, 10.0f, 2);
    const uint32_t start = Now();
    // Two ticks of four steps end exactly here; the enemy is near, so the count is back at 2
    // instead of the creature hiding.
    RunTo(start + 8);
    EXPECT_FALSE(shadow.IsHidden());
    EXPECT_EQ(shadow.GetHideCountdown(), 2);

    // Out of reach, the creature hides after countdown × interval steps and is forgotten by everyone.
    enemy->SetPosition(CMatVector3(40.0f, 0.0f, 10.0f));
    HateOf(*enemy).ChangeHate(creature->GetRef(), 40.0f);
    HateOf(*creature).ChangeHate(enemy->GetRef(), 40.0f);
    combat.SetState(A::STATE_IDLE);  // the new hate made the creature fight; calm restarts the countdown
    // The enemy is made to aim at the creature through both its chosen and its user-given target,
    // so that hiding has something to clear.
    Combat(enemy).GetBestCombat().Target = CGdTarget();
    creature->FillTarget(Combat(enemy).GetBestCombat().Target);
    creature->FillTarget(Combat(enemy).GetUserTarget());
    // The countdown restarted at start + 8 and needs another 8 steps, so the creature is still
    // visible at 15 and hidden at 16.
    RunTo(start + 15);
    EXPECT_FALSE(shadow.IsHidden());
    RunTo(start + 16);
    EXPECT_TRUE(shadow.IsHidden());
    EXPECT_EQ(HateOf(*enemy).GetHate(creature->GetRef()), 0.0f);
    EXPECT_FALSE(HateOf(*creature).HasHate());
    EXPECT_FALSE(Combat(enemy).GetBestCombat().Target.Ref.IsValid());
    EXPECT_FALSE(Combat(enemy).GetUserTarget().Ref.IsValid());
    // Only real changes are reported: the restart at start + 8 left no entry.
    EXPECT_EQ(log.log, (std::vector<std::string>{"shown 0", "hidden 0"}));

    // A fight stops the countdown of a hidden creature; calm restarts it only once it shows itself.
    shadow.RestartHideCountdown();
    combat.SetState(A::STATE_FIGHT);
    // The fight sets the count to 0. Going idle leaves it there because the creature is hidden;
    // earlier the same change restarted it, as the creature was visible then.
    EXPECT_EQ(shadow.GetHideCountdown(), 0);
    combat.SetState(A::STATE_IDLE);
    EXPECT_EQ(shadow.GetHideCountdown(), 0);
    shadow.RemoveListener(&log);
}

TEST_F(ShadowCreature, RevealMaskIsRebuiltByEachScan) {
    CGdAbilityFactory::GetInstance();  // the creatures' class is registered on first use
    CGdFigure* creature = Creature(10.0f, 10.0f, 1);
    CGdFigure* other = Creature(12.0f, 10.0f, 1);
    CGdFigure* seer = Warrior(10.0f, 12.0f, 2);
    // Ability 102 is what lets this warrior see shadows.
    new CGdAbilityBase(*seer, 102);
    Warrior(12.0f, 12.0f, 2);  // sees no shadows
    S& shadow = ShadowOf(creature);
    shadow.AddListener(&log, "test");

    // Triggers the scan directly instead of waiting for its scheduled step.
    shadow.Trigger(S::kRevealKey);
    // Bit n stands for team n: (1 << 1) | (1 << 2) = 0x6.
    EXPECT_EQ(shadow.GetRevealMask(), 0x6u) << "teams 1 and 2";
    // The other creature has not scanned yet; its mask holds just what this creature's scan added.
    EXPECT_EQ(ShadowOf(other).GetRevealMask(), 0x2u) << "the creature's team sees the other one";

    // Another creature's reveal only adds; the creature's own next scan rebuilds the mask.
    seer->SetPosition(CMatVector3(60.0f, 0.0f, 60.0f));
    ShadowOf(other).RevealToTeam(5);
    ShadowOf(creature).RevealToTeam(5);
    // Team 5 adds 1 << 5 = 0x20 to the 0x6 already there, logged below as 38.
    EXPECT_EQ(shadow.GetRevealMask(), 0x26u);
    CGdTriggerManager::GetInstance().SetStep(Now() + 21);  // the sensing memory has run out
    shadow.Trigger(S::kRevealKey);
    // Both the hand-set team 5 and team 2 are gone. The plain warrior of team 2 still stands close
    // by, which shows that it does not count as a seer.
    EXPECT_EQ(shadow.GetRevealMask(), 0x2u);
    EXPECT_EQ(log.log, (std::vector<std::string>{"hidden 6", "hidden 38", "hidden 2"}));
    shadow.RemoveListener(&log);
}

TEST_F(ShadowCreature, SavedWithItsLinks) {
    CGdFigure* creature = Creature(10.0f, 10.0f);
    S& shadow = ShadowOf(creature);
    shadow.Unhide();
    // Sets 1 << 3 = 0x8, the mask expected in the copy.
    shadow.RevealToTeam(3);
    shadow.AddListener(&visual, "visual");

    CBaseMemoryStreamOutput combatRecord, abilityRecord, file;
    {
        // Both records go through one saver, which gathers the links between them. The outside
        // listener is not an entity, so it is saved under a name, and the links are written out
        // last, once everything has been seen.
        CGdListenerLoadSaveSave saver;
        Combat(creature).Save(combatRecord, 2, &saver);
        shadow.Save(abilityRecord, 2, &saver);
        saver.SaveSinkInfo(static_cast<CGdAbilityShadowCreatureListener*>(&visual), "visual");
        CCnkFileOutput writer(&file, 0, 0, false);
        saver.AllEntitiesSaved(writer);
    }
    const std::string links = BytesOf(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(links.data(), uint32_t(links.size()), true), "t");
    CGdListenerLoadSaveLoad loader(reader);
    TestEntity* copyOwner = NewEntity(CGdEntity::CATEGORY_FIGURE);
    auto combatIn = InputOf(BytesOf(combatRecord));
    auto abilityIn = InputOf(BytesOf(abilityRecord));
    CGdAspect* combat = IGdAspectFactory::Get().CreateFromStream(*copyOwner, combatIn, 2, &loader);
    auto* copy = dynamic_cast<S*>(IGdAbilityFactory::Get().CreateFromStream(*copyOwner, abilityIn, 2, &loader));
    // Registers a different object under the saved name. The links are joined in
    // AllEntitiesLoaded, so the name has to be known before that call.
    loader.LoadSinkInfo(static_cast<CGdAbilityShadowCreatureListener*>(&newVisual), "visual");
    loader.AllEntitiesLoaded();
    ASSERT_NE(copy, nullptr);
    // An unknown remainder counts as 1 and fails; 0 means the read consumed exactly what was
    // written.
    EXPECT_EQ(abilityIn.BytesLeft().value_or(1), 0u);
    EXPECT_EQ(copy->GetHideInterval(), 4);
    EXPECT_EQ(copy->GetHideCountdown(), 2);
    EXPECT_EQ(copy->GetRevealMask(), 0x8u);
    EXPECT_TRUE(static_cast<A*>(combat)->HasStateChangeListener(copy));
    ASSERT_EQ(copy->GetListeners().Size(), 1u);
    EXPECT_EQ(copy->GetListeners().GetEntries()[0].listener, &newVisual);

    // Another version stops the read.
    CBaseMemoryStreamOutput base;
    // The qualified call writes only the base part. Its length is the offset of the ability's own
    // version byte, which is then overwritten with 2.
    shadow.CGdAbilityBase::Save(base, 2, nullptr);
    std::string bytes = BytesOf(abilityRecord);
    bytes[BytesOf(base).size()] = 2;
    auto wrong = InputOf(bytes);
    try {
        IGdAbilityFactory::Get().CreateFromStream(*copyOwner, wrong, 2, nullptr);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CGdAbilityShadowCreature::CGdAbilityShadowCreature: savefile: wrong version!");
    }
    shadow.RemoveListener(&visual);
}
