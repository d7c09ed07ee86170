/*
 * Carries out spells that do all their work while they are constructed: each constructor calls Act
 * and then End, so none of them waits for a trigger. An Act finds its centre or target, usually
 * collects entities around it, filters them, and then damages them, moves them or gives each a
 * spell of its own. CGdSpellImmediate supplies the shared steps for checking the point, testing a
 * hit and placing an effect. Whatever has to last is left to those separate effect spells, since
 * the spell placing them has ended by the time its constructor returns.
 */
#include "GdSpellInstantArea.h"

#include <algorithm>
#include <memory>

#include "GdAspectAttributes.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobChainIdle.h"
#include "GdJobManager.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdSpellACEffect.h"
#include "GdSpellAttackThisEffect.h"
#include "GdSpellCasting.h"
#include "GdSpellControl.h"
#include "GdSpellFactory.h"
#include "GdSpellSilenceEffect.h"
#include "GdSpellStrikeProcs.h"
#include "GdSpellSummonEffects.h"
#include "GdSpellTargetCollector.h"
#include "GdWorld.h"

namespace {
constexpr uint32_t kSpellHit = 3;
constexpr uint32_t kMentalDamage = 2;
constexpr uint32_t kPlainDamage = 1;
constexpr int32_t kRavageRefusingAbility = 93;

CGdWorld* SpellWorld() {
    return CGdIdAdministration::GetInstance().GetWorld();
}

// World height is y, so the ground point takes x and z, and the z of the world is the y of every
// two-dimensional point here.
CMatVector2 GroundOf(const CGdEntityPositioned& entity) {
    const CMatVector3& at = entity.GetWorldPosition();
    return CMatVector2(at.x, at.z);
}

// The armour's current value; 0 without an armour aspect.
float ArmorOf(CGdEntity* entity) {
    const CGdAspectAttributesBase* armor = CGdSpellBase::GetArmor(entity);
    return armor ? armor->GetCurrent() : 0.0f;
}
}  // namespace

// --- shared ---

bool CGdSpellImmediate::TargetPointInWorld(CMatVector2& point) {
    // The point is written even when the result is false, so callers must test the result before
    // using it.
    point = UpdateTargetPosition();
    return IsInsideWorld(point);
}

bool CGdSpellImmediate::IsInsideWorld(const CMatVector2& point) {
    const CGdWorld* world = SpellWorld();
    return world && world->IsInsideWorld(point);
}

// The damage listed is 0 because only the verdict is wanted. Verdict 0 lets the spell act; 1 and 2
// earn hate as immune or resisted. Any other verdict also refuses the figure and shows the resist
// effect, but adds no hate.
bool CGdSpellImmediate::PassesHitTest(CGdEntityPositioned& figure, CGdEntityPositioned* caster) {
    switch (TestHit(&figure, kSpellHit, {{kMentalDamage, 0.0f}}, caster, true)) {
        case 0:
            return true;
        case 1:
            AddHateToSource(HATE_IMMUNE, &figure);
            break;
        case 2:
            AddHateToSource(HATE_RESISTED, &figure);
            break;
        default:
            break;
    }
    ShowResistEffect(&figure);
    return false;
}

// Hands a newly created effect to the id administration. Nothing here keeps the pointer or deletes
// it afterwards.
void CGdSpellImmediate::Place(CGdEntity* effect) {
    CGdIdAdministration::GetInstance().AddEntity(effect);
}

// --- area decay ---

CGdSpellAreaDecay::CGdSpellAreaDecay(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                     uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    // An early return leaves only Act, so End still runs and the spell does not linger when it
    // found nothing to do. The other constructors here follow the same pattern.
    Act();
    End();
}

void CGdSpellAreaDecay::Act() {
    // May be null: the collector needs only the team, so the decay also works once its caster is
    // gone.
    CGdEntityPositioned* caster = GetSource();
    CMatVector2 point;
    if (!TargetPointInWorld(point)) return;
    const float radius = GetParameter(10);
    const int32_t duration = GetDurationSteps(21);
    const float cap = GetParameter(32);
    const float share = GetParameter(31) * 0.01f;
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(point, radius, GetCountParameter(17), found, CGdSpellTargetCollector::kFigures);
    const uint32_t effectId = GetCountParameter(19);
    for (const CGdSpellTarget& entry : found) {
        CGdEntityPositioned& figure = *entry.Entity;
        if (!PassesHitTest(figure, caster)) continue;
        // With P31 = 30, an armour of 50 and a cap of 10, the share is 15 and is cut to 10. A
        // figure without armour gives 0.
        float reduction = share * ArmorOf(&figure);
        if (cap < reduction) reduction = cap;
        const CGdTarget figureTarget = SummonTargetOf(figure);
        // Tested before the hit effect, so a figure that cannot take the effect spell shows
        // nothing.
        if (!CanCastSpellAtTarget(effectId, GetPower(), figureTarget)) continue;
        ShowHitEffect(&figure);
        // The reduction goes in as a negative bonus; the area shield uses the same effect class
        // with its amount as it stands.
        Place(new CGdSpellACEffect(GetSourceID(), GetSourceTeam(), GetPower(), figureTarget, effectId, duration,
                                   -reduction));
    }
}

// --- area shield ---

CGdSpellAreaShield::CGdSpellAreaShield(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                       uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellAreaShield::Act() {
    CGdEntityPositioned* caster = GetSource();
    CMatVector2 point;
    // The friend collector is built from the caster itself, not from a team number, so without a
    // caster there is nothing to do.
    if (!caster || !TargetPointInWorld(point)) return;
    CCollectorFriend friends(*caster);
    CGdSpellTargetList found;
    // The limit passed is one above P17: a value of 4 is handed over as 5.
    friends.Collect(point, GetParameter(10), GetCountParameter(17) + 1, found, CGdSpellTargetCollector::kFigures);
    const uint32_t effectId = GetCountParameter(19);
    const int32_t duration = GetDurationSteps(21);
    const float bonus = GetParameter(9);
    for (const CGdSpellTarget& entry : found) {
        const CGdTarget figureTarget = SummonTargetOf(*entry.Entity);
        if (!CanCastSpellAtTarget(effectId, GetPower(), figureTarget)) continue;
        ShowHitEffect(entry.Entity);
        Place(new CGdSpellACEffect(GetSourceID(), GetSourceTeam(), GetPower(), figureTarget, effectId, duration,
                                   bonus));
    }
}

// --- area shock ---

CGdSpellAreaShock::CGdSpellAreaShock(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                     uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellAreaShock::Act() {
    CMatVector2 point;
    if (!TargetPointInWorld(point)) return;
    CGdEntityPositioned* caster = GetSource();
    // Unlike the decay, the shock does nothing without its caster.
    if (!caster) return;
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(point, GetParameter(10), GetCountParameter(17), found, CGdSpellTargetCollector::kFigures, true);
    // The share weighs mana against health: a figure lacking either takes no share and is not counted.
    struct SShocked {
        CGdEntityPositioned* figure;
        float factor;
    };
    std::vector<SShocked> shocked;
    for (const CGdSpellTarget& entry : found) {
        const CGdAspectAttributesBase* mana = entry.Entity->GetAspectMana();
        const CGdAspectAttributesBase* health = entry.Entity->GetAspectHealth();
        if (!mana || !health) continue;
        const float maxHealth = health->GetMaximum();
        // A maximum mana of 100 against a maximum health of 200 gives 0.5, which the clamp then
        // keeps between kMinFactor and kMaxFactor. A maximum health of 0 takes the largest factor
        // instead of dividing by zero.
        const float factor = maxHealth > 0.0f ? mana->GetMaximum() / maxHealth : kMaxFactor;
        shocked.push_back({entry.Entity, std::clamp(factor, kMinFactor, kMaxFactor)});
    }
    // Keeps a count of 0 out of the division below.
    if (shocked.empty()) return;
    // The share depends on how many figures were kept, so all of them must be gathered before the
    // first is hit. That is why there are two loops.
    const float share = SpellDivideCapped(GetParameter(8), uint32_t(shocked.size()), GetParameter(2));
    for (const SShocked& entry : shocked) {
        // A figure that is dead by its turn is passed over, but the share of the others is not
        // worked out again.
        if (!entry.figure->IsAlive()) continue;
        ApplyDamage(entry.figure, kSpellHit, {{kMentalDamage, share * entry.factor}}, caster, true);
    }
}

// --- shaking earth ---

CGdSpellShakingEarth::CGdSpellShakingEarth(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellShakingEarth::Act() {
    CMatVector2 point;
    if (!TargetPointInWorld(point)) return;
    // The world pointer can be used unchecked because TargetPointInWorld succeeds only when there
    // is a world.
    NotifyShakeAtPosition(point.x, SpellWorld()->GetHeight(point.x, point.y), point.y, 1.0);
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(point, GetParameter(10), GetCountParameter(17), found,
                    CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings, false, 0, true);
    CGdEntityPositioned* caster = GetSource();
    const float figureDamage = GetParameter(44);
    const float buildingDamage = GetParameter(45);
    for (const CGdSpellTarget& entry : found) {
        CGdEntityPositioned* entity = entry.Entity;
        if (!entity->IsAlive()) continue;
        // Figures and buildings have separate strengths, each lowered by the target's armour: 60
        // against an armour of 25 leaves 35, against 80 it would be -20 and becomes 0.
        float amount = 0.0f;
        if (entity->GetCategory() == CATEGORY_BUILDING) {
            amount = buildingDamage - ArmorOf(entity);
        } else if (entity->GetCategory() == CATEGORY_FIGURE) {
            amount = figureDamage - ArmorOf(entity);
        }
        // Armour above the quake's strength never heals.
        if (!(amount > 0.0f)) amount = 0.0f;
        // An amount of 0 is still passed on, so a fully armoured target goes through the damage
        // call as well.
        ApplyDamage(entity, kSpellHit, {{kPlainDamage, amount}}, caster, true);
    }
}

// --- silence ---

CGdSpellSilence::CGdSpellSilence(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

// The time shrinks as the level grows: a strength of 60000 gives 60 steps at level 10 and 30 at
// level 20, if kMaxSteps allows. Fractions are dropped.
int32_t CGdSpellSilence::SilenceSteps(float strength, uint16_t level) {
    // Level 0 would divide by zero: such a figure is silenced for the longest time.
    if (level == 0) return kMaxSteps;
    const double steps = double(strength) / double(level) * 0.01;
    // The limit is applied while the value is still a double, since converting one too large for
    // int32_t is undefined.
    return steps >= double(kMaxSteps) ? kMaxSteps : int32_t(steps);
}

void CGdSpellSilence::Act() {
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    // Silence spreads from where the caster stands, not from the target point, so the world check
    // is made on this position directly.
    const CMatVector2 centre = GroundOf(*caster);
    if (!IsInsideWorld(centre)) return;
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(centre, GetParameter(10), GetCountParameter(17), found, CGdSpellTargetCollector::kFigures, true);
    // The product is the same for all figures; only the level, applied in SilenceSteps, makes
    // their times differ.
    const float strength = GetParameter(21) * GetParameter(27);
    for (const CGdSpellTarget& entry : found) {
        CGdEntityPositioned& figure = *entry.Entity;
        if (!PassesHitTest(figure, caster)) continue;
        const int32_t steps = SilenceSteps(strength, figure.GetLevel());
        const CGdTarget figureTarget = SummonTargetOf(figure);
        if (!CanCastSpellAtTarget(CGdSpellSilenceEffect::kSpellId, GetPower(), figureTarget)) continue;
        ShowHitEffect(&figure);
        Place(new CGdSpellSilenceEffect(GetSourceID(), GetSourceTeam(), GetPower(), figureTarget, steps));
        // Reached only by figures that were really silenced; those that resisted or could not take
        // the effect are left as they were.
        BreakHypnosisAndInvisibility(&figure, false);
    }
}

// --- ravage ---

CGdSpellRavage::CGdSpellRavage(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellRavage::Act() {
    CGdEntityPositioned* caster = GetSource();
    CMatVector2 point;
    // Without a caster there are no own figures to collect, and a point outside the world reaches
    // nobody.
    if (!caster || !TargetPointInWorld(point)) return;
    CCollectorOwn own(*caster);
    CGdSpellTargetList found;
    own.Collect(point, GetParameter(10), 0, found, CGdSpellTargetCollector::kFigures, true, caster->GetID());
    const uint32_t effectId = GetCountParameter(19);
    for (const CGdSpellTarget& entry : found) {
        // Such a figure is passed over without a hit effect or hate.
        if (entry.Entity->HasAbility(kRavageRefusingAbility)) continue;
        const CGdTarget figureTarget = SummonTargetOf(*entry.Entity);
        if (!CanCastSpellAtTarget(GetSpellID(), GetPower(), figureTarget)) continue;
        ShowHitEffect(entry.Entity);
        Place(new CGdSpellRavageEffect(GetSourceID(), GetSourceTeam(), GetPower(), figureTarget, effectId));
    }
}

// --- will power area ---

CGdSpellWillPowerArea::CGdSpellWillPowerArea(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellWillPowerArea::Act() {
    CMatVector2 point;
    if (!TargetPointInWorld(point)) return;
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    CCollectorFriend friends(*caster);
    CGdSpellTargetList found;
    friends.Collect(point, GetParameter(10), GetCountParameter(17) + 1, found, CGdSpellTargetCollector::kFigures,
                    true);
    const uint32_t spellId = GetCountParameter(19);
    for (const CGdSpellTarget& entry : found) {
        // Life is tested at each figure's turn, not taken from the time of collecting.
        if (!entry.Entity->IsAlive()) continue;
        ShowHitEffect(entry.Entity);
        // The factory creates the spell from the id in P19, so the parameter decides what the
        // figures receive, not a class fixed here.
        CGdSpellFactory::GetInstance().Create(GetSourceID(), GetSourceTeam(), GetPower(), spellId,
                                              SummonTargetOf(*entry.Entity));
    }
}

// --- taunt ---

CGdSpellTaunt::CGdSpellTaunt(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellTaunt::Act() {
    CGdEntityPositioned* caster = GetSource();
    // A target that is dead or has no position gives null, and the taunt then does nothing.
    auto* aim = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    if (!caster || !aim) return;
    const CMatVector2 at = GroundOf(*aim);
    // The arc runs from the caster towards the aimed entity, while the circle searched below lies
    // around that entity, not around the caster.
    CCollectorArc arc(GetSourceTeam(), GroundOf(*caster), at, kHalfAngle, false);
    CGdSpellTargetList found;
    arc.Collect(at, kRadius, GetCountParameter(17), found, CGdSpellTargetCollector::kFigures);
    const uint32_t type = GetSpellID() == kFiercerSpellId ? 1 : 0;
    // Built once before the loop because each taunted entity is given the same caster as its
    // target.
    const CGdTarget casterTarget = SummonTargetOf(*caster);
    for (const CGdSpellTarget& entry : found) {
        if (auto* figure = dynamic_cast<CGdFigure*>(entry.Entity)) {
            CGdJobManager& jobs = figure->GetJobManager();
            // A figure without a job chain, or whose chain has no current job, has nothing to
            // interrupt and gets no idle chain.
            const CGdJobChain* running = jobs.GetCurrentJobChain();
            // What it was doing waits behind a moment of standing still.
            if (running && running->GetCurrentJob()) jobs.InsertJobChain(std::make_unique<CGdJobChainIdle>(*figure));
        }
        ShowHitEffect(entry.Entity);
        // The effect gets a fixed power of 1, whatever the power of this spell.
        Place(new CGdSpellAttackThisEffect(GetSourceID(), GetSourceTeam(), 1.0f, SummonTargetOf(*entry.Entity), 0,
                                           type, casterTarget));
    }
}

// --- simple stun ---

CGdSpellSimpleStun::CGdSpellSimpleStun(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                       uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellSimpleStun::Act() {
    auto* entity = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    // A level equal to the limit is still stunned. The limit loses its fraction, so 12.9 admits
    // level 12 but not 13.
    if (!entity || int32_t(entity->GetLevel()) > int32_t(GetParameter(22))) return;
    // A negative duration is raised to 0 before the conversion; as an unsigned number -1 would
    // become 4294967295 steps.
    const auto steps = uint32_t(std::max(GetDurationSteps(16), 0));
    ShowHitEffect(entity);
    CGdSpellStunEffect::Create(GetSourceID(), GetSourceTeam(), 1.0f, SummonTargetOf(*entity), kStunSpellId, steps);
    // Uses the same step count as the stun effect, so both are set for the same time. An entity
    // that is no figure gets the effect alone.
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) FreezeFigure(*figure, steps);
}

// --- teleport ---

CGdSpellTeleport::CGdSpellTeleport(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

// Fails when there is no path manager, when the point lies in no sector or when no free position
// is found; callers use the output only on true.
bool CGdSpellTeleport::FindPlace(const CGdFigure& figure, const CMatVector2& point, const CMatVector2& distance,
                                 bool checkFigures, CMatVector2& out) {
    if (!CGdPathManager::HasInstance()) return false;
    const CPathSector* sector = CGdPathManager::GetInstance().GetSectorAt(point);
    if (!sector) return false;
    // Keeps just the height field bit, so the search is made on the layer the figure itself moves
    // on.
    const uint32_t layer = figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
    return CGdCommands::FindFreePosition(point, sector, distance, figure.GetRadiusType(), 0.0f, layer, out,
                                         checkFigures);
}

void CGdSpellTeleport::Act() {
    auto* caster = dynamic_cast<CGdFigure*>(GetSource());
    if (!caster) return;
    // The friends are those around the caster before it goes.
    CCollectorFriend friends(*caster);
    CGdSpellTargetList found;
    friends.Collect(GroundOf(*caster), GetParameter(10), GetCountParameter(17), found,
                    CGdSpellTargetCollector::kFigures);
    if (caster->IsAlive()) {
        MoveCaster(*caster);
        ShowHitEffect(caster);
    }
    // Read after the move, so the friends gather around the new place. If the caster was dead or
    // found no free spot, this is still the old one.
    const CMatVector2 centre = GroundOf(*caster);
    for (const CGdSpellTarget& entry : found) {
        auto* figure = dynamic_cast<CGdFigure*>(entry.Entity);
        // The list dates from before the move, so life is tested again here. The caster has
        // already had its turn, and avatars are not taken along.
        if (!figure || figure == caster || !figure->IsAlive() || figure->GetTask() == CGdFigure::TASK_AVATAR)
            continue;
        MoveFriend(*figure, centre);
        ShowHitEffect(figure);
    }
}

void CGdSpellTeleport::MoveCaster(CGdFigure& caster) {
    CMatVector2 point;
    CMatVector2 spot;
    // The search for the caster does not check for other figures; the one for friends does, as
    // they are all placed around the same centre. On failure the caster keeps its place and its
    // jobs.
    if (!TargetPointInWorld(point) ||
        !FindPlace(caster, point, CMatVector2(0.0f, kSearchDistance), false, spot)) {
        return;
    }
    const float height = SpellWorld()->GetHeight(spot.x, spot.y);
    // Stopped and given an idle chain before the position changes, so the old movement is not
    // carried to the new place.
    CGdFigureToolBox::StopFigure(caster, 1);
    caster.GetJobManager().AddIdleChain();
    caster.SetPosition(CMatVector3(spot.x, height, spot.y));
    // A caster whose owner is not found moves all the same, only without the notice. The listeners
    // run when the new position is already set.
    if (CGdPlayerBase* owner = CGdPlayerBase::FindPlayer(caster.GetOwnerID())) {
        owner->GetPlayerBaseListeners().Notify(
            [&](CGdPlayerBaseListener& listener) { listener.OnFigureTeleported(owner, &caster); });
    }
    // Follows the notice, so listeners are called before the jobs are cleared.
    CGdFigureToolBox::ClearJobs(caster);
    CGdFigureToolBox::EndPetSpells(caster);
}

void CGdSpellTeleport::MoveFriend(CGdFigure& friendFigure, const CMatVector2& centre) {
    CMatVector2 spot;
    // Leaves before anything is touched: a friend without a free spot stays where it is and keeps
    // its pet spells and jobs.
    if (!FindPlace(friendFigure, centre, CMatVector2(0.0f, kSearchDistance), true, spot)) return;
    CGdFigureToolBox::EndPetSpells(friendFigure);
    CGdFigureToolBox::StopFigure(friendFigure, 0);
    friendFigure.GetJobManager().AddIdleChain();
    friendFigure.SetPosition(CMatVector3(spot.x, 0.0f, spot.y));
}
