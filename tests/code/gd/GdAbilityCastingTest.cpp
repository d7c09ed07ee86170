// The abilities that cast spells and salvos in the stepped spell world, and the records of the whole ability
// family.
#include <gtest/gtest.h>

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityFactory.h"
#include "GdAbilitySalvo.h"
#include "GdAbilitySpellCasting.h"
#include "GdAspectSpellMemory.h"
#include "GdJobSpells.h"
#include "GdSpellTestKit.h"
#include "ResMain.h"

namespace {
// The 8xx values are ability ids and must match the literals in the XML below; the 3xx values are
// spell ids, which SpellRecords defines.
enum : int32_t {
    kPerma = 800,
    kPermaFast = 801,
    kAura = 810,
    kAuraNow = 811,
    kSalvoSpell = 820,
    kSalvoShots = 830,
    kHitBack = 840,
    kFigureDie = 850,
    kBuildingCrush = 860,
    kBuff = 360,       // friendly, lasts 3 s
    kQuickBuff = 359,  // friendly, lasts 50 ms
    kCurse = 346,      // hostile, radius 12
};

// Two entries carry edge values on purpose: spell id 0 makes aura 810 fall back on the owner's
// memorised spell, and recast time 0 makes aura 811 due again at every step.
const char* const kCastingParameters = R"(<?xml version="1.0"?>
<AbilityParameters><parameters>
<AbilityPermaSpell>
 <PermaSpellParameter abilityid="800" spellid="360"/>
 <PermaSpellParameter abilityid="801" spellid="359"/>
</AbilityPermaSpell>
<AbilityAuraSpell>
 <AuraSpellParameter abilityid="810" recasttime="1" range="10" spellid="0"/>
 <AuraSpellParameter abilityid="811" recasttime="0" range="10" spellid="346"/>
</AbilityAuraSpell>
<AbilitySalvoSpell><SalvoSpellParameter abilityid="820" targets="1"/></AbilitySalvoSpell>
<AbilitySalvoProjectiles><SalvoProjectilesParameter abilityid="830" targets="0"/></AbilitySalvoProjectiles>
<AbilityHitback><HitbackParameter abilityid="840" spellid="346"/></AbilityHitback>
<AbilityOnFigureDie><Parameter abilityid="850" spellid="346"/></AbilityOnFigureDie>
<AbilityOnBuildingCrush><Parameter abilityid="860" spellid="346"/></AbilityOnBuildingCrush>
</parameters></AbilityParameters>
)";

class AbilityCastingTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        // Parameter 21 is the duration in milliseconds. A step of the world is 100 ms, so 3000
        // lasts 30 steps and the 50 of the quick buff only half a step.
        FmtSpellRecord buff = SpellTestRecord(kBuff, 0, {{21, 3000}});
        buff.targetSide = 2;
        FmtSpellRecord quick = SpellTestRecord(kQuickBuff, 0, {{21, 50}});
        quick.targetSide = 2;
        return {buff, quick, SpellTestRecord(kCurse, 0, {{5, 12}, {9, 1}, {21, 3000}})};
    }
    // The base class has to set up the world first, and the file must be written before the
    // database loads it. Abilities created later take their values from that load.
    void SetUp() override {
        SpellWorldTest::SetUp();
        Write("base/data/AbilityParameters.xml", kCastingParameters);
        Db().LoadAbilityParameters("./base/data/");
    }
    // The factory picks the class from the type and ties the ability to its owner, so callers may
    // drop the pointer and the ability still runs.
    static CGdAbilityBase* Give(CGdEntity& owner, int32_t type) {
        return CGdAbilityFactory::GetInstance().Create(&owner, uint32_t(type));
    }
    // The casts shown so far of the spell id.
    size_t CastsOf(uint32_t spellId) const {
        size_t count = 0;
        for (const std::string& line : notes.Of("position")) {
            // The space after the id is part of the prefix; without it, id 36 would also match the
            // lines of 360.
            if (line.rfind("position " + std::to_string(spellId) + " ", 0) == 0) ++count;
        }
        return count;
    }
    // The spells of the id linked to the entity.
    static size_t LinksOf(const CGdEntity& entity, uint32_t spellId) {
        // Links show who is under a spell, while CastsOf only shows that it was cast.
        size_t count = 0;
        for (const CGdEntity::SSpellLink& link : entity.GetSpellLinks())
            count += link.spellType == spellId ? 1 : 0;
        return count;
    }
    // Finds the pending events by saving them and parsing the result, so nothing has to be
    // stepped. The layout is a version byte, a 16-bit count, and for each event a 32-bit step and
    // an 8-bit key.
    static std::vector<std::pair<uint32_t, uint8_t>> AbilityEventsOf(CGdAbilityBase& ability) {
        CBaseMemoryStreamOutput out;
        CGdTriggerManager::GetInstance().TriggerSave(&ability, out);
        const std::string bytes = BytesOf(out);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        uint8_t version = 0;
        uint16_t count = 0;
        in >> version >> count;
        std::vector<std::pair<uint32_t, uint8_t>> events(count);
        for (auto& [step, key] : events) in >> step >> key;
        return events;
    }
};

// The 2 is the version of the surrounding stream, the same that CreateFromStream gets when reading
// back; the record's own version byte is separate and holds 1.
std::string AbilityRecordOf(const CGdAbilityBase& ability) {
    CBaseMemoryStreamOutput out;
    ability.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

TEST_F(AbilityCastingTest, PermaSpellReschedulesBeforeEachCastByTheSpellsDuration) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    const uint32_t start = Now();
    CGdAbilityBase* ability = Give(*figure, kPerma);
    ASSERT_NE(dynamic_cast<CGdAbilityPermaSpells*>(ability), nullptr);
    // The first cast is due one step after creation under key 75; renewals run under key 76.
    EXPECT_EQ(AbilityEventsOf(*ability), (std::vector<std::pair<uint32_t, uint8_t>>{{start + 1, 75}}));
    Step();
    EXPECT_EQ(CastsOf(kBuff), 1u);
    EXPECT_EQ(AbilityEventsOf(*ability), (std::vector<std::pair<uint32_t, uint8_t>>{{start + 31, 76}}));
    StepTo(start + 30);
    EXPECT_EQ(CastsOf(kBuff), 1u);
    StepTo(start + 61);
    // Casts fell on steps 1, 31 and 61 after the start, 30 steps of 100 ms apart.
    EXPECT_EQ(CastsOf(kBuff), 3u);
    // A dead owner stops the renewal.
    figure->AddFlags(CGdFigure::FLAG_DEAD);
    // This passes step 91, where the next renewal was due. The dead owner neither casts nor
    // schedules again, so no event is left.
    StepTo(start + 100);
    EXPECT_EQ(CastsOf(kBuff), 3u);
    EXPECT_TRUE(AbilityEventsOf(*ability).empty());
}

TEST_F(AbilityCastingTest, ShortPermaSpellsAndInstantAurasStillComeBackEveryStep) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    // The curse is hostile, so the aura needs an enemy within its range of 10; this one is 4 away.
    Figure(24.0f, 20.0f, 2);
    delete figure->GetAspect(CGdAspect::TYPE_SPELL_MEMORY);
    new CGdAspectSpellMemory(*figure, {{kCurse, 1.0f}});
    const uint32_t start = Now();
    Give(*figure, kPermaFast);
    Give(*figure, kAuraNow);
    StepTo(start + 4);
    // Half a step and a recast time of 0 are both raised to one whole step, which gives one cast
    // on each of the four steps. An event put on the current step instead might never leave it.
    EXPECT_EQ(CastsOf(kQuickBuff), 4u);
    EXPECT_EQ(CastsOf(kCurse), 4u);
}

TEST_F(AbilityCastingTest, AuraWithoutASpellCastsTheSingleMemorisedOneOnFriendsAround) {
    // The figures stand 5, 20 and 2 away from the owner, against a range of 10: one friend inside,
    // one outside, and an enemy that is close enough but on the wrong side.
    CGdFigure* owner = Figure(20.0f, 20.0f, 1);
    CGdFigure* friendNear = Figure(25.0f, 20.0f, 1);
    CGdFigure* friendFar = Figure(40.0f, 20.0f, 1);
    CGdFigure* enemy = Figure(22.0f, 20.0f, 2);
    // The existing memory is removed first, so that the one built next with exactly one spell is
    // what the aura finds.
    delete owner->GetAspect(CGdAspect::TYPE_SPELL_MEMORY);
    auto* memory = new CGdAspectSpellMemory(*owner, {{kBuff, 1.0f}});
    const uint32_t start = Now();
    CGdAbilityBase* aura = Give(*owner, kAura);
    ASSERT_NE(dynamic_cast<CGdAbilityAuraSpells*>(aura), nullptr);
    StepTo(start + 10);
    EXPECT_EQ(LinksOf(*owner, kBuff), 1u);
    EXPECT_EQ(LinksOf(*friendNear, kBuff), 1u);
    EXPECT_EQ(LinksOf(*friendFar, kBuff), 0u);
    EXPECT_EQ(LinksOf(*enemy, kBuff), 0u);
    // A recast time of 1 second is ten steps, so after the cast at step 10 the next is due at 20.
    EXPECT_EQ(AbilityEventsOf(*aura), (std::vector<std::pair<uint32_t, uint8_t>>{{start + 20, 65}}));

    // With two memorised spells it casts nothing.
    delete memory;
    new CGdAspectSpellMemory(*owner, {{kBuff, 1.0f}, {kCurse, 1.0f}});
    // Both spells are counted, because a wrong choice between the two could cast either. Stepping
    // to 20 runs the event seen above.
    const size_t casts = CastsOf(kBuff) + CastsOf(kCurse);
    StepTo(start + 20);
    EXPECT_EQ(CastsOf(kBuff) + CastsOf(kCurse), casts);
}

TEST_F(AbilityCastingTest, SalvosCollectTheirTargetsInTheSectorTowardsTheAim) {
    // Owner and aim lie on one line along x, 20 apart. The second enemy is on that line but
    // closer, so the tests can tell the aim from the nearest.
    CGdFigure* owner = Figure(10.0f, 20.0f, 1);
    CGdFigure* aimed = Figure(30.0f, 20.0f, 2);
    CGdFigure* nearer = Figure(27.0f, 20.0f, 2);
    Figure(28.0f, 30.0f, 2);  // outside both sectors

    auto* salvo = dynamic_cast<CGdAbilitySalvoSpells*>(Give(*owner, kSalvoSpell));
    ASSERT_NE(salvo, nullptr);
    EXPECT_TRUE(salvo->IsSalvoSpells());
    CGdSpellTargetList list;
    // With one target allowed, the spell salvo takes the aim itself, although another enemy is
    // closer to the owner.
    salvo->CollectTargets(aimed, Db().SpellGet(kCurse), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Entity, aimed);
    std::vector<std::pair<CGdEntity*, uint32_t>> collected;
    // Without an aim there is no direction for the sector, and the list stays empty.
    salvo->CollectSalvoTargets(kCurse, nullptr, collected);
    EXPECT_TRUE(collected.empty());

    CGdAbilityBase* shots = Give(*owner, kSalvoShots);
    ASSERT_TRUE(shots && shots->IsSalvoProjectiles());
    CGdShotList fired;
    IGdJobSpells::Get().FireSalvo(*shots, *aimed, fired);
    // Targets 0 still gives one: the nearest enemy around the aim, which need not be the aim.
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, nearer);
    // The second value is the distance from the owner, 27 - 10 = 17, not the distance from the
    // aim.
    EXPECT_FLOAT_EQ(fired[0].second, 17.0f);
}

TEST_F(AbilityCastingTest, HitBackAnswersOnlyMeleeFiguresThatDealDamage) {
    CGdFigure* owner = Figure(20.0f, 20.0f, 1);
    owner->SetLevel(3);
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2);
    CGdBuilding* tower = Keep(30.0f, 30.0f, 2);
    CGdAbilityBase* ability = Give(*owner, kHitBack);
    ASSERT_NE(ability, nullptr);
    // Each case breaks one condition: the hit kind is not 1, the damage is zero, the attacker is a
    // building, or there is no attacker at all.
    const struct {
        CGdEntity* attacker;
        uint32_t hitKind;
        float amount;
    } refused[] = {{attacker, 2, 10.0f}, {attacker, 1, 0.0f}, {tower, 1, 10.0f}, {nullptr, 1, 10.0f}};
    for (const auto& c : refused) {
        // The list goes in by reference, so it is built anew for each call and compared
        // afterwards: answering a hit must not alter its damage.
        CGdDamageList hit{{1, c.amount}};
        ability->OnHit(c.attacker, c.hitKind, hit);
        EXPECT_EQ(hit, (CGdDamageList{{1, c.amount}}));
    }
    EXPECT_EQ(LinksOf(*attacker, kCurse) + LinksOf(*tower, kCurse), 0u);
    CGdDamageList blow{{1, 10.0f}};
    ability->OnHit(attacker, 1, blow);
    EXPECT_EQ(blow, (CGdDamageList{{1, 10.0f}}));
    ASSERT_EQ(LinksOf(*attacker, kCurse), 1u);
    // A link's spellId is the id of the spell entity, to be looked up in the admin; its spellType
    // is the id from the spell table.
    const auto* curse = dynamic_cast<CGdSpellBase*>(Admin().GetEntity(attacker->GetSpellLinks()[0].spellId));
    ASSERT_NE(curse, nullptr);
    // The curse takes its power from the owner's level, set to 3 above.
    EXPECT_EQ(curse->GetPower(), 3.0f);
    EXPECT_EQ(curse->GetSourceID(), owner->GetID());
}

TEST_F(AbilityCastingTest, DeathsAndCrushesReleaseTheirSpellWhereTheOwnerStands) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdBuilding* keep = Keep(30.0f, 30.0f, 1);
    CGdAbilityBase* die = Give(*figure, kFigureDie);
    CGdAbilityBase* crush = Give(*keep, kBuildingCrush);
    ASSERT_TRUE(die && crush);
    // The argument decides: 2 releases nothing, and 1 casts the spell on the dying owner's own
    // place.
    die->OnFigureDie(2);
    EXPECT_EQ(CastsOf(kCurse), 0u);
    die->OnFigureDie(1);
    EXPECT_EQ(LinksOf(*figure, kCurse), 1u);
    crush->OnBuildingCrush();
    EXPECT_EQ(LinksOf(*keep, kCurse), 1u);
}

TEST_F(AbilityCastingTest, EveryAbilityRecordRoundTripsAndRefusesOtherVersions) {
    // Adds parameters for the remaining ability types. 711 and 751 repeat 710 and 750 but are
    // bound to a skill, so both forms go through the round trip.
    Write("base/data/AbilityParameters.xml", R"(<?xml version="1.0"?>
<AbilityParameters><parameters>
<AbilityLifestealer><LifestealerParameter abilityid="700" value="50"/></AbilityLifestealer>
<AbilityRegeneration><RegenerationParameter abilityid="710" ManaValue="30" HealthValue="20"/>
 <RegenerationParameter abilityid="711" ManaValue="30" HealthValue="20"/></AbilityRegeneration>
<AbilityDamagegain><DamagegainParameter abilityid="720" DamagegainType="BUILDING" value="50"/></AbilityDamagegain>
<AbilityKillResult><KillresultParameter abilityid="730" type="CURRENT" ManaValue="0" HealthValue="10"/></AbilityKillResult>
<AbilityHateModifier><HateModfierParameter abilityid="740" value="50"/></AbilityHateModifier>
<AbilityEffectbonus><Effectbonus abilityid="750" BonusType="MELEE" value="50"/>
 <Effectbonus abilityid="751" BonusType="MELEE" value="50"/></AbilityEffectbonus>
<AbilityResistance><ResistanceParameter abilityid="775" ResistanceType="FIRE" value="40"/></AbilityResistance>
<BindAbilityToSkill><BindAbilityToSkillParameter abilityid="711" skillid="5"/>
 <BindAbilityToSkillParameter abilityid="751" skillid="5"/></BindAbilityToSkill>
</parameters></AbilityParameters>
)");
    Db().LoadAbilityParameters("./base/data/");
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    const int32_t types[] = {54,    42,          61,          93,       438,        67,
                             775,   77,          82,          750,      751,        710,
                             711,   700,         730,         740,      720,        kPerma,
                             kAura, kSalvoSpell, kSalvoShots, kHitBack, kFigureDie, kBuildingCrush};
    for (int32_t type : types) {
        SCOPED_TRACE(type);
        CGdAbilityBase* ability = Give(*figure, type);
        ASSERT_NE(ability, nullptr);
        const std::string bytes = AbilityRecordOf(*ability);
        const bool extraByte = type == kFigureDie || type == kBuildingCrush;
        const size_t events = AbilityEventsOf(*ability).size();
        // Two bytes of type, one of version, three of event header, then five for each event (step
        // and key); the two release abilities append one more byte. One pending event without that
        // byte makes 2 + 1 + 3 + 5 = 11.
        ASSERT_EQ(bytes.size(), 2 + 1 + 3 + 5 * events + (extraByte ? 1 : 0));
        // The type is stored low byte first: 800 is 0x20, 0x03. The casts to uint8_t keep a byte
        // above 0x7F from being sign-extended, as in 700, whose low byte is 0xBC.
        EXPECT_EQ(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8, type);
        EXPECT_EQ(bytes[2], 1);
        if (extraByte) {
            EXPECT_EQ(bytes.back(), 1);
        }
        CBaseChecksum32 before;
        ability->Crc(before);
        const std::string className = CGdAbilityFactory::ChooseClass(uint32_t(type));
        // The original goes before the copy is read, so the figure never carries both. Its bytes
        // and checksum were taken beforehand.
        delete ability;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            CGdAbilityBase* read = CGdAbilityFactory::GetInstance().CreateFromStream(*figure, in, 2, nullptr);
            ASSERT_NE(read, nullptr);
            // The reader must consume the record exactly, or whatever follows it in a stream would
            // be read from the wrong place.
            EXPECT_TRUE(in.IsEof());
            EXPECT_EQ(AbilityRecordOf(*read), bytes);
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister());
            if (extraByte) {
                CBaseStringTextOutput text;
                read->DebugDump(text);
                EXPECT_EQ(text.GetText(), "# " + className +
                                              " #\nCrc: " + std::to_string(after.GetRegister()) + "\n# \\" +
                                              className + " #\n");
            }
            delete read;
        }
        std::string wrong = bytes;
        // Byte 2 is the version, behind the two bytes of type.
        wrong[2] = 2;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            // If the call throws, delete never runs; if it wrongly succeeds, the ability is freed
            // and the failure reported.
            delete CGdAbilityFactory::GetInstance().CreateFromStream(*figure, in, 2, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(
                e.what(),
                "CGdAbilityBase::CGdAbilityBase: save, unhandled version! (Version: 2 / Current: 1\n");
        }
    }
}
