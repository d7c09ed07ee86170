#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdEntityTestKit.h"
#include "GdFigureCounts.h"
#include "GdFigureTestKit.h"
#include "GdTeamManager.h"

namespace {
class HitLog : public CGdFigureListener {
public:
    void OnDied(CGdFigure*, uint32_t value) override { log.push_back("died " + std::to_string(value)); }
    void OnHit(CGdFigure*, uint32_t, uint32_t, CGdDamageList& damage, uint32_t) override {
        log.push_back("hit " + std::to_string(damage[0].amount));
    }
    std::vector<std::string> log;
};

// A spell entity whose source player the taking-over spells report.
class TakeOverSpells : public RecordingSpells {
public:
    uint32_t GetSourcePlayer(const CGdEntity&) const override { return source; }
    bool IsCombatOverride(const CGdEntity&) const override { return true; }
    uint32_t source = 0;
};

class FigureHitTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        CGdTeamManager& teams = Admin().GetTeamManager();
        teams.AddTeam("one", {1, 0, 0});
        teams.AddTeam("two", {2, 0, 0});
    }
    float Health(const CGdFigure& figure) { return figure.GetAspectHealth()->GetCurrent(); }
    float HitFor(CGdFigure& figure, float amount, uint32_t attacker = 0) {
        CGdDamageList damage{{1, amount}};
        return figure.Hit(attacker, 1, damage);
    }
    CGdAspectHate& Hate(CGdFigure& figure) {
        return *static_cast<CGdAspectHate*>(figure.GetAspect(CGdAspect::TYPE_HATE));
    }
};
}  // namespace

TEST_F(FigureHitTest, DamageModesScaleAgainstTheHumanSide) {
    struct Case {
        int32_t mode;
        bool ownedByHuman;
        bool humanIsHostile;
        float expectedHealth;  // after a hit of 20 on 100
    };
    const Case cases[] = {
        {2, true, true, 80.0f},                           // mode 2: unscaled
        {1, true, false, 85.0f},                          // a quarter less on the human's own figures
        {1, false, true, 75.0f},                          // a quarter more against the human's enemies
        {1, true, true, float(100.0 - 20.0 * 0.75 * 1.25)},
        {3, true, true, float(100.0 - 20.0 * 1.15 * 0.9)},
        {4, true, true, float(100.0 - 20.0 * 1.25 * 0.8)},
        {1, false, false, 80.0f},                         // a computer player counts for neither
    };
    for (const Case& c : cases) {
        CGdRandomGenerator::DestroyTheInstance();
        CGdRandomGenerator::GetInstance().SetValue(c.mode);
        CGdPlayer* computer = NewPlayer(2, CGdPlayerBase::kComputerPlayerType);
        // The first human player of the registry decides; later ones do not count.
        CGdPlayer* human = NewPlayer(c.humanIsHostile ? 2 : 1);
        CGdPlayer* later = NewPlayer(2);
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, c.ownedByHuman ? human->GetID() : computer->GetID(), 4, 1);
        HitFor(*figure, 20.0f);
        EXPECT_FLOAT_EQ(Health(*figure), c.expectedHealth) << c.mode << c.ownedByHuman << c.humanIsHostile;
        for (CGdEntity* entity : std::vector<CGdEntity*>{figure, computer, human, later}) delete entity;
    }
}

TEST_F(FigureHitTest, AbilitiesShapeTheHit) {
    // Ability 95: nothing happens, nobody hears of it.
    CGdFigure* immune = NewFigure(kWarriorUnit);
    new TestAbility(*immune, 95);
    HitLog listener;
    immune->AddListener(&listener, "log");
    EXPECT_EQ(HitFor(*immune, 30.0f), 100.0f);
    EXPECT_TRUE(listener.log.empty());
    immune->RemoveListener(&listener);

    // An avatar with ability 90 keeps one point of a hit larger than its health.
    CGdFigure* avatar = NewFigure(kAvatarUnit, 4, 0, CGdFigure::TASK_AVATAR);
    new TestAbility(*avatar, 90);
    EXPECT_EQ(HitFor(*avatar, 500.0f), 1.0f);
    EXPECT_TRUE(avatar->IsAlive());

    // Ability 94: below 10 % the figure is set back to 10 % and forgotten by every hate list.
    CGdFigure* stubborn = NewFigure(kWarriorUnit);
    new TestAbility(*stubborn, 94);
    CGdFigure* hater = NewFigure(kWarriorUnit);
    Hate(*hater).AddHateHigh(stubborn->GetRef());
    EXPECT_EQ(HitFor(*stubborn, 95.0f), 10.0f);
    EXPECT_TRUE(stubborn->IsAlive());
    EXPECT_EQ(Hate(*hater).GetHate(stubborn->GetRef()), 0.0f);
}

TEST_F(FigureHitTest, HostileHitsSpreadHateBothWays) {
    CGdFigure* victim = NewFigure(kWarriorUnit, 2, 0, 4, 1);
    CGdFigure* attacker = NewFigure(kWarriorUnit, 2, 0, 4, 2);
    CGdFigure* friendly = NewFigure(kWarriorUnit, 2, 0, 4, 1);
    // A hit of 5 % still counts as a whole: the victim's hate is taken for a ratio of 1.
    HitFor(*victim, 5.0f, attacker->GetID());
    EXPECT_EQ(Hate(*victim).GetHate(attacker->GetRef()), 100.0f);
    EXPECT_EQ(Hate(*victim).GetLastAttacker(), attacker->GetRef());
    EXPECT_EQ(Hate(*attacker).GetHate(victim->GetRef()), 1.0f);
    HitFor(*victim, 5.0f, friendly->GetID());
    EXPECT_EQ(Hate(*victim).GetHate(friendly->GetRef()), 0.0f);
}

TEST_F(FigureHitTest, CriticalHitsReplaceAWillingChain) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    HitFor(*figure, 5.0f);  // 5 % is never critical
    HitFor(*figure, 30.0f);  // 30 % of the maximum always is
    EXPECT_EQ(jobs.log, (FigureLog{"idle", "critical"}));
    auto& chains = static_cast<RecordingJobManager&>(figure->GetJobManager());
    chains.replaceable = false;
    HitFor(*figure, 30.0f);
    EXPECT_EQ(jobs.log, (FigureLog{"idle", "critical"}));
}

TEST_F(FigureHitTest, AFatalHitKillsOnce) {
    WorldLog abilities;
    CGdFigure* attacker = NewFigure(kWarriorUnit, 2, 0, 4, 2);
    new RecordingAbility(*attacker, 7, abilities);
    CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, 4, 1);
    HitLog listener;
    figure->AddListener(&listener, "log");
    jobs.log.clear();
    EXPECT_EQ(HitFor(*figure, 150.0f, attacker->GetID()), 0.0f);
    EXPECT_FALSE(figure->IsAlive());
    EXPECT_EQ(jobs.log, (FigureLog{"kill", "die"}));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"hit 150.000000", "died 1"}));
    EXPECT_NE(std::find(abilities.begin(), abilities.end(), "ability 7 killed " + std::to_string(figure->GetID())),
              abilities.end());
    // A second hit finds the figure dead: nothing more happens.
    EXPECT_EQ(HitFor(*figure, 10.0f, attacker->GetID()), 0.0f);
    EXPECT_EQ(jobs.log, (FigureLog{"kill", "die"}));
    figure->RemoveListener(&listener);

    // The jobs' own service flags the figure dead and tells its listeners, too.
    IGdJobs::Set(nullptr);
    CGdFigure* plain = NewFigure(kWarriorUnit);
    plain->AddListener(&listener, "log");
    listener.log.clear();
    HitFor(*plain, 150.0f);
    EXPECT_FALSE(plain->IsAlive());
    EXPECT_EQ(listener.log, (std::vector<std::string>{"hit 150.000000", "died 1"}));
    plain->RemoveListener(&listener);
}

TEST_F(FigureHitTest, PlayerCountsFollowRtsFigures) {
    CGdPlayer* player = NewPlayer(1);
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, player->GetID(), CGdFigure::TASK_WORKER);
    CGdFigure* warrior = NewFigure(kWarriorUnit, 2, player->GetID());
    CGdFigure* titan = NewFigure(kTitanUnit, 2, player->GetID());
    NewFigure(kSpecialUnit, 2, player->GetID());
    NewFigure(kNpcUnit, 1, player->GetID());
    EXPECT_EQ(player->GetWorkerCount(), 1);
    EXPECT_EQ(player->GetWarriorCount(), 2 + 5 + 1);
    EXPECT_EQ(player->GetTitanActive(), 1u);
    EXPECT_EQ(player->GetSpecialUnitCount(), 1);

    RemoveFigureFromPlayerCounts(*titan);
    EXPECT_EQ(player->GetTitanActive(), 0u);
    EXPECT_EQ(player->GetWarriorCount(), 3);
    RemoveFigureFromPlayerCounts(*worker);
    RemoveFigureFromPlayerCounts(*worker);
    EXPECT_EQ(player->GetWorkerCount(), 0);

    // Uncounted figures and figures held by a taking-over spell change nothing.
    warrior->AddFlags(CGdFigure::FLAG_UNCOUNTED);
    RemoveFigureFromPlayerCounts(*warrior);
    AddFigureToPlayerCounts(*warrior);
    warrior->ClearFlags(CGdFigure::FLAG_UNCOUNTED);
    warrior->SetConverted(1);
    RemoveFigureFromPlayerCounts(*warrior);
    warrior->SetConverted(0);
    EXPECT_EQ(player->GetWarriorCount(), 3);

    // A figure taken over by spell 168 dies from its spell's source player's counts.
    TakeOverSpells spells;
    IGdSpellEntities::Set(&spells);
    CGdPlayer* thief = NewPlayer(2);
    thief->AddWarriorCount(4);
    spells.source = thief->GetID();
    auto* spell = new TestPlaced(CGdEntity::CATEGORY_SPELL, CMatVector3());
    Admin().AddEntity(spell);
    EXPECT_FALSE(warrior->HasCombatOverrideSpell());
    warrior->GetSpellLinks().push_back({spell->GetID(), 0, 168});
    EXPECT_TRUE(warrior->HasCombatOverrideSpell());
    HitFor(*warrior, 500.0f);
    EXPECT_EQ(thief->GetWarriorCount(), 2);
    EXPECT_EQ(player->GetWarriorCount(), 3);
    warrior->GetSpellLinks().clear();
}
