// The spells that launch projectiles: which projectile, kind and launch variant each id gives, where it is
// aimed, and when nothing is launched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdProjectileArrow.h"
#include "GdProjectileEffects.h"
#include "GdProjectileFireBall.h"
#include "GdProjectileRockBullet.h"
#include "GdProjectileTestKit.h"
#include "GdSpellFactory.h"

namespace {
// Casts projectile spells from a hero at a foe 20 away and looks at what is then in flight. The
// spell serves only as a launcher and has ended by the time the cast returns, so kind, target,
// power and start point are read from the projectile. The start point comes from a table written
// before the world is set up, with a different height for each launch variant; that makes the
// variant visible as a height.
class SpellProjectileTest : public ProjectileWorldTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        // A hero's launch point by variant: 2 up for variant 0, 4 up for variant 3.
        Write("base/data/projectileStartPositions.xml",
              "<projectileStartPositionsTable>"
              "<position race=\"" + std::to_string(kRace) + "\" type=\"0\" isFemale=\"0\" x=\"0\" y=\"2\" z=\"0\"/>"
              "<position race=\"" + std::to_string(kRace) + "\" type=\"3\" isFemale=\"0\" x=\"0\" y=\"4\" z=\"0\"/>"
              "</projectileStartPositionsTable>");
        // The base call comes last, so the start positions are already written when it runs.
        return ProjectileWorldTest::Tables();
    }
    // The base has to set up the world first, since both figures are created in it.
    void SetUp() override {
        ProjectileWorldTest::SetUp();
        hero = NewFigure(kHeroUnit, 3, 0, CGdFigure::TASK_HERO, 1);
        hero->SetPosition(CMatVector3(10.0f, 0.0f, 20.0f));
        foe = Figure(30.0f, 20.0f, 2);
    }
    // Casts with the hero as source and a power of 2, which the projectile must later report as
    // its own.
    CGdEntity* Cast(uint32_t spellId, const CGdTarget& target) {
        return CGdSpellFactory::GetInstance().Create(hero->GetID(), 1, 2.0f, spellId, target);
    }
    CGdFigure* hero = nullptr;
    CGdFigure* foe = nullptr;
};
}  // namespace

TEST_F(SpellProjectileTest, EachSpellLaunchesItsProjectileKindAndVariantAtTwelveMetresASecondAndEnds) {
    // The height gives the variant away: variant 3 starts at 4 × 1.5 = 6, variant 0 at 2 × 1.5 =
    // 3.
    struct SCase {
        uint32_t spell;
        uint32_t kind;
        float launchHeight;  // the hero's launch offset × its scaling 1.5
    };
    // Spell 386 and kProjFireBall both launch kind 3 and differ here only in the launch variant.
    const SCase cases[] = {
        {kProjRock, 5, 6.0f},  {kProjIceComet, 8, 6.0f},  {kProjFireBall, 3, 6.0f},
        {kProjTower, 10, 3.0f}, {kProjElemental, 7, 3.0f}, {386, 3, 3.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.spell);
        CGdEntity* spell = Cast(c.spell, TargetOf(*foe));
        ASSERT_NE(spell, nullptr);
        EXPECT_TRUE(dynamic_cast<CGdSpellBase*>(spell)->IsEnded());
        const std::vector<CGdProjectileBase*> flying = InFlight();
        ASSERT_EQ(flying.size(), 1u);
        CGdProjectileBase* projectile = flying.front();
        EXPECT_EQ(projectile->GetSubCategory(), c.kind);
        EXPECT_EQ(projectile->GetSource(), hero->GetID());
        EXPECT_EQ(projectile->GetTeam(), 1u);
        EXPECT_EQ(projectile->GetSpeed(), 12.0f);
        EXPECT_EQ(projectile->GetTargetRecord().Ref, foe->GetRef());
        EXPECT_EQ(projectile->GetSpellPower(0), 2.0f);
        EXPECT_EQ(dynamic_cast<CGdProjectileSpellBase*>(projectile)->GetSpellID(), c.spell);
        EXPECT_FLOAT_EQ(projectile->GetStartPosition().y, c.launchHeight);
        // Left in flight, it would make the next round count two projectiles.
        delete projectile;
        Step();
    }
}

TEST_F(SpellProjectileTest, TheGroundRockFliesToWhereItsTargetStoodAndNamesNoEntity) {
    ASSERT_NE(Cast(kProjRockGround, TargetOf(*foe)), nullptr);
    const std::vector<CGdProjectileBase*> flying = InFlight();
    ASSERT_EQ(flying.size(), 1u);
    EXPECT_EQ(flying.front()->GetSubCategory(), 6u);
    // The target is resolved to a ground point at launch, with no reference to the foe.
    EXPECT_EQ(flying.front()->GetTargetRecord(), Ground(30.0f, 20.0f));
    // The foe walks 5 away after the launch; a projectile that followed it would end at z = 25
    // instead of 20.
    foe->SetPosition(CMatVector3(30.0f, 0.0f, 25.0f));
    Step();
    EXPECT_EQ(flying.front()->GetEndPosition(), CMatVector3(30.0f, 0.0f, 20.0f));
}

TEST_F(SpellProjectileTest, NothingIsLaunchedAtAMissingDeadOrUnfitTarget) {
    CGdFigure* dead = Figure(30.0f, 30.0f, 2);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    // The target is taken while the figure still exists and the figure is deleted afterwards,
    // which leaves a reference to an entity that is gone.
    CGdTarget gone = TargetOf(*Figure(30.0f, 40.0f, 2));
    delete Admin().GetEntity(gone.Ref.ID);
    CGdTarget spell;
    spell.Ref = CGdEntityRef(CGdEntity::CATEGORY_SPELL, 0, 1);
    struct SCase {
        uint32_t spell;
        CGdTarget target;
    };
    // The foe from SetUp stands at the ground point of the first row, yet the ice comet does not
    // pick it up from there.
    const SCase cases[] = {
        {kProjIceComet, Ground(30.0f, 20.0f)},  // an ice comet needs an entity
        {kProjFireBall, TargetOf(*dead)},        // a dead figure cannot be attacked
        {kProjRock, gone},
        {kProjTower, TargetOf(*dead)},
        {kProjElemental, spell},  // neither an attackable entity nor the ground
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.spell);
        CGdEntity* cast = Cast(c.spell, c.target);
        // A refused launch still yields a spell object, which has already ended.
        ASSERT_NE(cast, nullptr);
        EXPECT_TRUE(dynamic_cast<CGdSpellBase*>(cast)->IsEnded());
        EXPECT_TRUE(InFlight().empty());
        Step();
    }
    // A fire ball at a ground point is launched, for walkers.
    ASSERT_NE(Cast(kProjFireBall, Ground(30.0f, 20.0f)), nullptr);
    ASSERT_EQ(InFlight().size(), 1u);
    EXPECT_EQ(dynamic_cast<CGdProjectileFireBall*>(InFlight().front())->GetFlyingTarget(), 0u);
}

TEST_F(SpellProjectileTest, AFireBallToldItsTargetFlies) {
    // Set before the cast, because the result is checked without a step in between.
    foe->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    ASSERT_NE(Cast(kProjFireBall, TargetOf(*foe)), nullptr);
    ASSERT_EQ(InFlight().size(), 1u);
    EXPECT_EQ(dynamic_cast<CGdProjectileFireBall*>(InFlight().front())->GetFlyingTarget(), 1u);
}
