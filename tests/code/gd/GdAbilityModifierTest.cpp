// The modifier abilities in the stepped spell world: how they change the hits of their owner, the values the
// aspects and strikes read of them, skill binding, the life stealer's effect and the ability records.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdAbilityEffectBonus.h"
#include "GdAbilityFactory.h"
#include "GdAbilityIPRV.h"
#include "GdAbilityModifiers.h"
#include "GdAbilityRegeneration.h"
#include "GdAbilityTraits.h"
#include "GdAspectAttributes.h"
#include "GdAspectHeroFigure.h"
#include "GdJobSpells.h"
#include "GdPlayerTestKit.h"
#include "GdSpellFactory.h"
#include "GdSpellLifeStealerEffect.h"
#include "GdSpellTestKit.h"

namespace {
// The ability numbers must match the abilityid values in the parameter text below. They lie above
// the factory's fixed types, so their class is decided by the section that holds them. The kBound
// types repeat the values of their kBonus partners and differ only in being bound to a skill.
enum : int32_t {
    kLifeStealer = 700,
    kRegeneration = 710,
    kRegenerationBound = 711,
    kGainBuilding = 720,
    kGainUndead = 721,
    kKillCurrent = 730,
    kKillPermanent = 731,
    kHate = 740,
    kBonusMelee = 750,
    kBonusPierce = 751,
    kBonusHealth = 752,
    kBonusRecast = 753,
    kBonusFire = 754,
    kBoundMelee = 760,
    kBoundPierce = 761,
    kBoundHealth = 762,
    kBoundRecast = 763,
    kResistFire = 770,
    kResistMelee = 771,
    // Has the same values as kResistFire but a number of its own, because entries are kept per
    // type in a shared table. The test that changes the parameter file must be the one that fills
    // this entry.
    kResistShared = 772,
    kBoundSkill = 5,
    kLifeStealerSpell = 112,
    kHealSpell = 360,
};

// Values are percentages, so 50 stands for a share of 0.5. Types 710 and 711 carry equal numbers
// and differ only in the skill binding at the end, which lets a test put a difference in results
// down to the skill.
const char* const kModifierParameters = R"(<?xml version="1.0"?>
<AbilityParameters><parameters>
<AbilityLifestealer><LifestealerParameter abilityid="700" value="50"/></AbilityLifestealer>
<AbilityRegeneration>
 <RegenerationParameter abilityid="710" ManaValue="30" HealthValue="20"/>
 <RegenerationParameter abilityid="711" ManaValue="30" HealthValue="20"/>
</AbilityRegeneration>
<AbilityDamagegain>
 <DamagegainParameter abilityid="720" DamagegainType="BUILDING" value="50"/>
 <DamagegainParameter abilityid="721" DamagegainType="UNDEAD" value="100"/>
</AbilityDamagegain>
<AbilityKillResult>
 <KillresultParameter abilityid="730" type="CURRENT" ManaValue="0" HealthValue="10"/>
 <KillresultParameter abilityid="731" type="PERMANENT" ManaValue="20" HealthValue="0"/>
</AbilityKillResult>
<AbilityHateModifier><HateModfierParameter abilityid="740" value="50"/></AbilityHateModifier>
<AbilityEffectbonus>
 <Effectbonus abilityid="750" BonusType="MELEE" value="50"/>
 <Effectbonus abilityid="751" BonusType="ARMORPIERCE" value="20"/>
 <Effectbonus abilityid="752" BonusType="HEALTH" value="25"/>
 <Effectbonus abilityid="753" BonusType="RECAST" value="10"/>
 <Effectbonus abilityid="754" BonusType="FIRE" value="100"/>
 <Effectbonus abilityid="760" BonusType="MELEE" value="50"/>
 <Effectbonus abilityid="761" BonusType="ARMORPIERCE" value="20"/>
 <Effectbonus abilityid="762" BonusType="HEALTH" value="25"/>
 <Effectbonus abilityid="763" BonusType="RECAST" value="10"/>
</AbilityEffectbonus>
<AbilityResistance>
 <ResistanceParameter abilityid="770" ResistanceType="FIRE" value="40"/>
 <ResistanceParameter abilityid="771" ResistanceType="MELEE" value="50"/>
 <ResistanceParameter abilityid="772" ResistanceType="FIRE" value="40"/>
</AbilityResistance>
<BindAbilityToSkill>
 <BindAbilityToSkillParameter abilityid="711" skillid="5"/>
 <BindAbilityToSkillParameter abilityid="760" skillid="5"/>
 <BindAbilityToSkillParameter abilityid="761" skillid="5"/>
 <BindAbilityToSkillParameter abilityid="762" skillid="5"/>
 <BindAbilityToSkillParameter abilityid="763" skillid="5"/>
</BindAbilityToSkill>
</parameters></AbilityParameters>
)";

// Runs the real ability classes in the spell world, with a parameter file of its own and a test
// reader for RPG data. Abilities are made through the factory, so each test also depends on the
// right class being chosen from the section.
class AbilityModifierTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kLifeStealerSpell, 0), SpellTestRecord(kHealSpell, 0, {{21, 3000}})};
    }
    void SetUp() override {
        SpellWorldTest::SetUp();
        // The file has to be written before the database loads it, and the base SetUp has to run
        // before both, since it prepares the world they work in.
        Write("base/data/AbilityParameters.xml", kModifierParameters);
        Db().LoadAbilityParameters("./base/data/");
        IGdRPGDataReader::Set(&reader);
    }
    void TearDown() override {
        // The global reader points at a member of this fixture, so it is cleared before the
        // fixture goes away.
        IGdRPGDataReader::Set(nullptr);
        SpellWorldTest::TearDown();
    }
    // Class choice and parameter lookup both run here, so the parameter file must be loaded by
    // now. The result is null if the factory finds no class for the type.
    static CGdAbilityBase* Give(CGdEntity& owner, int32_t type) {
        return CGdAbilityFactory::GetInstance().Create(&owner, uint32_t(type));
    }
    // The list is taken by value, so the ability changes a copy and the caller can use its list
    // again. Only this one ability is called, directly and without another party to the hit, so
    // others on the same figure do not add to the result. The outgoing flag selects the call for
    // hits the owner deals instead of those it takes.
    static CGdDamageList Modified(CGdAbilityBase& ability, uint32_t hitKind, CGdDamageList damage,
                                  bool outgoing = false) {
        if (outgoing) {
            ability.OnHitTarget(nullptr, hitKind, damage);
        } else {
            ability.OnHit(nullptr, hitKind, damage);
        }
        return damage;
    }
    static float HealthOf(CGdEntity& entity) { return entity.GetAspectHealth()->GetCurrent(); }

    TestRPGReader reader;
};
}  // namespace

TEST_F(AbilityModifierTest, TablesScaleTheDamageOfTheirHitKindAndType) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    // Each pair is a damage type and an amount. Having two types in one list lets a case show
    // which pair is changed and which must stay as it was.
    const CGdDamageList mixed{{4, 10.0f}, {1, 10.0f}};
    const struct {
        int32_t type;
        uint32_t hitKind;
        CGdDamageList expected;
    } cases[] = {
        {83, 1, {{4, 0.0f}, {1, 10.0f}}},                                  // immune to fire
        {78, 2, {{4, 30.0f}, {1, 10.0f}}},                                 // vulnerable to fire: three times
        {67, 3, {{4, 2.5f}, {1, 10.0f}}},                                  // protected from fire: a quarter
        {71, 2, {{4, 10.0f}, {1, float(10.0 * (1.0 - double(0.725f)))}}},  // ranged physical keeps 0.275
        {71, 1, mixed},                                                    // a ranged entry ignores melee
        {86, 1, mixed},
        {kResistMelee, 1, {{4, 5.0f}, {1, 5.0f}}},  // damage type 0: every pair
        {kResistMelee, 2, mixed},
        {kResistFire, 1, {{4, 6.0f}, {1, 10.0f}}},
    };
    // An ability acts only if the hit kind fits, and then on the matching damage type. For
    // kResistFire the value 40 leaves 10 * (1 - 0.4) = 6 of the type 4 damage, while type 1 keeps
    // its 10.
    for (const auto& c : cases) {
        CGdAbilityBase* ability = Give(*figure, c.type);
        ASSERT_NE(dynamic_cast<CGdAbilityIPRVBase*>(ability), nullptr) << c.type;
        EXPECT_EQ(Modified(*ability, c.hitKind, mixed), c.expected) << c.type << " kind " << c.hitKind;
    }
}

TEST_F(AbilityModifierTest, ResistancesOfOneTypeShareTheEntryReadOnce) {
    CGdFigure* first = Figure(20.0f, 20.0f, 1);
    CGdFigure* second = Figure(24.0f, 20.0f, 1);
    // The first resistance of this type fills the shared entry from the record as it is now: FIRE
    // with 40.
    Give(*first, kResistShared);
    // The database changes; the second resistance of the type does not read it again.
    Write("base/data/AbilityParameters.xml", R"(<?xml version="1.0"?>
<AbilityParameters><parameters><AbilityResistance>
 <ResistanceParameter abilityid="772" ResistanceType="ICE" value="90"/>
</AbilityResistance></parameters></AbilityParameters>
)");
    Db().LoadAbilityParameters("./base/data/");
    CGdAbilityBase* later = Give(*second, kResistShared);
    ASSERT_NE(later, nullptr);
    // The table belongs to the class and not to one ability, so it is reached without an object.
    // Its entry must still hold the first record, with 40 % stored as 0.4.
    const SGdAbilityIPRVEntry& entry = CGdAbilityResistantX::GetSharedTable().at(kResistShared);
    EXPECT_EQ(entry.DamageType, 4u);
    EXPECT_FLOAT_EQ(entry.Factor, 0.4f);
    // Fire falls from 10 to 6 by the old record. Had the second ability used the new one, fire
    // would have stayed at 10.
    EXPECT_EQ(Modified(*later, 1, {{4, 10.0f}, {5, 10.0f}}), (CGdDamageList{{4, 6.0f}, {5, 10.0f}}));
}

TEST_F(AbilityModifierTest, EffectBonusesRaiseTheirHitsOrGiveTheirShareElsewhere) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    const CGdDamageList mixed{{1, 10.0f}, {4, 10.0f}};
    // The last three fields are the shares that the ability reports through its getters instead of
    // applying them to a hit. A bonus that raises hits reports 0 for all three.
    const struct {
        int32_t type;
        uint32_t hitKind;
        CGdDamageList expected;
        float pierce, health, recast;
    } cases[] = {
        {kBonusMelee, 1, {{1, 15.0f}, {4, 15.0f}}, 0.0f, 0.0f, 0.0f},
        {kBonusMelee, 2, mixed, 0.0f, 0.0f, 0.0f},
        {kBonusFire, 2, {{1, 10.0f}, {4, 20.0f}}, 0.0f, 0.0f, 0.0f},
        {kBonusPierce, 1, mixed, 0.2f, 0.0f, 0.0f},
        {kBonusHealth, 1, mixed, 0.0f, 0.25f, 0.0f},
        {kBonusRecast, 1, mixed, 0.0f, 0.0f, 0.1f},
    };
    // A bonus tied to a hit kind raises every pair, so 50 % on kind 1 turns both tens into 15. The
    // fire bonus looks at the damage type instead: on kind 2 it doubles type 4 and leaves type 1
    // alone.
    for (const auto& c : cases) {
        CGdAbilityBase* ability = Give(*figure, c.type);
        ASSERT_NE(ability, nullptr) << c.type;
        EXPECT_TRUE(ability->IsEffectBonus()) << c.type;
        EXPECT_EQ(Modified(*ability, c.hitKind, mixed, true), c.expected) << c.type << " kind " << c.hitKind;
        EXPECT_FLOAT_EQ(ability->GetArmorPierceBonus(), c.pierce) << c.type;
        // The spell jobs read only the armour pierce share, so a health or recast bonus must give
        // 0 here.
        EXPECT_FLOAT_EQ(IGdJobSpells::Get().GetEffectBonusValue(*ability), c.pierce) << c.type;
        EXPECT_FLOAT_EQ(ability->GetHealthBonus(), c.health) << c.type;
        EXPECT_FLOAT_EQ(ability->GetRecastReduction(), c.recast) << c.type;
    }
}

TEST_F(AbilityModifierTest, HealsOfAFigureWithAHealthBonusGrowByIt) {
    CGdFigure* healer = Figure(20.0f, 20.0f, 1);
    CGdFigure* patient = Figure(22.0f, 20.0f, 1);
    // The bonus sits on the caster, not on the patient; the spell has to find it through the
    // healer's id.
    Give(*healer, kBonusHealth);
    CGdAspectHealth* health = patient->GetAspectHealth();
    // Leaves room for the whole heal, so that the maximum cannot cut it short and hide the bonus.
    health->SetCurrent(health->GetMaximum() - 50.0f);
    const float before = health->GetCurrent();
    auto* spell = dynamic_cast<CGdSpellBase*>(
        CGdSpellFactory::GetInstance().Create(healer->GetID(), 1, 1.0f, kHealSpell, TargetOf(*patient)));
    ASSERT_NE(spell, nullptr);
    ASSERT_TRUE(spell->Heal(patient, 20.0f, true));
    // 20 points grow by a quarter: 20 * 1.25 = 25.
    EXPECT_FLOAT_EQ(health->GetCurrent(), before + 25.0f);
}

// Tries the bound abilities on four figures: a hero and an avatar of a saved player, a hero
// without a player record, and a figure of that player with neither role. Only the first two can
// have learned the skill.
TEST_F(AbilityModifierTest, SkillBoundAbilitiesActOnlyWhileTheSkillIsLearned) {
    TestPlayerRecord record;
    record.id = 300;
    CGdPlayerBase* player = ReadSavedPlayer(record);
    ASSERT_NE(player, nullptr);
    auto& rpg = static_cast<TestRPGData&>(*player->GetRPGData());
    // Replaces any hero aspect the figure already has, so that it refers to hero 2. That is the
    // key under which the loop below sets heroSkills; with another number the hero would never see
    // the skill.
    const auto heroAt = [](CGdFigure& figure) {
        delete figure.GetAspect(CGdAspect::TYPE_HERO_FIGURE);
        new CGdAspectHeroFigure(figure, 2);
    };
    CGdFigure* hero = NewFigure(kWarriorUnit, 2, record.id, CGdFigure::TASK_HERO, 1);
    heroAt(*hero);
    CGdFigure* avatar = NewFigure(kWarriorUnit, 2, record.id, CGdFigure::TASK_AVATAR, 1);
    CGdFigure* ownerless = NewFigure(kWarriorUnit, 2, 0, CGdFigure::TASK_HERO, 1);
    heroAt(*ownerless);
    CGdFigure* plain = NewFigure(kWarriorUnit, 2, record.id, 4, 1);
    const CGdDamageList blow{{1, 10.0f}};
    const CGdDamageList raised{{1, 15.0f}};

    for (CGdFigure* figure : {hero, avatar, ownerless, plain}) {
        for (bool learned : {false, true}) {
            // Skill 9 is in the hero's list both times, so a list that merely has entries is not
            // enough. It must contain the bound skill.
            rpg.heroSkills[2] = learned ? std::vector<uint32_t>{9, kBoundSkill} : std::vector<uint32_t>{9};
            rpg.avatarSkills = learned ? std::vector<uint32_t>{kBoundSkill} : std::vector<uint32_t>{};
            // The ownerless hero has the hero aspect but no player to look the skill up in, and
            // the plain figure has the player but no role. Both must behave as if the skill were
            // not learned.
            const bool acts = learned && (figure == hero || figure == avatar);
            SCOPED_TRACE(std::to_string(figure->GetID()) + (learned ? " learned" : " not learned"));
            // New abilities are made on every pass, after the skill lists have changed. Those of
            // earlier passes stay on the figure, but each check asks only the one just made.
            CGdAbilityBase* melee = Give(*figure, kBoundMelee);
            ASSERT_NE(dynamic_cast<CGdAbilityEffectBonusSkillBound*>(melee), nullptr);
            EXPECT_EQ(Modified(*melee, 1, blow, true), acts ? raised : blow);
            EXPECT_FLOAT_EQ(Give(*figure, kBoundHealth)->GetHealthBonus(), acts ? 0.25f : 0.0f);
            // Armour pierce and recast hold regardless.
            EXPECT_FLOAT_EQ(Give(*figure, kBoundPierce)->GetArmorPierceBonus(), 0.2f);
            EXPECT_FLOAT_EQ(Give(*figure, kBoundRecast)->GetRecastReduction(), 0.1f);
            CGdAbilityBase* regeneration = Give(*figure, kRegenerationBound);
            ASSERT_NE(dynamic_cast<CGdAbilityRegenerationSkillBound*>(regeneration), nullptr);
            // An inactive binding gives 0, which differs from the 1 that an ability without any
            // record returns.
            EXPECT_FLOAT_EQ(regeneration->GetHealthRegenerationFactor(), acts ? 0.2f : 0.0f);
            EXPECT_FLOAT_EQ(regeneration->GetManaRegenerationFactor(), acts ? 0.3f : 0.0f);
        }
    }
}

// The parameter file's percentages are scaled once, by the database: 20 % health gives 0.2.
TEST_F(AbilityModifierTest, RegenerationGivesItsScaledSharesAndOneWithoutARecord) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdAbilityBase* ability = Give(*figure, kRegeneration);
    ASSERT_NE(ability, nullptr);
    EXPECT_TRUE(ability->IsRegeneration());
    EXPECT_FLOAT_EQ(ability->GetHealthRegenerationFactor(), 0.2f);
    EXPECT_FLOAT_EQ(ability->GetManaRegenerationFactor(), 0.3f);
    // Built directly, because type 799 is in no section and the factory would return null. Without
    // a record both factors stay at 1.
    CGdAbilityRegeneration bare(*figure, 799);
    EXPECT_EQ(bare.GetHealthRegenerationFactor(), 1.0f);
    EXPECT_EQ(bare.GetManaRegenerationFactor(), 1.0f);
}

TEST_F(AbilityModifierTest, LifeStealerHealsByItsShareOfWhatTheTargetFinallyTakes) {
    CGdFigure* stealer = Figure(20.0f, 20.0f, 1);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    CGdBuilding* keep = Keep(30.0f, 30.0f, 2);
    Give(*stealer, kLifeStealer);
    Give(*victim, 67);  // keeps a quarter of fire damage
    CGdAspectHealth* health = stealer->GetAspectHealth();
    // Makes room below the maximum, so that the heal shows in full.
    health->SetCurrent(health->GetMaximum() - 50.0f);
    const float before = health->GetCurrent();

    CGdDamageList fire{{4, 40.0f}};
    victim->Hit(stealer->GetID(), 1, fire);
    // The share is taken after the victim's own protection: 40 fire falls to 10, and half of that
    // gives 5. Taking it before the protection would give 20.
    EXPECT_FLOAT_EQ(health->GetCurrent(), before + 5.0f);
    // Neither this hit of kind 3 nor the one on a building may heal, so health is still at 5 above
    // the start afterwards.
    CGdDamageList spell{{4, 40.0f}};
    victim->Hit(stealer->GetID(), 3, spell);
    CGdDamageList wall{{1, 40.0f}};
    keep->Hit(stealer->GetID(), 2, wall);
    EXPECT_FLOAT_EQ(health->GetCurrent(), before + 5.0f);
    // The effect lived within its hit.
    Step();
    // Goes through the low entity ids in search of an effect that is still there. An id without an
    // entity is harmless, since dynamic_cast of null gives null.
    for (uint32_t id = 1; id < 200; ++id) {
        EXPECT_EQ(dynamic_cast<CGdSpellLifeStealerEffect*>(Admin().GetEntity(id)), nullptr) << id;
    }
}

TEST_F(AbilityModifierTest, ASaveTakenWithALiveLifeStealerEffectKeepsChunk1002Readable) {
    CGdFigure* stealer = Figure(20.0f, 20.0f, 1);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    CGdAbilityBase* ability = Give(*stealer, kLifeStealer);
    // An ordinary spell on the victim that does belong in a save, to be told apart from the effect
    // made next.
    CGdEntity* heal = CGdSpellFactory::GetInstance().Create(0, 1, 1.0f, kHealSpell, TargetOf(*victim));
    ASSERT_NE(heal, nullptr);
    CGdDamageList blow{{1, 10.0f}};
    // Calls the ability directly instead of going through Hit, so nothing ends the effect and it
    // is still alive when the save is taken.
    ability->OnHitTarget(victim, 1, blow);
    // The two links are the heal and the effect; without the effect the rest of the test would
    // prove nothing.
    ASSERT_EQ(victim->GetSpellLinks().size(), 2u);
    // The heal's record on its own serves as the expected content of the chunk.
    CBaseMemoryStreamOutput healRecord;
    heal->Save(healRecord, 2, nullptr);

    CBaseMemoryStreamOutput file;
    {
        // The inner block ends the writer before the buffer is read, so that anything it writes on
        // closing is included.
        CCnkFileOutput writer(&file, 1, 1, false);
        Admin().Save(writer, 2, nullptr);
    }
    const std::string bytes(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    CCnkFileInput saved(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                        "save\\game.sav");
    CBaseMemoryStreamInput* chunk = saved.OpenChunk(1002, 0, 1);
    ASSERT_NE(chunk, nullptr);
    // Right after opening, the bytes left are the whole chunk. It must equal the heal's record
    // exactly, so the live effect may add neither a record nor a stray byte, which a later load
    // would stumble over.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk->GetData()), *chunk->BytesLeft()),
              BytesOf(healRecord));
    saved.CloseChunk();
}

TEST_F(AbilityModifierTest, KillResultsRestoreTheirSharesOfMaximumNowOrLasting) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdAspectHealth* health = figure->GetAspectHealth();
    CGdAspectMana* mana = figure->GetAspectMana();
    ASSERT_NE(mana, nullptr);
    // Both start at 1, far enough below their maximum for the restored share to fit.
    health->SetCurrent(1.0f);
    mana->SetCurrent(1.0f);
    CGdAbilityBase* current = Give(*figure, kKillCurrent);
    ASSERT_TRUE(current && current->IsKillResult());
    current->OnKill(0);
    // The share is of the maximum and is added to what is there: with a maximum of 200, health
    // would go from 1 to 21.
    EXPECT_FLOAT_EQ(health->GetCurrent(), 1.0f + health->GetMaximum() * 0.1f);
    EXPECT_EQ(mana->GetCurrent(), 1.0f);  // ManaValue 0 leaves mana alone

    // Read before the kill, because the lasting result is a buff and may change the maximum it was
    // worked out from.
    const float maximum = mana->GetMaximum();
    Give(*figure, kKillPermanent)->OnKill(0);
    EXPECT_FLOAT_EQ(mana->GetBuff(), maximum * 0.2f);
}

TEST_F(AbilityModifierTest, HateModifierScalesHateAndDamageGainItsTargetClass) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    auto* hate = dynamic_cast<CGdAbilityHateModifier*>(Give(*figure, kHate));
    ASSERT_NE(hate, nullptr);
    EXPECT_TRUE(hate->IsHateModifier());
    float amount = 4.0f;
    // A value of 50 means half as much again: 4 * 1.5 = 6. The amount is changed in place, and the
    // return value says whether a modifier was applied.
    EXPECT_TRUE(hate->ApplyHate(&amount));
    EXPECT_EQ(amount, 6.0f);
    EXPECT_EQ(hate->GetHateFactor(), 1.5f);
    // Type 798 has no record, so ApplyHate returns false and must leave the amount alone.
    CGdAbilityHateModifier bare(*figure, 798);
    EXPECT_FALSE(bare.ApplyHate(&amount));
    EXPECT_EQ(amount, 6.0f);

    CGdFigure* undead = Figure(24.0f, 20.0f, 2);
    // Ability 54 is what makes this figure count as undead; the living one is set up alike but
    // without it.
    Give(*undead, 54);
    CGdFigure* living = Figure(26.0f, 20.0f, 2);
    CGdBuilding* keep = Keep(30.0f, 30.0f, 2);
    const struct {
        int32_t type;
        CGdEntity* target;
        float expected;
    } cases[] = {{kGainBuilding, keep, 15.0f},
                 {kGainBuilding, living, 10.0f},
                 {kGainUndead, undead, 20.0f},
                 {kGainUndead, living, 10.0f}};
    // The gain applies only if the target is of its class: 50 % on a building gives 15, 100 % on
    // the undead gives 20, and other targets still take 10. The blow is built anew each time
    // because OnHitTarget changes it.
    for (const auto& c : cases) {
        CGdAbilityBase* gain = Give(*figure, c.type);
        CGdDamageList blow{{1, 10.0f}};
        gain->OnHitTarget(c.target, 1, blow);
        EXPECT_EQ(blow, (CGdDamageList{{1, c.expected}})) << c.type << " on " << c.target->GetID();
    }
}

TEST_F(AbilityModifierTest, TraitsChangeTheirOwnerWhenMadeAndGhostsShedPhysicalDamage) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    // Starts without the flag, so that finding it set later can only come from ability 62.
    figure->ClearFlags(CGdFigure::FLAG_TIME_FACTORS);
    Give(*figure, 42);
    EXPECT_EQ(figure->GetWalkSpeedWalk(), 2.0f);
    EXPECT_EQ(figure->GetWalkSpeedRun(), 2.0f);
    CGdAbilityBase* fight = Give(*figure, 62);
    EXPECT_NE(figure->GetFigureFlags() & CGdFigure::FLAG_TIME_FACTORS, 0u);
    EXPECT_EQ(figure->GetTimeFactor(), 1.33f);
    // Deleting the ability has to undo its change to the figure, and here that means the flag is
    // cleared again.
    delete fight;
    EXPECT_EQ(figure->GetFigureFlags() & CGdFigure::FLAG_TIME_FACTORS, 0u);
    Give(*figure, 93);
    EXPECT_NE(figure->GetFlags() & 0x2, 0);
    Give(*figure, 54);
    EXPECT_TRUE(figure->HasAbility(54));
    CGdAbilityBase* ghost = Give(*figure, 438);
    const CGdDamageList hit{{1, 10.0f}, {3, 10.0f}, {4, 10.0f}};
    // On hit kind 1 the ghost keeps a quarter of types 1 and 3, so 10 becomes 2.5, while type 4
    // passes in full. A hit of kind 3 is not reduced at all, not even its type 1 and 3 pairs.
    EXPECT_EQ(Modified(*ghost, 1, hit), (CGdDamageList{{1, 2.5f}, {3, 2.5f}, {4, 10.0f}}));
    EXPECT_EQ(Modified(*ghost, 3, hit), hit);
}
