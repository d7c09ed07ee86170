/*
 * Runs combat jobs (melee, ranged, rod, war cry, special cast, evisceration) on a figure's job
 * chain, steps the test clock to the moment of effect and compares what was noted on the way.
 * Blows on figures arrive through a listener, blows on buildings through an overridden Hit, cast
 * spells as text in the global g_Spells, and arrows and linked-spell calls in the log of
 * jobSpells. These notes pile up from job to job, so they are cleared before a new check that
 * needs a fresh start. The fixture registers its own spell creators in the shared factory and puts
 * the former contents back afterwards.
 */
#include <gtest/gtest.h>

#include <set>

#include "GdAspectAttributes.h"
#include "GdAspectAttackable.h"
#include "GdAspectHate.h"
#include "GdSpellFactory.h"
#include "GdJobsAttack.h"
#include "GdJobsBasic.h"
#include "GdJobsCast.h"
#include "GdRandomGenerator.h"
#include "GdTimedJobTestKit.h"
#include "GdWorldTestKit.h"
#include "GtHit.h"

namespace {
using Lines = std::vector<std::string>;
// Global because the factory is given plain function pointers, which cannot carry a fixture. SetUp
// empties it, so nothing leaks from one test into the next.
Lines g_Spells;

CGdEntity* CreateSpell(uint32_t source, uint8_t team, float power, const CGdTarget& target, uint32_t spellId,
                       uint32_t) {
    // Power is written as tenths cut to a whole number, which keeps float formatting out of the
    // expected strings: 1.5 reads "power 15" and 2.0 reads "power 20".
    g_Spells.push_back("spell " + std::to_string(spellId) + " by " + std::to_string(source) + "/" +
                       std::to_string(team) + " power " + std::to_string(int(power * 10)) + " at " +
                       std::to_string(target.Ref.ID));
    return new TestEntity(CGdEntity::CATEGORY_SPELL);
}

// Register takes a reader beside the creator; no test here loads a spell from a stream, so this
// one yields no entity.
CGdEntity* ReadSpell(CBaseStreamInput&, int, CGdListenerLoadSaveLoad*, uint32_t) {
    return nullptr;
}

// One blow as it reaches a figure: (figure, extra, kind, amount) per damage entry.
struct SBlow {
    uint32_t figure;
    uint32_t extra;
    CGdDamageList damage;
};

class BlowListener : public CGdFigureListener {
public:
    void OnHit(CGdFigure* figure, uint32_t, uint32_t, CGdDamageList& damage, uint32_t extra) override {
        // The list is copied because it comes in by reference and belongs to the caller, while the
        // notes are read after the job is gone.
        blows.push_back({figure->GetID(), extra, damage});
    }
    std::vector<SBlow> blows;
};

// Lets the warrior's strikes use jobSpells.bonus, which lowers the share of a figure's armour that
// counts.
class BonusAbility : public TestAbility {
public:
    explicit BonusAbility(CGdEntity& owner) : TestAbility(owner, 70) {}
    bool IsEffectBonus() const override { return true; }
};

// Makes a ranged job take its further targets from jobSpells.salvo.
class SalvoAbility : public TestAbility {
public:
    explicit SalvoAbility(CGdEntity& owner) : TestAbility(owner, 71) {}
    bool IsSalvoProjectiles() const override { return true; }
};

// A building-category target that notes the damage it takes.
class StruckPlace : public TestPlaced {
public:
    StruckPlace(uint32_t category, const CMatVector3& position) : TestPlaced(category, position) {}
    // A building is no figure, so BlowListener cannot hear its blows; the list is kept here
    // instead.
    float Hit(uint32_t, uint32_t, CGdDamageList& damage) override {
        blows.push_back(damage);
        return 0.0f;
    }
    std::vector<CGdDamageList> blows;
};

// The spell classes registered by a test, taken back afterwards.
struct ScopedSpellClasses {
    // Copies the whole factory. As a fixture member it is built before SetUp registers anything,
    // and its destructor runs after TearDown, so the copy holds the state from before the test.
    ScopedSpellClasses() : saved(CGdSpellFactory::GetInstance()) {}
    ~ScopedSpellClasses() { CGdSpellFactory::GetInstance() = saved; }
    CGdSpellFactory saved;
};

constexpr uint32_t kProcSpell = 2;
constexpr uint32_t kRodSpell = 38;
}  // namespace

class JobStrikesTest : public TimedJobTest {
protected:
    void SetUp() override {
        TimedJobTest::SetUp();
        g_Spells.clear();
        for (uint32_t id : {kProcSpell, kRodSpell}) {
            CGdSpellFactory::GetInstance().Register(CGdSpellFactory::CastClass(id), &CreateSpell, &ReadSpell);
        }
        // The two stand one unit apart on opposite teams, 1 and 2, and the chain belongs to the
        // warrior. Other positions in the tests are chosen relative to the warrior at (10, 10).
        warrior = Warrior(10.0f, 10.0f, 1);
        foe = Warrior(11.0f, 10.0f, 2);
        chain = std::make_unique<NotingChain>(*warrior);
    }
    void TearDown() override {
        // The chain goes first, while the warrior it refers to still exists. The listener is then
        // taken off each figure before the base class clears up, so every figure passed to Listen
        // must still exist at this point.
        chain.reset();
        for (CGdFigure* figure : heard) figure->RemoveListener(&listener);
        TimedJobTest::TearDown();
    }
    CGdFigure* Hostile(float x, float z) {
        CGdFigure* figure = Warrior(x, z, 2);
        Listen(figure);
        return figure;
    }
    void Listen(CGdFigure* figure) {
        figure->AddListener(&listener, "blows");
        heard.push_back(figure);
    }
    // Needs an entity that has an armour aspect, since the pointer is used unchecked. The
    // percentage is set after the base value so that the current value follows the new base.
    static void SetArmour(CGdEntity& entity, float value) {
        auto* armour = static_cast<CGdAspectAttributesBase*>(entity.GetAspect(CGdAspect::TYPE_ARMOR_CLASS));
        armour->SetBaseValue(value);
        armour->SetCurrentPercent(100);
    }
    // Refills health between strikes, so that damage from earlier rounds does not add up.
    static void Heal(CGdFigure& figure) { figure.GetAspectHealth()->SetCurrentPercent(100); }
    // Makes a new spell entity, links it to the given entity under the key and returns the spell's
    // ID, which tests compare with the spells that were told or ended.
    uint32_t Link(CGdEntity& on, uint32_t key) {
        TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
        on.AddSpellLink(spell->GetID(), key);
        return spell->GetID();
    }
    // A melee job of 1000 ms made now, run to its strike; the blows heard since.
    std::vector<SBlow> Strike(const CGtAttack& attack, const CGdEntity& target, uint32_t ignoreHitChance = 0) {
        // Dropping earlier blows first means the result holds this strike alone.
        listener.blows.clear();
        chain->Run<CGdJobHitTargetMelee>(RefTarget(target), attack, 5, ignoreHitChance);
        RunTo(Clock().GetStep() + 5);
        std::vector<SBlow> blows = listener.blows;
        // The job is still current after its blow, so it is removed to leave the chain empty for
        // the next call. The blows were copied beforehand.
        chain->DeleteCurrentJob();
        return blows;
    }
    // A set hides repeated blows on one figure; tests that care about repeats count the entries of
    // the blow list itself.
    std::set<uint32_t> Struck(const std::vector<SBlow>& blows) {
        std::set<uint32_t> ids;
        for (const SBlow& blow : blows) ids.insert(blow.figure);
        return ids;
    }

    // The target record with the entity's own reference (the test buildings fill none).
    static CGdTarget RefTarget(const CGdEntity& entity) {
        CGdTarget target = TargetOf(entity);
        target.Ref = entity.GetRef();
        return target;
    }

    ScopedSpellClasses spellClasses;
    BlowListener listener;
    std::vector<CGdFigure*> heard;
    CGdFigure* warrior = nullptr;
    CGdFigure* foe = nullptr;
    std::unique_ptr<NotingChain> chain;
};

// Armour is subtracted from the rolled amount and the result stops at zero: 10 to 14 against
// armour 3 gives 7 to 11, against armour 20 gives 0. The kind 2 entry stays at 5 in each case.
TEST_F(JobStrikesTest, HitRecordsTakeArmourOffKindOneOnly) {
    CGtAttack attack = Attack(1000, {{1, 10.0f, 14.0f}, {2, 5.0f, 5.0f}});
    attack.SetWeaponType(5);
    attack.SetSubType(9);
    const struct {
        float armour;
        float low;
        float high;
    } cases[] = {{3.0f, 7.0f, 11.0f}, {0.0f, 10.0f, 14.0f}, {20.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        std::set<float> seen;
        for (int i = 0; i < 60; ++i) {
            const CGtHit hit(attack, c.armour);
            EXPECT_EQ(hit.WeaponType, 5);
            EXPECT_EQ(hit.SubType, 9);
            EXPECT_EQ(hit.Damage.WeaponType, 5);
            EXPECT_EQ(hit.Damage.SubType, 9);
            ASSERT_EQ(hit.Damage.size(), 2u);
            EXPECT_EQ(hit.Damage[0].kind, 1u);
            EXPECT_GE(hit.Damage[0].amount, c.low);
            EXPECT_LE(hit.Damage[0].amount, c.high);
            EXPECT_EQ(hit.Damage[1], (SGdDamage{2, 5.0f}));
            seen.insert(hit.Damage[0].amount);
        }
        // For armour 3 the span is 11 - 7 + 1 = 5 whole amounts, and 60 draws make it very
        // unlikely that one is missing. For armour 20 the single amount 0 remains.
        EXPECT_EQ(seen.size(), size_t(c.high - c.low + 1)) << c.armour;  // every amount of the span comes up
    }
}

TEST_F(JobStrikesTest, MeleeStrikeAgainstArmourConversionAndBonus) {
    Listen(foe);
    const CGtAttack attack = Attack(1000, {{1, 10.0f, 10.0f}});
    EXPECT_EQ(Strike(attack, *foe)[0].damage, (CGdDamageList{{1, 7.0f}}));  // armour 3
    SetArmour(*foe, 8.0f);
    // The ability attaches itself to its owner when constructed, so the pointer need not be kept;
    // the same holds for the other abilities made this way.
    new BonusAbility(*warrior);
    // A bonus of 0.25 takes a quarter off the armour: 8 × 0.75 = 6, and 10 - 6 leaves 4.
    jobSpells.bonus = 0.25f;
    EXPECT_EQ(Strike(attack, *foe)[0].damage, (CGdDamageList{{1, 4.0f}}));  // armour 8 counts as 6
    // Spell link 89 deals kind 1 as kind 3, which armour does not reduce.
    Link(*warrior, 89);
    EXPECT_EQ(Strike(attack, *foe)[0].damage, (CGdDamageList{{3, 10.0f}}));

    // A building keeps its whole armour and has no hit roll.
    auto* building = new StruckPlace(CGdEntity::CATEGORY_BUILDING, CMatVector3(12.0f, 0.0f, 10.0f));
    Admin().AddEntity(building);
    new CGdAspectAttackable(*building);
    new CGdAspectArmorClass(*building, 8.0f, 0.0f, 0.0f);
    // Link 89 is the warrior's only link here. It has to go, or the blow on the building would be
    // dealt as kind 3 and pass the armour by.
    warrior->RemoveSpellLink(warrior->GetSpellLinks().front().spellId);
    Strike(attack, *building);
    // 10 - 8 = 2. The bonus ability is still on the warrior, so a result of 4 would mean that the
    // bonus wrongly reached buildings.
    EXPECT_EQ(building->blows, (std::vector<CGdDamageList>{{{1, 2.0f}}}));
}

TEST_F(JobStrikesTest, TargetsWithEvasionLinksAreMissedOnHighDraws) {
    Listen(foe);
    Link(*foe, 215);
    int misses = 0;
    for (int i = 0; i < 30; ++i) {
        Heal(*foe);
        // A copy of the generator shows the coming draw without using it up. The prediction holds
        // only while the hit roll is the first draw a strike makes; a draw placed before it in the
        // job would break this test.
        CGtRandom next = CGdRandomGenerator::GetInstance().GetRandom();
        const bool miss = next.Next(100) > 50;
        const std::vector<SBlow> blows = Strike(Attack(1000, {{1, 10.0f, 10.0f}}), *foe);
        ASSERT_EQ(blows.size(), 1u);
        // A miss is told with the unarmoured record and last argument 1.
        EXPECT_EQ(blows[0].extra, miss ? 1u : 0u);
        // A hit shows 10 - 3 = 7 after the foe's armour, a miss the full 10.
        EXPECT_EQ(blows[0].damage[0].amount, miss ? 10.0f : 7.0f);
        misses += miss;
    }
    // Guards against a run in which no draw was above 50 and the miss branch went unchecked.
    EXPECT_GT(misses, 0);
    auto* hate = static_cast<CGdAspectHate*>(foe->GetAspect(CGdAspect::TYPE_HATE));
    ASSERT_NE(hate, nullptr);
    EXPECT_EQ(hate->GetLastAttacker(), warrior->GetRef());
    // The warrior has no evasion link yet, so the chance is the full 100.
    EXPECT_EQ(CGdJobHitTargetMelee::GetHitChance(*warrior, *warrior), 100u);
    Link(*warrior, 292);
    EXPECT_EQ(CGdJobHitTargetMelee::GetHitChance(*foe, *warrior), 50u);
}

TEST_F(JobStrikesTest, SweepsTripleStrikesAndProcs) {
    Listen(foe);
    // Seen from the warrior, beside stands next to the foe in front, behind on the opposite side,
    // and friendly in front but on the warrior's own team. Each sweep is told apart by which of
    // them it reaches.
    CGdFigure* beside = Hostile(11.0f, 11.0f);
    CGdFigure* behind = Hostile(8.5f, 10.0f);
    CGdFigure* friendly = Warrior(11.0f, 9.0f, 1);
    Listen(friendly);
    const CGtAttack attack = Attack(1000, {{1, 10.0f, 10.0f}});
    // Ability 52 sweeps the front: beside is struck along with the foe, behind and the team mate
    // are not.
    new TestAbility(*warrior, 52);
    EXPECT_EQ(Struck(Strike(attack, *foe)), (std::set<uint32_t>{foe->GetID(), beside->GetID()}));
    // The spell-cast chain's strike never sweeps by the ability.
    EXPECT_EQ(Struck(Strike(attack, *foe, 1)), (std::set<uint32_t>{foe->GetID()}));
    // Link 347 sweeps all around; a figure found by both sweeps is struck twice.
    Link(*warrior, 347);
    std::vector<SBlow> blows = Strike(attack, *foe);
    EXPECT_EQ(Struck(blows), (std::set<uint32_t>{foe->GetID(), beside->GetID(), behind->GetID()}));
    // Beside lies within both the front sweep of ability 52 and the full circle of link 347, hence
    // two blows; the set above cannot show this.
    EXPECT_EQ(std::count_if(blows.begin(), blows.end(), [&](const SBlow& b) { return b.figure == beside->GetID(); }),
              2);

    // Ability 448: three blows of equal amounts on the main target, one on each figure swept beside it.
    warrior->DeleteAbility(52);
    warrior->RemoveSpellLink(warrior->GetSpellLinks().front().spellId);
    new TestAbility(*warrior, 448);
    for (CGdFigure* figure : {foe, beside, behind}) Heal(*figure);
    // The span of 10 to 14 matters: with a fixed amount, equal blows would not prove that one roll
    // is shared by all three.
    blows = Strike(Attack(1000, {{1, 10.0f, 14.0f}}), *foe);
    // Ability 448 does not sweep by itself, so with link 347 and ability 52 gone all three blows
    // fall on the foe.
    ASSERT_EQ(blows.size(), 3u);
    EXPECT_EQ(blows[1].damage, blows[0].damage);
    EXPECT_EQ(blows[2].damage, blows[0].damage);

    // A proc spell for every figure struck.
    CGtAttack proc = attack;
    proc.SetProcSpell(kProcSpell);
    // A chance of 100 makes the spell certain, so the expected set does not depend on a draw.
    proc.SetProcChance(100);
    proc.SetProcSpellPowerFactor(1.5f);
    warrior->DeleteAbility(448);
    // The only link left on the warrior; with it, beside and behind get the proc spell as well as
    // the foe.
    Link(*warrior, 130);
    for (CGdFigure* figure : {foe, beside, behind}) Heal(*figure);
    Strike(proc, *foe);
    const std::string by = " by " + std::to_string(warrior->GetID()) + "/1 power 15 at ";
    // Compared as sets, so neither the order of the casts nor a repeated cast is checked.
    EXPECT_EQ(std::set<std::string>(g_Spells.begin(), g_Spells.end()),
              (std::set<std::string>{"spell 2" + by + std::to_string(foe->GetID()),
                                     "spell 2" + by + std::to_string(beside->GetID()),
                                     "spell 2" + by + std::to_string(behind->GetID())}));
}

// The struck figure strikes back at once and kills the attacker, whose chain ends and deletes the striking job:
// the strike stops after that blow and touches nothing of the deleted job.
TEST_F(JobStrikesTest, AnAttackerKilledByItsFirstBlowStopsStriking) {
    struct Retaliation : CGdFigureListener {
        void OnHit(CGdFigure*, uint32_t, uint32_t, CGdDamageList&, uint32_t) override {
            // Acts on the first blow alone. A later blow would otherwise delete the current job a
            // second time.
            if (!attacker->IsAlive()) return;
            attacker->AddFlags(CGdFigure::FLAG_DEAD);
            // This runs inside the job's own call to the listener, so the job is destroyed while
            // its strike is still on the stack.
            chain->DeleteCurrentJob();
        }
        CGdFigure* attacker = nullptr;
        NotingChain* chain = nullptr;
    } retaliation;
    retaliation.attacker = warrior;
    retaliation.chain = chain.get();
    Listen(foe);
    CGdFigure* beside = Hostile(11.0f, 11.0f);
    CGdFigure* behind = Hostile(8.5f, 10.0f);
    for (CGdFigure* figure : {foe, beside, behind}) figure->AddListener(&retaliation, "retaliation");
    const uint32_t spell = Link(*warrior, 347);  // sweeps all around: three figures to strike
    new TestAbility(*warrior, 448);              // and three blows on the main target

    // Started directly and not through Strike, which deletes the current job itself; here the
    // listener has already done that.
    chain->Run<CGdJobHitTargetMelee>(RefTarget(*foe), Attack(1000, {{1, 10.0f, 10.0f}}), 5, 0u);
    RunTo(Clock().GetStep() + 5);
    // Without the stop there would be five blows: three on the foe and one each on beside and
    // behind.
    EXPECT_EQ(listener.blows.size(), 1u);
    EXPECT_EQ(chain->GetCurrentJob(), nullptr);
    // A deleted job reports no end to the chain, and the linked spell stays in the world.
    EXPECT_TRUE(chain->ends.empty());
    EXPECT_NE(Admin().GetEntity(spell), nullptr);
    // The listener is a local object while the figures live on until TearDown, so it must be taken
    // off before the test returns.
    for (CGdFigure* figure : {foe, beside, behind}) figure->RemoveListener(&retaliation);
}

TEST_F(JobStrikesTest, LinkedSpellsHearTheStrikeAndTheEndKeyEndsThem) {
    Listen(foe);
    const uint32_t aura = Link(*warrior, 500);
    const uint32_t special = Link(*warrior, 77);
    auto* job = chain->Run<CGdJobHitTargetMelee>(TargetOf(*foe), Attack(1000, {{1, 10.0f, 10.0f}}), 28, 1u);
    // The key picks the link whose spell ends with the strike: the one under 77 is ended, the aura
    // under 500 is left alone.
    job->SetCancelSpellToo(77);
    RunTo(505);
    const std::string hit = " owner hit " + std::to_string(foe->GetID()) + " flag 1";
    // In the order of the links (the newer first at equal order values).
    EXPECT_EQ(jobSpells.log, (Lines{"spell " + std::to_string(special) + hit, "spell " + std::to_string(aura) + hit}));
    EXPECT_EQ(ending.ended, (std::vector<uint32_t>{special}));
    chain->DeleteCurrentJob();

    // A stop before the strike ends them too, once.
    ending.ended.clear();
    job = chain->Run<CGdJobHitTargetMelee>(TargetOf(*foe), Attack(1000), 28, 1u);
    job->SetCancelSpellToo(77);
    // The clock has not moved since Run, so no blow has fallen and the ending can come only from
    // the stop.
    job->RequestStop();
    EXPECT_EQ(ending.ended, (std::vector<uint32_t>{special}));
    EXPECT_EQ(chain->ends.back().second, 2);
    // Without damage entries nothing is struck and no spell hears of it.
    jobSpells.log.clear();
    EXPECT_TRUE(Strike(Attack(1000, {}), *foe).empty());
    EXPECT_TRUE(jobSpells.log.empty());
}

TEST_F(JobStrikesTest, ArrowShotsAndTheSplitShot) {
    data.durations[CGdJob::JOB_HIT_TARGET_RANGED2] = 0;
    // Returns a copy of the log for one shot. The log is emptied first, so each call can be
    // compared with its complete list of lines.
    auto shoot = [&](const CGtAttack& attack) {
        jobSpells.log.clear();
        chain->Run<CGdJobHitTargetRanged1>(TargetOf(*foe), attack);
        RunTo(Clock().GetStep() + 10);
        return jobSpells.log;
    };
    const std::string from = "arrow 1 from " + std::to_string(warrior->GetID()) + " team 1 at ";
    EXPECT_EQ(shoot(Attack(1000)), (Lines{from + std::to_string(foe->GetID()) + " speed 20"}));
    EXPECT_TRUE(shoot(Attack(1000, {})).empty());

    // Split shot: the arc's entities by distance after the main target, cut to parameter 17; the spell ends.
    CGdFigure* near = Warrior(12.0f, 10.0f, 2);
    CGdFigure* far = Warrior(14.0f, 10.0f, 2);
    CGdFigure* farther = Warrior(15.0f, 10.0f, 2);
    const uint32_t split = Link(*warrior, 299);
    jobSpells.parameters[{split, 10}] = 6.0f;
    // Parameter 17 limits the total number of arrows, the one for the main target included;
    // parameter 10 is the radius handed to the arc search.
    jobSpells.parameters[{split, 17}] = 3.0f;
    // Given out of order and with the main target among them, so the job has to sort by distance
    // and must not shoot the foe twice. Near (1) and far (3) follow the foe, and farther (4) falls
    // outside the limit of 3.
    jobSpells.arc = {{farther, 4.0f}, {foe, 0.0f}, {far, 3.0f}, {near, 1.0f}};
    EXPECT_EQ(shoot(Attack(1000)), (Lines{"arc 225 radius 6 mask 6", from + std::to_string(foe->GetID()) + " speed 20",
                                          from + std::to_string(near->GetID()) + " speed 20",
                                          from + std::to_string(far->GetID()) + " speed 20"}));
    EXPECT_EQ(ending.ended, (std::vector<uint32_t>{split}));

    // A salvo ability fills the list itself; dead entities get no arrow.
    new SalvoAbility(*warrior);
    far->AddFlags(CGdFigure::FLAG_DEAD);
    // The foe is not in this list and still gets the first arrow. No arc line is expected, as the
    // salvo takes the place of the search.
    jobSpells.salvo = {near, far};
    EXPECT_EQ(shoot(Attack(1000)), (Lines{from + std::to_string(foe->GetID()) + " speed 20",
                                          from + std::to_string(near->GetID()) + " speed 20"}));
}

TEST_F(JobStrikesTest, RodWarCryAndSpecialCast) {
    records.parameters[{kRodSpell, 6}] = 1000.0f;
    CGtAttack rod = Attack(0);
    rod.SetRodSpell(kRodSpell);
    // The rod's power goes to the spell unchanged: 2.0 shows as "power 20" in the note.
    rod.SetRodSpellPower(2.0f);
    chain->Run<CGdJobRod>(TargetOf(*foe), rod);
    RunTo(510);
    EXPECT_EQ(g_Spells, (Lines{"spell 38 by " + std::to_string(warrior->GetID()) + "/1 power 20 at " +
                               std::to_string(foe->GetID())}));
    // Not against a building.
    g_Spells.clear();
    auto* building = new StruckPlace(CGdEntity::CATEGORY_BUILDING, CMatVector3(12.0f, 0.0f, 10.0f));
    Admin().AddEntity(building);
    chain->Run<CGdJobRod>(RefTarget(*building), rod);
    RunTo(520);
    EXPECT_TRUE(g_Spells.empty());

    // The war cry casts the chain's spell at the figure's own position and tells the listeners.
    struct CryListener : CGdFigureListener {
        void OnWarCry(CGdFigure*, uint32_t value) override { cries.push_back(value); }
        std::vector<uint32_t> cries;
    } cries;
    warrior->AddListener(&cries, "cry");
    // A second chain on the same warrior, carrying the spell to cast; the war cry job itself is
    // given no arguments.
    NotingChain casting(*warrior, kRodSpell);
    casting.Run<CGdJobWarCry>();
    // 10 steps × 0.7 in single precision truncate to 6.
    RunTo(525);
    // The cry began at step 520, where the last RunTo left the clock. Step 525 is therefore one
    // too early, and 526 is the sixth step after the start.
    EXPECT_TRUE(cries.cries.empty());
    RunTo(526);
    // Taken off as soon as the cry is over, because the listener is local to this test and the
    // warrior outlives it.
    warrior->RemoveListener(&cries);
    EXPECT_EQ(cries.cries, (std::vector<uint32_t>{kRodSpell}));
    EXPECT_EQ(g_Spells, (Lines{"spell 38 by " + std::to_string(warrior->GetID()) + "/1 power 10 at 0"}));  // a bare position

    g_Spells.clear();
    // No RunTo follows, so the cast has to happen within Run itself.
    casting.Run<CGdJobSpecialAbilityCast>(TargetOf(*foe), kRodSpell);
    EXPECT_EQ(g_Spells.size(), 1u);  // at once
}

TEST_F(JobStrikesTest, EviscerationDevoursOnlyPlainCorpses) {
    // Parameter 9 of the devour spell is the health gained from a corpse, here 25.
    records.parameters[{CGdJobEvisceration::kDevourSpell, 9}] = 25.0f;
    CGdAspectAttributesBase* health = warrior->GetAspectHealth();
    // The wound of 50 leaves room for the 25 gained, so the gain is not cut off at full health.
    health->ModifyCurrent(-50.0f);
    const float wounded = health->GetCurrent();

    // A living figure is left alone.
    chain->Run<CGdJobEvisceration>(TargetOf(*foe));
    chain->DeleteCurrentJob();
    EXPECT_TRUE(Admin().Exists(foe->GetID()));
    // So is a corpse protected by ability 442.
    foe->AddFlags(CGdFigure::FLAG_DEAD);
    auto* guard = new TestAbility(*foe, CGdJobEvisceration::kProtectingAbility);
    chain->Run<CGdJobEvisceration>(TargetOf(*foe));
    chain->DeleteCurrentJob();
    EXPECT_TRUE(Admin().Exists(foe->GetID()));
    // Deleting the ability also detaches it from the corpse, which the next run then devours.
    delete guard;

    // The ID is saved first because the job removes the entity, after which foe must not be used.
    // For the same reason this test does not call Listen on the foe: TearDown would reach for the
    // removed figure.
    const uint32_t id = foe->GetID();
    chain->Run<CGdJobEvisceration>(TargetOf(*foe));
    EXPECT_FALSE(Admin().Exists(id));
    EXPECT_EQ(health->GetCurrent(), wounded + 25.0f);
    EXPECT_EQ(records.asked.back().argument, 1u);
}
