// The instant damage, drain and heal spells in the stepped spell world: whom they pick, what they deal and
// heal, and what a resisting or protected target gets instead.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdAspectPet.h"
#include "GdJobVisuals.h"
#include "GdPlayer.h"
#include "GdSpellAreaDamage.h"
#include "GdSpellFactory.h"
#include "GdSpellSingleTarget.h"
#include "GdSpellTestKit.h"
#include "TestMessageBox.h"

namespace {
enum : uint32_t {
    kInstBolt = 21,           // 100 shared, at most 30 each, flying +5
    kInstBoltUncapped = 152,  // 100 shared, no cap
    kInstPain = 54,
    kInstAreaTap = 275,
    kInstExtinct = 55,
    kInstExtinctOne = 119,
    kInstFlash = 50,
    kInstTap = 33,
    kInstPetTap = 384,
    kInstManaTap = 48,
    kInstMeditateId = 16,
    kInstHealId = 2,
    kInstSelfHeal = 64,
    kInstShock = 35,
    kInstPhysical = 11,   // physical 10 … 15
    kInstFire = 13,       // fire 12
    kInstNoElement = 74,  // two damage-type bits
    kInstPhysicalMelee = 234,
    kInstDeath = 60,
    kInstSuck = 65,
};

// Takes every hit of its figure whole.
class InstantShield : public CGdSpellBase {
public:
    // The shield is a spell aimed at the figure it protects. The tests add it to the
    // administration themselves instead of going through the factory.
    explicit InstantShield(const CGdEntity& entity)
        : CGdSpellBase(0, 255, SpellHitLog::kSpellId, 1.0f, TargetOf(entity), false) {}
    int Trigger(uint32_t) override { return 1; }
    // The parts are changed by reference and stay in the list, so the hit still arrives, only with
    // nothing in it. Spells that heal by the loss then have nothing to give back.
    void OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) override {
        for (SGdDamage& part : damage) part.amount = 0.0f;
    }

private:
    // Static because the constructor calls it to build an argument for the base class, before the
    // object exists.
    static CGdTarget TargetOf(const CGdEntity& entity) {
        CGdTarget target;
        entity.FillTarget(target);
        return target;
    }
};

// The local player of the visualisation, for game mode 1.
class InstantLocalPlayer : public IGdJobVisuals {
public:
    void PlayEffect(const CGdEntityRef&, const CGdEntityRef&, const std::string&) override {}
    CGdPlayerBase* GetLocalPlayer() override { return local; }
    // Null until a test sets it, which stands for a game without a local player.
    CGdPlayerBase* local = nullptr;
};

// Unlike a fixture with one fixed caster, this one lets every test place its own and pass it to
// each cast, so a cast by nobody can be tested too.
class InstantSpellTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        // Parameter 8 is a total to share and 9 an amount for one target, but spells read them
        // their own way: for the extinct spells 9 is a health threshold, and for physical damage
        // it is the low end of a roll up to parameter 23. The last argument holds the damage-type
        // bits.
        return {SpellTestRecord(kInstBolt, 0, {{10, 10}, {8, 100}, {2, 30}, {1, 5}}),
                SpellTestRecord(kInstBoltUncapped, 0, {{10, 10}, {8, 100}}),
                SpellTestRecord(kInstPain, 0, {{10, 10}, {8, 60}}),
                SpellTestRecord(kInstAreaTap, 0, {{10, 10}, {8, 60}}),
                SpellTestRecord(kInstExtinct, 0, {{9, 50}, {10, 10}}),
                SpellTestRecord(kInstExtinctOne, 0, {{9, 50}, {10, 10}}),
                SpellTestRecord(kInstFlash, 0, {{10, 20}, {2, 7}, {17, 3}}),
                SpellTestRecord(kInstTap, 0, {{9, 50}}),
                SpellTestRecord(kInstPetTap, 0, {{9, 50}}),
                SpellTestRecord(kInstManaTap, 0, {{14, 40}}),
                SpellTestRecord(kInstMeditateId, 0, {{14, 15}}),
                SpellTestRecord(kInstHealId, 0, {{9, 30}}),
                SpellTestRecord(kInstSelfHeal, 0, {{9, 30}}),
                SpellTestRecord(kInstShock, 0, {{18, 10}}),
                SpellTestRecord(kInstPhysical, 0, {{9, 10}, {23, 15}}, 0x1),
                SpellTestRecord(kInstFire, 0, {{9, 12}}, 0x8),
                SpellTestRecord(kInstNoElement, 0, {{9, 12}}, 0x3),
                SpellTestRecord(kInstPhysicalMelee, 0, {{9, 12}}, 0x8),
                SpellTestRecord(kInstDeath, 0, {{9, 25}}),
                SpellTestRecord(kInstSuck, 0)};
    }
    // Visuals and game mode are global and would leak into the next test. The visuals may also
    // point to a local object of the test that has just ended, so they are cleared before the base
    // teardown runs.
    void TearDown() override {
        IGdJobVisuals::Set(nullptr);
        CGdRandomGenerator::GetInstance().SetGameMode(1);
        SpellWorldTest::TearDown();
    }
    // Without a caster the spell gets id 0 and team 1. As the target is passed in ready made, this
    // is also the way to cast at a bare point.
    CGdSpellBase* CastAt(uint32_t spellId, const CGdTarget& target, const CGdEntity* caster) {
        auto* spell = dynamic_cast<CGdSpellBase*>(CGdSpellFactory::GetInstance().Create(
            caster ? caster->GetID() : 0, caster ? caster->GetTeam() : 1, 1.0f, spellId, target));
        return spell;
    }
    CGdSpellBase* Cast(uint32_t spellId, const CGdEntity& target, const CGdEntity* caster) {
        return CastAt(spellId, TargetOf(target), caster);
    }
    // A caster of team 1 strong enough that nobody resists it.
    CGdFigure* Caster(float x = 5.0f, float z = 5.0f) { return Figure(x, z, 1, 50); }
    static CGdAspectHealth& Health(CGdEntity& entity) { return *entity.GetAspectHealth(); }
    static CGdAspectMana& Mana(CGdEntity& entity) { return *entity.GetAspectMana(); }
    // The figure must have the hate aspect, since the result of the cast is used unchecked.
    static float HateOf(CGdEntity& figure, const CGdEntity& other) {
        return dynamic_cast<CGdAspectHate*>(figure.GetAspect(CGdAspect::TYPE_HATE))->GetHate(other.GetRef());
    }
    // Builds a line as SpellHitLog writes it: attacker id, kind, then damage as type and amount,
    // for example "3:30" for 30 of type 3.
    static std::string Hit(const CGdEntity& attacker, const std::string& damage, uint32_t kind = 3) {
        return std::to_string(attacker.GetID()) + " " + std::to_string(kind) + " " + damage;
    }
    using Hits = std::vector<std::string>;
    // The recording abilities write here. As a member it is still alive when TearDown takes the
    // world down.
    WorldLog abilities;
};
}  // namespace

// Two hostile figures share 100, so 50 each, cut to 30 by the cap. The flying bonus of 5 comes
// after the cap and makes 35. The second record has neither cap nor bonus, so both get 50.
TEST_F(InstantSpellTest, DivineBoltSharesItsTotalUpToTheCapAndHitsFlyersHarder) {
    CGdFigure* caster = Caster();
    CGdFigure* near = Figure(30.0f, 30.0f, 2);
    CGdFigure* flyer = Figure(32.0f, 30.0f, 2);
    // The keep is hostile and only 4 units away, but buildings neither get hit nor count: with
    // three sharers the uncapped hits would be 33.3 instead of 50.
    CGdBuilding* keep = Keep(30.0f, 34.0f, 2);
    SpellHitLog& nearLog = SpellHitLog::On(*near);
    SpellHitLog& flyerLog = SpellHitLog::On(*flyer);
    SpellHitLog& keepLog = SpellHitLog::On(*keep);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    CGdSpellBase* bolt = Cast(kInstBolt, *near, caster);
    ASSERT_NE(bolt, nullptr);
    EXPECT_TRUE(bolt->IsEnded());
    EXPECT_EQ(nearLog.hits, (Hits{Hit(*caster, "3:30")}));
    EXPECT_EQ(flyerLog.hits, (Hits{Hit(*caster, "3:35")}));
    Cast(kInstBoltUncapped, *near, caster);
    EXPECT_EQ(nearLog.hits.back(), Hit(*caster, "3:50"));
    EXPECT_EQ(flyerLog.hits.back(), Hit(*caster, "3:50"));
    EXPECT_TRUE(keepLog.hits.empty());
}

// The total of 60 is split between the two figures as type 7, 30 each. The keep is in range as
// well and does not lower the share.
TEST_F(InstantSpellTest, AreaPainSharesBlackDamageAndNeedsItsCaster) {
    CGdFigure* caster = Caster();
    CGdFigure* a = Figure(30.0f, 30.0f, 2);
    CGdFigure* b = Figure(31.0f, 30.0f, 2);
    SpellHitLog& aLog = SpellHitLog::On(*a);
    SpellHitLog& bLog = SpellHitLog::On(*b);
    SpellHitLog& keepLog = SpellHitLog::On(*Keep(30.0f, 34.0f, 2));
    Cast(kInstPain, *a, caster);
    EXPECT_EQ(aLog.hits, (Hits{Hit(*caster, "7:30")}));
    EXPECT_EQ(bLog.hits, (Hits{Hit(*caster, "7:30")}));
    EXPECT_TRUE(keepLog.hits.empty());
    // Cast by nobody: nothing at all.
    EXPECT_TRUE(CastAt(kInstPain, TargetOf(*a), nullptr)->IsEnded());
    EXPECT_EQ(aLog.hits.size(), 1u);
}

// Four figures share 60. The weak one has only 10 of its 15 to lose, so the caster gains 15 + 10
// and goes from 10 to 35. Healing by the damage meant would have given 70.
TEST_F(InstantSpellTest, AreaLifeTapHealsByWhatTheVictimsReallyLost) {
    CGdFigure* caster = Caster();
    Health(*caster).SetCurrent(10.0f);
    CGdFigure* full = Figure(30.0f, 30.0f, 2);
    CGdFigure* weak = Figure(31.0f, 30.0f, 2);
    CGdFigure* shielded = Figure(30.0f, 31.0f, 2);
    CGdFigure* protectedOne = Figure(31.0f, 31.0f, 2);
    Health(*weak).SetCurrent(10.0f);
    Admin().AddEntity(new InstantShield(*shielded));
    // The figure with ability 442 takes no damage but still counts as a sharer; without it the
    // share would be 20 and the full figure would end at 80.
    new RecordingAbility(*protectedOne, 442, abilities);
    notes.lines.clear();
    // A share of 15 each: 15 from the full one, 10 from the weak one, none from the others.
    Cast(kInstAreaTap, *full, caster);
    EXPECT_EQ(Health(*full).GetCurrent(), 85.0f);
    EXPECT_EQ(Health(*shielded).GetCurrent(), 100.0f);
    EXPECT_EQ(Health(*protectedOne).GetCurrent(), 100.0f);
    EXPECT_EQ(Health(*caster).GetCurrent(), 35.0f);
    // The only link note belongs to the protected figure. The shielded one was hit normally, for
    // nothing.
    EXPECT_EQ(notes.Of("link"), (std::vector<std::string>{"link " + std::to_string(caster->GetID()) + " " +
                                                          std::to_string(protectedOne->GetID()) + " 275"}));
}

// The spell deals exactly the health a figure has left, provided that is below 50. A health of 50
// is spared, so the comparison is strict.
TEST_F(InstantSpellTest, ExtinctKillsOnlyTheWeakAndSpell119OnlyTheNearest) {
    // In game mode 1 the same spell works quite differently, as the next test shows, so the mode
    // must be set before the cast.
    CGdRandomGenerator::GetInstance().SetGameMode(2);
    CGdFigure* caster = Caster();
    CGdFigure* weak = Figure(30.0f, 30.0f, 2);
    CGdFigure* strong = Figure(31.0f, 30.0f, 2);
    CGdFigure* farWeak = Figure(33.0f, 30.0f, 2);
    Health(*weak).SetCurrent(40.0f);
    Health(*strong).SetCurrent(50.0f);
    Health(*farWeak).SetCurrent(20.0f);
    SpellHitLog& weakLog = SpellHitLog::On(*weak);
    SpellHitLog& strongLog = SpellHitLog::On(*strong);
    SpellHitLog& farLog = SpellHitLog::On(*farWeak);
    // The second weak figure is only 3 units away and inside the radius of 10, so it is spared
    // because spell 119 takes one target.
    Cast(kInstExtinctOne, *weak, caster);
    EXPECT_EQ(weakLog.hits, (Hits{Hit(*caster, "7:40")}));
    EXPECT_TRUE(farLog.hits.empty());
    Cast(kInstExtinct, *strong, caster);
    EXPECT_TRUE(strongLog.hits.empty()) << "at the threshold";
    EXPECT_EQ(farLog.hits, (Hits{Hit(*caster, "7:20")}));
}

// In this mode the blow comes from the local player's avatar: it is the centre and the attacker,
// while the caster and the target serve neither purpose. The damage is a fixed amount by tier and
// is not shared.
TEST_F(InstantSpellTest, ExtinctInGameModeOneStrikesAroundTheLocalAvatarByWounds) {
    CGdRandomGenerator::GetInstance().SetGameMode(1);
    InstantLocalPlayer visuals;
    IGdJobVisuals::Set(&visuals);
    CGdFigure* caster = Caster();
    CGdFigure* target = Figure(60.0f, 60.0f, 2);
    SpellHitLog& targetLog = SpellHitLog::On(*target);
    {
        // Limited to this block, so the recorder catches only the message of the cast without a
        // local player. The spell must report it and end.
        TestMessageBoxRecorder reports;
        EXPECT_TRUE(Cast(kInstExtinct, *target, caster)->IsEnded());
        ASSERT_EQ(reports.Requests().size(), 1u);
        EXPECT_NE(reports.Requests()[0].text.find("Invalid source"), std::string::npos);
    }
    CGdFigure* avatar = Figure(30.0f, 30.0f, 1, 50);
    CGdPlayer* player = NewPlayer(1);
    player->SetAvatarFigure(avatar->GetID());
    visuals.local = player;
    // Tiers by the share of the maximum health left: 0.8 and above, 0.5 and above, below.
    const struct {
        float health;
        // The boundaries belong to the higher tier: 80 of 100 is 0.8 and still takes 600, 79 takes
        // 800, 50 is 0.5 and still takes 800, 49 takes 1500.
        const char* damage;
    } cases[] = {{100.0f, "3:600"}, {80.0f, "3:600"}, {79.0f, "3:800"}, {50.0f, "3:800"}, {49.0f, "3:1500"}};
    std::vector<SpellHitLog*> logs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The victims stand 1 to 5 units from the avatar and about 40 from the target point, so
        // only a search around the avatar can find them.
        CGdFigure* victim = Figure(31.0f + float(i), 30.0f, 2);
        Health(*victim).SetCurrent(cases[i].health);
        logs.push_back(&SpellHitLog::On(*victim));
    }
    Cast(kInstExtinct, *target, caster);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(logs[i]->hits, (Hits{Hit(*avatar, cases[i].damage)})) << cases[i].health;
    EXPECT_TRUE(targetLog.hits.empty()) << "the target point plays no part";
}

// The count of 3 is filled by the distances 1, 3 and 3. Two victims at the same distance must both
// be kept; a list keyed by distance alone would lose one and take the figure at 6 instead.
TEST_F(InstantSpellTest, ThunderFlashHitsTheNearestHostilesKeepingTies) {
    CGdFigure* caster = Caster();
    const CGdTarget centre(CMatVector2(30.0f, 30.0f));
    // Distances 1, 3, 3, 6 and 8 from the point; a friend at 2.
    std::vector<SpellHitLog*> logs;
    for (const CMatVector2& at :
         {CMatVector2(30.0f, 31.0f), CMatVector2(33.0f, 30.0f), CMatVector2(27.0f, 30.0f),
          CMatVector2(30.0f, 36.0f), CMatVector2(30.0f, 38.0f)})
        logs.push_back(&SpellHitLog::On(*Figure(at.x, at.y, 2)));
    // Nearer than the two at 3. If friends were counted and skipped only afterwards, one of those
    // two would get no hit.
    SpellHitLog& friendLog = SpellHitLog::On(*Figure(32.0f, 30.0f, 1));
    CastAt(kInstFlash, centre, caster);
    const Hits hit{Hit(*caster, "3:7")};
    EXPECT_EQ(logs[0]->hits, hit);
    EXPECT_EQ(logs[1]->hits, hit);
    EXPECT_EQ(logs[2]->hits, hit);
    // The figures at 6 and 8 are within the radius of 20, so it is the count that leaves them out.
    EXPECT_TRUE(logs[3]->hits.empty());
    EXPECT_TRUE(logs[4]->hits.empty());
    EXPECT_TRUE(friendLog.hits.empty());
    // A caster outside the world casts in vain, though the point lies inside.
    caster->SetPosition(CMatVector3(-3.0f, 0.0f, 5.0f));
    CastAt(kInstFlash, centre, caster);
    EXPECT_EQ(logs[0]->hits.size(), 1u);
}

// The spell would take 50, but the victim has 30. The hit is cut to 30 before it is dealt, and the
// caster rises by the same 30 from 10 to 40.
TEST_F(InstantSpellTest, LifeTapTakesNoMoreThanTheTargetHasAndHealsByTheLoss) {
    CGdFigure* caster = Caster();
    Health(*caster).SetCurrent(10.0f);
    CGdFigure* victim = Figure(30.0f, 30.0f, 2);
    Health(*victim).SetCurrent(30.0f);
    SpellHitLog& log = SpellHitLog::On(*victim);
    EXPECT_TRUE(Cast(kInstTap, *victim, caster)->IsEnded());
    EXPECT_EQ(log.hits, (Hits{Hit(*caster, "7:30")}));
    EXPECT_EQ(Health(*caster).GetCurrent(), 40.0f);
    // A shield that swallows the hit leaves nothing to gain.
    CGdFigure* shielded = Figure(32.0f, 30.0f, 2);
    Admin().AddEntity(new InstantShield(*shielded));
    Cast(kInstTap, *shielded, caster);
    EXPECT_EQ(Health(*shielded).GetCurrent(), 100.0f);
    EXPECT_EQ(Health(*caster).GetCurrent(), 40.0f);
    // Ability 442: low hate and the resist effect, nothing else.
    CGdFigure* untouchable = Figure(34.0f, 30.0f, 2);
    new RecordingAbility(*untouchable, 442, abilities);
    notes.lines.clear();
    Cast(kInstTap, *untouchable, caster);
    EXPECT_EQ(Health(*untouchable).GetCurrent(), 100.0f);
    // The figure takes no damage, yet it remembers who tried: the attempt still earns the caster
    // 10 hate.
    EXPECT_EQ(HateOf(*untouchable, *caster), 10.0f);
    EXPECT_EQ(notes.Of("link").size(), 1u);
    EXPECT_TRUE(notes.Of("effect").empty());
}

// The leech of 50 finds only 20 health. The master gets these 20 and goes from 10 to 30, while the
// pet that cast the spell stays at 100.
TEST_F(InstantSpellTest, PetLeechFeedsThePetsMaster) {
    CGdFigure* master = Caster();
    Health(*master).SetCurrent(10.0f);
    CGdFigure* pet = Figure(8.0f, 5.0f, 1, 50);
    CGdFigure* victim = Figure(30.0f, 30.0f, 2);
    Health(*victim).SetCurrent(20.0f);
    // Not a pet: nothing happens.
    Cast(kInstPetTap, *victim, pet);
    EXPECT_EQ(Health(*victim).GetCurrent(), 20.0f);
    // The aspect ties the pet to its master by id. The same cast that did nothing before works
    // from here on.
    new CGdAspectPet(*pet, kInstPetTap, master->GetID());
    Cast(kInstPetTap, *victim, pet);
    EXPECT_EQ(Health(*victim).GetCurrent(), 0.0f);
    EXPECT_EQ(Health(*master).GetCurrent(), 30.0f);
    EXPECT_EQ(Health(*pet).GetCurrent(), 100.0f);
}

// The spell asks for 40, the victim has 25, so 25 leave one pool and enter the other. The hate of
// 50 comes on top, although no damage is dealt.
TEST_F(InstantSpellTest, ManaTapMovesWhatTheTargetHasAndAngersIt) {
    CGdFigure* caster = Caster();
    Mana(*caster).SetCurrent(0.0f);
    CGdFigure* victim = Figure(30.0f, 30.0f, 2);
    Mana(*victim).SetCurrent(25.0f);
    Cast(kInstManaTap, *victim, caster);
    EXPECT_EQ(Mana(*victim).GetCurrent(), 0.0f);
    EXPECT_EQ(Mana(*caster).GetCurrent(), 25.0f);
    EXPECT_EQ(HateOf(*victim, *caster), 50.0f);
    // No spell memory: no target for a mana tap.
    CGdFigure* mute = Figure(32.0f, 30.0f, 2);
    mute->RemoveAspect(CGdAspect::TYPE_SPELL_MEMORY);
    Cast(kInstManaTap, *mute, caster);
    EXPECT_EQ(Mana(*caster).GetCurrent(), 25.0f);
    // No hate either: the target is refused before the spell does anything to it.
    EXPECT_EQ(HateOf(*mute, *caster), 0.0f);
}

// Heal gives 30 to its target, so 10 becomes 40. The self heal and the meditation are cast at the
// patient as well, but fill the caster's pools.
TEST_F(InstantSpellTest, HealsAndMeditationRestoreTheirPools) {
    CGdFigure* caster = Caster();
    CGdFigure* patient = Figure(30.0f, 30.0f, 1);
    CGdFigure* refusing = Figure(32.0f, 30.0f, 1);
    new RecordingAbility(*refusing, 442, abilities);
    Health(*patient).SetCurrent(10.0f);
    Health(*refusing).SetCurrent(10.0f);
    Health(*caster).SetCurrent(10.0f);
    Mana(*caster).SetCurrent(0.0f);
    notes.lines.clear();
    Cast(kInstHealId, *patient, caster);
    Cast(kInstHealId, *refusing, caster);
    EXPECT_EQ(Health(*patient).GetCurrent(), 40.0f);
    EXPECT_EQ(Health(*refusing).GetCurrent(), 10.0f);
    // Ability 442 turns away a friend's heal too, and the one link note is its resist effect.
    EXPECT_EQ(notes.Of("link").size(), 1u);
    Cast(kInstSelfHeal, *patient, caster);
    EXPECT_EQ(Health(*caster).GetCurrent(), 40.0f);
    // Still 40 from the first heal, so the self heal gave its target nothing.
    EXPECT_EQ(Health(*patient).GetCurrent(), 40.0f);
    CGdSpellBase* meditation = Cast(kInstMeditateId, *patient, caster);
    ASSERT_NE(meditation, nullptr);
    EXPECT_EQ(meditation->GetSpellID(), 16u);
    EXPECT_EQ(Mana(*caster).GetCurrent(), 15.0f);
}

TEST_F(InstantSpellTest, ShockScalesWithTheShareOfManaWithinItsBounds) {
    CGdFigure* caster = Caster();
    const struct {
        float mana;    // maximum mana
        float health;  // maximum health
        float ratio;
    } cases[] = {{0.0f, 100.0f, 0.4f},
                 {20.0f, 100.0f, 0.4f},
                 {100.0f, 100.0f, 1.0f},
                 {500.0f, 100.0f, 3.0f},
                 {40.0f, 0.0f, 0.4f}};
    for (const auto& c : cases) {
        CGdFigure* victim = Figure(30.0f, 30.0f, 2);
        Mana(*victim).SetBaseValue(c.mana);
        Health(*victim).SetBaseValue(c.health);
        EXPECT_FLOAT_EQ(CGdSpellShock::ManaRatio(*victim), c.ratio) << c.mana << " / " << c.health;
    }
    CGdFigure* victim = Figure(34.0f, 30.0f, 2);
    // A target without mana is not left out here but takes the lowest ratio: 10 times 0.4 is 4.
    victim->RemoveAspect(CGdAspect::TYPE_MANA);
    SpellHitLog& log = SpellHitLog::On(*victim);
    Cast(kInstShock, *victim, caster);
    EXPECT_EQ(log.hits, (Hits{Hit(*caster, "2:4")}));
}

// The roll runs from 10 to 15 and the armour takes 12, so rolls of 10 to 12 leave 0 and 15 leaves
// 3. A result below 0 must not appear.
TEST_F(InstantSpellTest, SimpleDamageDealsItsElementAndPhysicalLosesArmour) {
    CGdFigure* caster = Caster();
    CGdFigure* victim = Figure(30.0f, 30.0f, 2);
    CGdSpellBase::GetArmor(victim)->SetCurrent(12.0f);
    SpellHitLog& log = SpellHitLog::On(*victim);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // A fixed seed for each cast makes the 20 rolls the same in every run. Even 20 hits of 3
        // add up to only 60, so the victim survives them all.
        SeedRandom(seed);
        Cast(kInstPhysical, *victim, caster);
    }
    ASSERT_EQ(log.hits.size(), 20u);
    std::vector<bool> seen(4, false);
    for (const std::string& hit : log.hits) {
        const std::string prefix = Hit(*caster, "1:");
        ASSERT_EQ(hit.rfind(prefix, 0), 0u) << hit;
        const int amount = std::stoi(hit.substr(prefix.size()));
        ASSERT_TRUE(amount >= 0 && amount <= 3) << hit;
        seen[size_t(amount)] = true;
    }
    EXPECT_TRUE(seen[0]) << "the armour takes all of a low roll";
    log.hits.clear();
    Cast(kInstFire, *victim, caster);
    Cast(kInstNoElement, *victim, caster);
    // Fire keeps its full 12 against an armour of 12. Bit 0x8 is logged as type 4, as bit 0x1 was
    // as type 1. The spell with two type bits deals no hit, so there is one line for two casts.
    EXPECT_EQ(log.hits, (Hits{Hit(*caster, "4:12")}));
    // Melee-kind damage (spell 234) is never resisted, the spell kind is.
    CGdFigure* weakCaster = Figure(8.0f, 5.0f, 1, 1);
    CGdFigure* strong = Figure(34.0f, 30.0f, 2, 50);
    SpellHitLog& strongLog = SpellHitLog::On(*strong);
    Cast(kInstFire, *strong, weakCaster);
    Cast(kInstPhysicalMelee, *strong, weakCaster);
    // A caster of level 1 faces a target of level 50: the fire spell is resisted and leaves no
    // line, so this one comes from spell 234.
    EXPECT_EQ(strongLog.hits, (Hits{Hit(*weakCaster, "4:12")}));
}

// Death deals its 25 as type 7. The other spell only shows its effect from caster to victim and
// ends, so the hit log must stay at one entry.
TEST_F(InstantSpellTest, DeathAndTheDemonElfSuck) {
    CGdFigure* caster = Caster();
    CGdFigure* victim = Figure(30.0f, 30.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*victim);
    Cast(kInstDeath, *victim, caster);
    EXPECT_EQ(log.hits, (Hits{Hit(*caster, "7:25")}));
    notes.lines.clear();
    CGdSpellBase* suck = Cast(kInstSuck, *victim, caster);
    ASSERT_NE(suck, nullptr);
    EXPECT_EQ(suck->GetSpellID(), 65u);
    EXPECT_TRUE(suck->IsEnded());
    EXPECT_EQ(notes.Of("effect"), (std::vector<std::string>{"effect " + std::to_string(caster->GetID()) +
                                                            " " + std::to_string(victim->GetID()) + " 65"}));
    EXPECT_EQ(log.hits.size(), 1u);
}
