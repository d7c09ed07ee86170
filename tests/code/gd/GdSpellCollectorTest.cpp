// Target collectors and the resist chance in the stepped spell world.
#include <gtest/gtest.h>

#include <cmath>

#include "GdJobSpells.h"
#include "GdSpellTargetCollector.h"
#include "GdSpellTestKit.h"

namespace {
class SpellCollectorTest : public SpellWorldTest {
protected:
    // Keeps the order of the list, so comparing the ids checks the sorting as well as the choice.
    std::vector<uint32_t> CollectedIds(const CGdSpellTargetList& list) {
        std::vector<uint32_t> ids;
        for (const CGdSpellTarget& entry : list) ids.push_back(entry.Entity->GetID());
        return ids;
    }
    // A dead figure lying in its death job: a corpse.
    CGdFigure* Corpse(float x, float z, uint8_t team, uint32_t task = CGdFigure::TASK_WARRIOR) {
        CGdFigure* figure =
            CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), 0, Unit(kWarriorUnit, 2), task, team, 0);
        figure->AddFlags(CGdFigure::FLAG_DEAD);
        auto& deathJobs = dynamic_cast<RecordingJobManager&>(figure->GetJobManager());
        deathJobs.running = true;
        deathJobs.current.HasJob = true;
        deathJobs.current.JobType = 11;
        return figure;
    }
};
}  // namespace

// The distances are 1, 3 and 5, and the figures are created out of that order, so the result shows
// the sorting. The friend at distance 2 would come second if it were accepted.
TEST_F(SpellCollectorTest, EnemiesComeNearestFirstAndAreCutToTheMaximum) {
    CGdFigure* far = Figure(35.0f, 30.0f, 2);
    CGdFigure* near = Figure(31.0f, 30.0f, 2);
    CGdFigure* middle = Figure(30.0f, 33.0f, 2);
    Figure(30.0f, 32.0f, 1);  // a friend of team 1
    // A maximum of 0 means no limit. The cut comes after the sorting, so 1 keeps the nearest and
    // not the first one created.
    struct {
        uint32_t max;
        std::vector<uint32_t> expected;
    } cases[] = {{0, {near->GetID(), middle->GetID(), far->GetID()}},
                 {1, {near->GetID()}},
                 {2, {near->GetID(), middle->GetID()}}};
    for (const auto& c : cases) {
        CCollectorEnemy enemies(1);
        CGdSpellTargetList list;
        enemies.Collect(CMatVector2(30.0f, 30.0f), 6.0f, c.max, list, CGdSpellTargetCollector::kFigures);
        EXPECT_EQ(CollectedIds(list), c.expected) << "maximum " << c.max;
        EXPECT_EQ(enemies.GetCentre().x, 30.0f);
    }
}

TEST_F(SpellCollectorTest, APrefilledFirstEntryIsKeptOnceAndSortedWithTheRest) {
    CGdFigure* primary = Figure(34.0f, 30.0f, 2);
    CGdFigure* near = Figure(31.0f, 30.0f, 2);
    CCollectorEnemy enemies(1);
    // The search finds this figure again at distance 4. It may not be listed twice, and being
    // there first does not keep it ahead of the one at distance 1.
    CGdSpellTargetList list{{primary, 4.0f}};
    enemies.Collect(CMatVector2(30.0f, 30.0f), 6.0f, 0, list, CGdSpellTargetCollector::kFigures);
    EXPECT_EQ(CollectedIds(list), (std::vector<uint32_t>{near->GetID(), primary->GetID()}));
}

TEST_F(SpellCollectorTest, ACandidateInTheSquareBeyondTheRadiusKeepsItsTrueDistance) {
    // 4.5 off on both axes is inside the square of half-width 5, yet about 6.36 from the centre.
    // The collector keeps it, so a caller that needs a true circle has to compare the distance
    // itself.
    Figure(34.5f, 34.5f, 2);
    CCollectorEnemy enemies(1);
    CGdSpellTargetList list;
    enemies.Collect(CMatVector2(30.0f, 30.0f), 5.0f, 0, list, CGdSpellTargetCollector::kFigures);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].Distance, std::sqrt(2.0f * 4.5f * 4.5f), 1e-4f);
    EXPECT_GT(list[0].Distance, 5.0f);
}

TEST_F(SpellCollectorTest, SkipFlagsLeaveOutCarriersTheExcludedIdAndFiguresByTheirWay) {
    CGdFigure* walker = Figure(31.0f, 30.0f, 2);
    CGdFigure* flyer = Figure(32.0f, 30.0f, 2);
    // This flag is what makes a figure count as flying for the skip flags.
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    CGdFigure* carrier = Figure(33.0f, 30.0f, 2);
    WorldLog abilityLog;
    new RecordingAbility(*carrier, 442, abilityLog);
    // An excluded id of 0 leaves nobody out. The carrier of ability 442 walks, so skipping walkers
    // drops it too and only the flyer remains.
    struct {
        const char* name;
        bool skipCarriers;
        uint32_t excluded;
        bool skipFlying, skipWalking;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"none", false, 0, false, false, {walker->GetID(), flyer->GetID(), carrier->GetID()}},
        {"carriers", true, 0, false, false, {walker->GetID(), flyer->GetID()}},
        {"excluded", false, walker->GetID(), false, false, {flyer->GetID(), carrier->GetID()}},
        {"flying", false, 0, true, false, {walker->GetID(), carrier->GetID()}},
        {"walking", false, 0, false, true, {flyer->GetID()}},
        {"both", false, 0, true, true, {}},
    };
    for (const auto& c : cases) {
        CCollectorEnemy enemies(1);
        CGdSpellTargetList list;
        enemies.Collect(CMatVector2(30.0f, 30.0f), 5.0f, 0, list, CGdSpellTargetCollector::kFigures,
                        c.skipCarriers, c.excluded, c.skipFlying, c.skipWalking);
        EXPECT_EQ(CollectedIds(list), c.expected) << c.name;
    }
}

TEST_F(SpellCollectorTest, SkippingFlyersAndWalkersLeavesBuildings) {
    Figure(31.0f, 30.0f, 2);
    Figure(32.0f, 30.0f, 2)->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    CGdBuilding* keep = Keep(30.0f, 34.0f, 2);
    CCollectorEnemy enemies(1);
    CGdSpellTargetList list;
    // Both kinds are asked for, and the two skip flags apply to figures alone; the building at
    // distance 4 stays.
    enemies.Collect(CMatVector2(30.0f, 30.0f), 6.0f, 0, list,
                    CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings, false, 0, true,
                    true);
    EXPECT_EQ(CollectedIds(list), (std::vector<uint32_t>{keep->GetID()}));
}

TEST_F(SpellCollectorTest, FriendsOwnAndCorpsesAcceptTheirKind) {
    CGdFigure* self = Figure(30.0f, 30.0f, 1);
    CGdFigure* ally = Figure(31.0f, 30.0f, 1);
    Figure(32.0f, 30.0f, 2);
    CGdFigure* enemyCorpse = Corpse(33.0f, 30.0f, 2);
    CGdFigure* allyCorpse = Corpse(34.0f, 30.0f, 1);
    Corpse(34.5f, 30.0f, 2, CGdFigure::TASK_HERO);  // heroes are no corpses to use
    const CMatVector2 centre(30.0f, 30.0f);

    // The figure itself counts among its friends and comes first at distance 0; the ally's corpse
    // does not count.
    CCollectorFriend friends(*self);
    CGdSpellTargetList list;
    friends.Collect(centre, 6.0f, 0, list, CGdSpellTargetCollector::kFigures);
    EXPECT_EQ(CollectedIds(list), (std::vector<uint32_t>{self->GetID(), ally->GetID()}));

    // Without a figure to judge by, corpses of both teams are accepted.
    CCollectorCorpse anyCorpse(nullptr, false);
    list.clear();
    anyCorpse.Collect(centre, 6.0f, 0, list, CGdSpellTargetCollector::kFigures);
    EXPECT_EQ(CollectedIds(list), (std::vector<uint32_t>{enemyCorpse->GetID(), allyCorpse->GetID()}));

    // Given a figure, the collector takes only corpses of the other team.
    CCollectorCorpse hostileCorpse(self, false);
    // Collect keeps what is already in the list, so each new search needs an empty one.
    list.clear();
    hostileCorpse.Collect(centre, 6.0f, 0, list, CGdSpellTargetCollector::kFigures);
    EXPECT_EQ(CollectedIds(list), (std::vector<uint32_t>{enemyCorpse->GetID()}));

    // Owned by nobody: accepts no figure, not even those without an owner.
    CCollectorOwn own(*world);
    EXPECT_EQ(own.GetOwner(), CCollectorOwn::kNoOwner);
    list.clear();
    own.Collect(centre, 6.0f, 0, list, CGdSpellTargetCollector::kFigures);
    EXPECT_TRUE(list.empty());
    // Ownership decides here, not the team: the enemy figure has the same lack of an owner and is
    // counted with the other two.
    CCollectorOwn ownOfFigure(*self);
    list.clear();
    ownOfFigure.Collect(centre, 6.0f, 0, list, CGdSpellTargetCollector::kFigures);
    EXPECT_EQ(list.size(), 3u);  // the living figures, all without an owner
}

// Seen from the origin both targets are within about 6 degrees of the aim, yet their raw angles
// lie on opposite sides of the jump from π to −π. A plain difference of the angles would be nearly
// a full turn and lose the lower one.
TEST_F(SpellCollectorTest, AnArcAimedAcrossTheSeamSeesBothSidesStraightAhead) {
    // Aimed toward −x: the aim direction is π, and targets just below the axis lie at about −π.
    CGdFigure* above = Figure(25.0f, 30.5f, 2);
    CGdFigure* below = Figure(24.0f, 29.5f, 2);
    // At distance 5 it is well within the radius of 8, so only the arc can leave it out.
    Figure(35.0f, 30.0f, 2);  // behind the origin
    CCollectorArc arc(1, CMatVector2(30.0f, 30.0f), CMatVector2(20.0f, 30.0f), 22.5f, false);
    CGdSpellTargetList list;
    arc.Collect(CMatVector2(30.0f, 30.0f), 8.0f, 0, list, CGdSpellTargetCollector::kFigures);
    EXPECT_EQ(CollectedIds(list), (std::vector<uint32_t>{above->GetID(), below->GetID()}));
    // The distance is the one from the origin.
    EXPECT_NEAR(list[0].Distance, std::sqrt(25.0f + 0.25f), 1e-4f);
    // The strikes of jobs ask the same through their seam.
    CGdShotList shots;
    // Same origin, aim, angle and radius as above, so the same two figures are expected in the
    // same order.
    IGdJobSpells::Get().CollectInArc(1, CMatVector2(30.0f, 30.0f), CMatVector2(20.0f, 30.0f), 22.5f,
                                     CMatVector2(30.0f, 30.0f), 8.0f, CGdSpellTargetCollector::kFigures,
                                     shots);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].first, above);
    EXPECT_EQ(shots[1].first, below);
}

TEST_F(SpellCollectorTest, EqualDistancesKeepTheQueryOrderSoTheCutIsReproducible) {
    // Both figures are exactly 2 away. Which of them survives the cut to one is left open; the
    // test only asks that a repeated search gives the same answer.
    CGdFigure* a = Figure(32.0f, 30.0f, 2);
    CGdFigure* b = Figure(28.0f, 30.0f, 2);
    CCollectorEnemy enemies(1);
    CGdSpellTargetList first;
    enemies.Collect(CMatVector2(30.0f, 30.0f), 5.0f, 1, first, CGdSpellTargetCollector::kFigures);
    CGdSpellTargetList second;
    enemies.Collect(CMatVector2(30.0f, 30.0f), 5.0f, 1, second, CGdSpellTargetCollector::kFigures);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first[0].Entity == a || first[0].Entity == b);
}

TEST_F(SpellCollectorTest, ResistChanceFollowsTheLevelTable) {
    // The chance depends on how far the target is above the caster: 5 levels below gives 0, equal
    // levels 10, one above 20, and from 10 to 23, 13 above, it reaches 100.
    struct {
        uint16_t caster, target;
        uint8_t chance;
    } cases[] = {{10, 5, 0},   {10, 7, 3},   {10, 10, 10}, {10, 11, 20}, {10, 15, 35},
                 {10, 17, 50}, {10, 20, 70}, {10, 22, 85}, {10, 23, 100}};
    CGdFigure* caster = Figure(10.0f, 10.0f, 1);
    CGdFigure* target = Figure(12.0f, 10.0f, 2);
    for (const auto& c : cases) {
        caster->SetLevel(c.caster);
        target->SetLevel(c.target);
        EXPECT_EQ(GetSpellResistChance(caster, target), c.chance) << c.caster << " against " << c.target;
    }
    // No caster means no resistance.
    EXPECT_EQ(GetSpellResistChance(nullptr, target), 0);
    // A caster without a level (no figure, no building) against levels 0 and 1.
    TestPlaced& placed = *new TestPlaced(CGdEntity::CATEGORY_OBJECT, CMatVector3(5.0f, 0.0f, 5.0f));
    Admin().AddEntity(&placed);
    TestPlaced& levelless = *new TestPlaced(CGdEntity::CATEGORY_OBJECT, CMatVector3(6.0f, 0.0f, 5.0f));
    Admin().AddEntity(&levelless);
    EXPECT_EQ(GetSpellResistChance(&placed, &levelless), 0);
    target->SetLevel(1);
    // One level above a caster without a level already resists for certain, where one level above
    // a caster of level 10 gives only 20.
    EXPECT_EQ(GetSpellResistChance(&placed, target), 100);
}
