/*
 * Checks the answers that figures, their aspects and the world give to questions from game code:
 * vector comparisons, team relations, look-ups by id or unit, regeneration, clearance, spell costs
 * and standing height. Most tests place figures through the fixture, change one condition at a
 * time and ask again. Services such as the path manager and the resource main are replaced through
 * their static Set, which affects all code that asks for them. Time passes only where a test calls
 * RunTo.
 */
#include <gtest/gtest.h>

#include <limits>

#include "GdAspectAttributes.h"
#include "GdAspectSpellMemory.h"
#include "GdGameServices.h"
#include "GdSpellCasting.h"
#include "GdTarget.h"
#include "GdFigureTestKit.h"
#include "GdMain.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "GdQueries.h"
#include "GdTeamManager.h"

TEST(FigureQueries, VectorTests) {
    // The two zeros differ in their bits but compare equal as floats, so a bytewise comparison
    // would be wrong here. The next line shows that there is no tolerance either: the smallest
    // possible step counts as different.
    EXPECT_FALSE(Vector2NotEqual(CMatVector2(1.0f, -0.0f), CMatVector2(1.0f, 0.0f)));
    EXPECT_TRUE(Vector2NotEqual(CMatVector2(1.0f, 2.0f), CMatVector2(1.0f, std::nextafter(2.0f, 3.0f))));
    // Unlike the comparison above, the zero tests have a tolerance of about 1.19e-7: 1e-8 is
    // within it, 2e-7 is not, and the sign does not matter.
    EXPECT_TRUE(IsZeroVector3(CMatVector3(1e-8f, 0.0f, 0.0f)));
    EXPECT_FALSE(IsZeroVector3(CMatVector3(2e-7f, 0.0f, 0.0f)));
    EXPECT_FALSE(IsZeroVector3(CMatVector3(0.0f, 0.0f, -1.1920929e-7f)));  // the bound itself is not zero
    EXPECT_TRUE(IsZeroVector2(CMatVector2(-1e-8f, 1e-8f)));
    EXPECT_FALSE(IsZeroVector2(CMatVector2(0.0f, 1e-6f)));
}

TEST_F(FigureTest, TeamRelationsAndLookUps) {
    CGdTeamManager& teams = Admin().GetTeamManager();
    teams.AddTeam("one", {1, 0, 0});
    teams.AddTeam("two", {2, 0, 0});
    CGdFigure* one = NewFigure(kWarriorUnit, 2, 0, 4, 1);
    CGdFigure* two = NewFigure(kWarriorUnit, 2, 0, 4, 2);
    CGdFigure* mate = NewFigure(kWarriorUnit, 2, 0, 4, 1);
    // Team 5 is not among the teams added above, so these two share a team that has no relations.
    CGdFigure* loner = NewFigure(kWarriorUnit, 2, 0, 4, 5);
    CGdFigure* lonerMate = NewFigure(kWarriorUnit, 2, 0, 4, 5);
    EXPECT_TRUE(one->IsHostileTo(*two));
    EXPECT_FALSE(one->IsFriendlyTo(*two));
    EXPECT_TRUE(one->IsFriendlyTo(*mate));
    EXPECT_FALSE(one->IsHostileTo(*mate));
    EXPECT_TRUE(one->IsHostileToTeam(2));
    // A team without a self-relation is neither hostile nor friendly to itself.
    EXPECT_FALSE(loner->IsHostileTo(*lonerMate));
    EXPECT_FALSE(loner->IsFriendlyTo(*lonerMate));

    EXPECT_EQ(GetEntityPositioned(one->GetID()), one);
    EXPECT_EQ(GetEntityPositioned(999), nullptr);
    // Only the id decides: 7 and 3 are not the 1 and 0 that a figure's reference carries, and the
    // figure is found all the same.
    EXPECT_EQ(GetEntityById(7, 3, two->GetID()), two);
    EXPECT_EQ(GetEntityById(1, 0, 999), nullptr);
    CGdPlayer* player = NewPlayer(1);
    EXPECT_EQ(GetEntityPositioned(player->GetID()), nullptr);  // a player is no placed entity

    // The id administration finds the first living figure of a unit.
    EXPECT_EQ(Admin().FindFigureByLink(kWarriorUnit, 2), one);
    one->AddFlags(CGdFigure::FLAG_DEAD);
    // The dead figure is still registered but passed over, so the next one of the same unit is
    // found.
    EXPECT_EQ(Admin().FindFigureByLink(kWarriorUnit, 2), two);
    // Number and kind must both match; the warriors are of kind 2.
    EXPECT_EQ(Admin().FindFigureByLink(kWarriorUnit, 1), nullptr);
}

TEST_F(FigureTest, HealthRegeneratesByLevelUnlessThePlayerIsOverItsLimit) {
    CGdPlayer* player = NewPlayer(1);
    CGdFigure* figure = NewFigure(kWarriorUnit, 2, player->GetID());
    figure->SetLevel(3);
    CGdAspectAttributesBase& health = *figure->GetAspectHealth();
    // Makes room for healing, so that the full value does not cut off the gains measured below.
    health.ModifyCurrent(-50.0f);
    const float start = health.GetCurrent();
    // The figure's player has more warriors (2) than its limit (0): no healing.
    RunTo(10);
    EXPECT_EQ(health.GetCurrent(), start);
    player->AddWarriorLimit(10);
    RunTo(19);
    // Raising the limit does not heal at once, and the turn missed at step 10 is not made up;
    // healing waits for the next tenth step.
    EXPECT_EQ(health.GetCurrent(), start);
    RunTo(20);
    // Each turn heals 2 points per level: at level 3 that is 6 at step 20 and 6 more at step 30,
    // 12 in all.
    EXPECT_EQ(health.GetCurrent(), start + 2 * 3);
    RunTo(30);
    EXPECT_EQ(health.GetCurrent(), start + 4 * 3);
}

TEST_F(FigureTest, ManaRegeneratesByLevelOrShareOfThePool) {
    CGdFigure* warrior = NewFigure(kWarriorUnit);
    warrior->SetLevel(2);
    CGdFigure* avatar = NewFigure(kAvatarUnit, 4, 0, CGdFigure::TASK_AVATAR);
    auto* warriorMana = static_cast<CGdAspectAttributesBase*>(warrior->GetAspect(CGdAspect::TYPE_MANA));
    auto* avatarMana = static_cast<CGdAspectAttributesBase*>(avatar->GetAspect(CGdAspect::TYPE_MANA));
    // Both pools start empty, so the values after step 10 are exactly one regeneration.
    warriorMana->ModifyCurrent(-warriorMana->GetCurrent());
    avatarMana->ModifyCurrent(-avatarMana->GetCurrent());
    RunTo(10);
    EXPECT_EQ(warriorMana->GetCurrent(), 2 * 8.0f);
    // The avatar gets 2.5 % of its pool of 40, which is 1, whatever its level; the warrior above
    // gets 8 per level, 16 at level 2.
    EXPECT_EQ(avatarMana->GetCurrent(), float(40.0 * 0.025));
}

TEST_F(FigureTest, PathManagerAnswersClearanceAndOverlaps) {
    // Takes the fixture's prepared answers away, so that the queries below are answered from the
    // real world of this main.
    IGdPathManager::Set(nullptr);
    CGdMain main(64, 64);
    const IGdPathManager& service = IGdPathManager::Get();
    EXPECT_EQ(service.GetLLPCellValue(10.0f, 20.0f), 3);
    EXPECT_EQ(service.GetLLPCellValue(-1.0f, 20.0f), 0);
    // The world measures 64 cells of 1.4, or 89.6, along each side. 90.6 lies past the far edge
    // and gets 0, as the negative coordinate does.
    EXPECT_EQ(service.GetLLPCellValue(10.0f, 64 * 1.4f + 1.0f), 0);

    // Size class 2 (radius 1.2) each: closer than 2.4 overlaps, unless the other is dead or flies.
    CGdFigure* figure = NewFigure(kWarriorUnit);
    // Placed 2.0 from the first figure at (10, 20), which is closer than 2.4. The move to 12.5
    // makes it 2.5 and ends the overlap.
    CGdFigure* near = CGdFigure::CreateAndRegister(CMatVector3(12.0f, 0.0f, 20.0f), 0, Unit(kWarriorUnit, 2), 4, 1, 0);
    const CMatVector3& at = figure->GetWorldPosition();
    EXPECT_TRUE(service.HasOverlappingFigure(*figure, at.x, at.z, 2));
    near->SetPosition(CMatVector3(12.5f, 0.0f, 20.0f));
    EXPECT_FALSE(service.HasOverlappingFigure(*figure, at.x, at.z, 2));
    // At a distance of 1.0 the two would overlap again, so only the flag set next can explain the
    // answer.
    near->SetPosition(CMatVector3(11.0f, 0.0f, 20.0f));
    near->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    EXPECT_FALSE(service.HasOverlappingFigure(*figure, at.x, at.z, 2));
    // Cleared first, so that the dead flag alone is tested.
    near->ClearFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    near->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_FALSE(service.HasOverlappingFigure(*figure, at.x, at.z, 2));
}

namespace {
// Spell 33 costs level × 50 mana (parameter 3) and recasts after 3000 ms (parameter 7).
class CostlySpells : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t) const override { return 0; }
    float SpellGetParameterValue(uint32_t, uint8_t kind, float power, uint16_t) const override {
        // The spell's number is ignored, so these values hold for any spell asked about. A power
        // of 1 costs 50.
        return kind == 3 ? power * 50.0f : kind == 7 ? 3000.0f : 0.0f;
    }
};
}  // namespace

TEST_F(FigureTest, FiguresPayForTheirSpells) {
    CostlySpells spells;
    IGdResMain::Set(&spells);
    CGdFigure* caster = NewFigure(kCasterUnit);
    auto& memory = *static_cast<CGdAspectSpellMemory*>(caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    EXPECT_TRUE(memory.CanUseSpells());
    CGdFigure* warrior = NewFigure(kWarriorUnit);
    // Having the aspect is not enough: the warrior has a spell memory too, yet may not use spells.
    EXPECT_FALSE(static_cast<CGdAspectSpellMemory*>(warrior->GetAspect(CGdAspect::TYPE_SPELL_MEMORY))->CanUseSpells());
    // Heroes and avatars may always use spells.
    CGdFigure* avatar = NewFigure(kAvatarUnit, 4, 0, CGdFigure::TASK_AVATAR);
    EXPECT_TRUE((new CGdAspectSpellMemory(*avatar, {}))->CanUseSpells());

    // Mana 40 does not pay 50: no cast, yet the recast has started.
    const CGdTarget target(CMatVector2(1.0f, 1.0f));
    CastSpellAtTarget(caster->GetID(), 33, 1.0f, target, 1);
    EXPECT_EQ(caster->GetAspectMana()->GetCurrent(), 40.0f);
    EXPECT_TRUE(memory.IsSpellUnavailable(33));
    // 3000 ms are 30 steps of 100 ms, counted from step 0 because this test runs no steps.
    EXPECT_EQ(memory.GetSpells().at(33).EndStep, 30u);
    // With the mana, the cost is taken at the figure's level.
    caster->GetAspectMana()->ModifyBaseValue(100.0f);
    // More than fits: the pool is now 40 + 100 = 140 and the current value stops there, so 90
    // remain after paying 50.
    caster->GetAspectMana()->ModifyCurrent(200.0f);
    ChargeSpellCast(caster->GetID(), 33, 1.0f);
    EXPECT_EQ(caster->GetAspectMana()->GetCurrent(), 140.0f - 50.0f);
    // The service points to a local object, so it has to be released before that object goes out
    // of scope.
    IGdResMain::Set(nullptr);
}

TEST_F(FigureTest, FiguresStandOnTheGroundOrAboveTheFlyingHeights) {
    CGdMain main(64, 64);
    CGdWorld& world = *Admin().GetWorld();
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    grid.OffsetHeights(5.0f, 0.0f, 100.0f, false);
    // The changed heights go back to the world before any figure is made, so the walker finds the
    // ground at 5 when it is placed.
    world.Commit(grid);
    CGdFigure* walker = NewFigure(kWarriorUnit);
    EXPECT_EQ(walker->GetWorldPosition().y, 5.0f);
    EXPECT_EQ(walker->GetVisPosition().y, 5.0f);
    CGdFigure* flyer = NewFigure(kWarriorUnit);
    // The flag has to be set before the position, because it decides which height field the new
    // position is put on. The height of -50 passed below is replaced.
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    flyer->SetWorldPosition(CMatVector3(10.0f, -50.0f, 20.0f));
    const CGeoHeightField& flying = world.GetAviaticHeightField();
    // The field is asked in cells, hence the inverse cell sizes. The steps through double and back
    // to float matter, as the result is compared for exact equality.
    const float expected = float(double(flying.GetHeight(float(10.0 * flying.GetInvCellSizeX()),
                                                         float(20.0 * flying.GetInvCellSizeZ()))) + 7.0);
    EXPECT_EQ(flyer->GetWorldPosition().y, expected);
    // Ground at 5 plus the 7 added for flying: the flying heights must not lie below the raised
    // ground.
    EXPECT_GE(expected, 12.0f);
}
