// The actions the timed jobs perform on the world: the melee strike, the arrow shot, the rod strike, the war
// cry, the special-ability cast (in its constructor) and the evisceration.
#include <algorithm>
#include <cmath>

#include "GdAbilityBase.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectCollision.h"
#include "GdAspectHate.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobSpells.h"
#include "GdJobsAttack.h"
#include "GdJobsCast.h"
#include "GdRandomGenerator.h"
#include "GdSpellCasting.h"
#include "GdSpellFactory.h"
#include "GdTeamManager.h"
#include "GtHit.h"
#include "ResUnitBase.h"

namespace {
// Counts only for a strike that rolls for its hits: with m_IgnoreHitChance set to 1 the frontal
// sweep is left out.
constexpr int32_t kFrontalSweepAbility = 52;
constexpr int32_t kTripleStrikeAbility = 448;

CGdIdAdministration& StrikeIdAdmin() {
    return CGdIdAdministration::GetInstance();
}

// Each call takes a number from the shared generator, so adding, dropping or reordering draws can
// change the results that follow.
uint16_t Draw(uint16_t limit) {
    return CGdRandomGenerator::GetInstance().GetRandom().Next(limit);
}

bool HasAnyLink(const CGdEntity& entity, std::initializer_list<uint32_t> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](uint32_t key) { return entity.HasSpellLink(key); });
}

// Asks by id and not by pointer, so it can be called after a blow that may have removed the
// entity: an unknown id counts as not alive.
bool IsAliveEntity(uint32_t id) {
    const CGdEntity* entity = StrikeIdAdmin().GetEntity(id);
    return entity && entity->IsAlive();
}

// An entity without an armour aspect counts as armour 0.
float ArmourOf(const CGdEntity& entity) {
    const auto* armour = dynamic_cast<const CGdAspectAttributesBase*>(entity.GetAspect(CGdAspect::TYPE_ARMOR_CLASS));
    return armour ? armour->GetCurrent() : 0.0f;
}

// `CGdEntityPositioned::TakeHit`: each blow gets the record's amounts afresh, as the struck entity may change
// the list it is handed.
void TakeHit(CGdEntity& entity, uint32_t attackerId, const CGtHit& hit) {
    // An entity that is not positioned takes no damage.
    if (auto* positioned = dynamic_cast<CGdEntityPositioned*>(&entity)) {
        CGdDamageList damage = hit.Damage;
        positioned->Hit(attackerId, 1, damage);
    }
}

// The ground plane is x and z, so the `y` of the result holds the world z.
CMatVector2 StrikeGround(const CGdEntityPositioned& entity) {
    const CMatVector3& position = entity.GetWorldPosition();
    return CMatVector2(position.x, position.z);
}

// From (0, 0) to (3, 4) the length is 5 and the result (0.6, 0.8). Coinciding points give the zero
// vector instead of a division by zero; in the sweep its product with the facing is 0, so such a
// figure counts as in front.
CMatVector2 UnitTowards(const CMatVector2& from, const CMatVector2& to) {
    const float dx = to.x - from.x;
    const float dz = to.y - from.y;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length == 0.0f) return CMatVector2(0.0f, 0.0f);
    return CMatVector2(dx / length, dz / length);
}
}  // namespace

// --- melee strike ---

uint32_t CGdJobHitTargetMelee::GetHitChance(const CGdEntity&, const CGdEntity& target) {
    // Either link on the target halves the chance; having both changes nothing more.
    return HasAnyLink(target, {215, 292}) ? 50u : 100u;
}

// `links` is the copy taken before the blows. A spell that has ended since is no longer found by
// its id and is passed over.
void CGdJobHitTargetMelee::NotifyLinkedSpells(CGdEntity& struck, const Links& links) {
    for (const CGdEntity::SSpellLink& link : links) {
        if (CGdEntity* spell = StrikeIdAdmin().GetEntity(link.spellId))
            IGdJobSpells::Get().OnOwnerHit(*spell, struck, 1);
    }
}

// Ends each linked spell whose type is `key`; key 0 means there is none to end. Walking the
// caller's copy keeps the loop valid even if ending a spell changes the attacker's own links.
void CGdJobHitTargetMelee::EndLinkedSpells(const CGdEntity&, uint32_t key, const Links& links) {
    if (key == 0) return;
    for (const CGdEntity::SSpellLink& link : links) {
        if (link.spellType != key) continue;
        if (CGdEntity* spell = StrikeIdAdmin().GetEntity(link.spellId)) IGdSpellEntities::Get().End(*spell);
    }
}

// Appends to `list` without clearing it or looking for duplicates. The main target gets no special
// place: it only gives the facing and must pass the same tests as the others.
void CGdJobHitTargetMelee::CollectSweepTargets(const CGdFigure& attacker, const CGdEntityPositioned& mainTarget,
                                               std::vector<uint32_t>& list, bool allAround) {
    // The reach grows with the attacker's size: a unit radius of 0.6 gives (0.6 + 0.4) * 2 = 2.0.
    const float radius = (UnitSizeToRadius(attacker.GetRadiusType()) + 0.4f) * 2.0f;
    const CMatVector3& at = attacker.GetWorldPosition();
    const CMatVector2 origin = StrikeGround(attacker);
    const CMatVector2 facing = UnitTowards(origin, StrikeGround(mainTarget));
    CGeoCylinder cylinder;
    cylinder.x = at.x;
    cylinder.y = at.y;
    cylinder.z = at.z;
    cylinder.radius = radius;
    cylinder.height = 2.0f;
    const CGdTeamManager& teams = StrikeIdAdmin().GetTeamManager();
    CGdEntityQuery query(origin, radius, uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* figure = dynamic_cast<const CGdFigure*>(entity);
        if (!figure || figure == &attacker) continue;
        if ((uint8_t(teams.GetRelation(figure->GetTeam(), attacker.GetTeam())) & 0x80u) == 0) continue;
        // Bit 0 of the figure flags must be equal on both sides, set or clear.
        if ((figure->GetFigureFlags() & 1u) != (attacker.GetFigureFlags() & 1u)) continue;
        const auto* body =
            dynamic_cast<const CGdAspectCollisionCylinder*>(figure->GetAspect(CGdAspect::TYPE_COLLISION));
        // The query finds candidates around the origin; the collision cylinder then decides, and a
        // figure without one is never swept.
        if (!body || !body->IntersectsCylinder(cylinder)) continue;
        if (!allAround) {
            const CMatVector2 towards = UnitTowards(origin, StrikeGround(*figure));
            // A negative product lies behind the attacker. With facing (1, 0), a figure towards
            // (0, 1) gives 0 and stays, one towards (-0.6, 0.8) gives -0.6 and is dropped.
            if (towards.x * facing.x + towards.y * facing.y < 0.0f) continue;
        }
        list.push_back(figure->GetID());
    }
}

// Gathers the ids to strike first, then deals the blows one by one, looking up attacker and target
// again each time because a blow can remove either. Without damage entries nothing happens, and
// the linked spells are not ended either.
void CGdJobHitTargetMelee::Hit() {
    if (m_Attack.GetDamage().empty()) return;
    // Copies: a blow can end the attacker's chain, which deletes this job.
    CGdFigure& owner = Owner();
    // Once the first blow has fallen, only these locals are used; touching `owner` or a member
    // from there on could reach a deleted object.
    const uint32_t attackerId = owner.GetID();
    const uint8_t attackerTeam = owner.GetTeam();
    const CGdEntityRef attackerRef = owner.GetRef();
    const Links links = owner.GetSpellLinks();
    const uint32_t endKey = m_CancelSpellToo;
    const CGtAttack attack = m_Attack;
    const CGdTarget target = m_Target;
    const bool ignoreHitChance = m_IgnoreHitChance == 1;

    auto attackerAlive = [&] { return IsAliveEntity(attackerId); };
    // Also serves an attacker who died but is still registered; one who is gone has nothing ended.
    auto finish = [&] {
        if (const CGdEntity* attacker = StrikeIdAdmin().GetEntity(attackerId))
            EndLinkedSpells(*attacker, endKey, links);
    };

    CGdEntity* main = StrikeIdAdmin().GetEntityByRef(target.Ref);
    if (!main) {
        finish();
        return;
    }
    // Any of these links turns damage of type 1 into type 3. The change is made on a copy, so the
    // miss record further down still carries the original types.
    const bool convert = HasAnyLink(owner, {89, 256, 130, 294});
    CGtAttack converted = attack;
    if (convert) {
        for (CGtAttack::SDamage& entry : converted.GetDamage()) {
            if (entry.type == 1) entry.type = 3;
        }
    }
    auto buildHit = [&](float armour) {
        CGtHit hit(attack, armour);
        if (convert) hit.SetDamage(converted, armour);
        return hit;
    };

    if (target.Ref.Category == CGdEntity::CATEGORY_FIGURE) {
        std::vector<uint32_t> struck;
        // Read before the blows, while the owner is sure to exist.
        const bool triple = owner.HasAbility(kTripleStrikeAbility);
        const auto* mainPlaced = dynamic_cast<const CGdEntityPositioned*>(main);
        if (mainPlaced && owner.HasAbility(kFrontalSweepAbility) && !ignoreHitChance) {
            CollectSweepTargets(owner, *mainPlaced, struck, false);
        }
        // A figure found by both sweeps stands twice in the list and is struck twice.
        if (mainPlaced && HasAnyLink(owner, {130, 294, 347})) CollectSweepTargets(owner, *mainPlaced, struck, true);
        const uint32_t mainId = main->GetID();
        // The main target is added by itself only when the sweeps found nobody, and never when the
        // attacker targets himself.
        if (struck.empty() && main != &owner) struck.push_back(mainId);

        // Drawn once for the whole strike: either each target that is hit gets the spell or none
        // does. Without a spell no number is drawn.
        const bool proc = attack.GetProcSpell() != 0 && Draw(100) <= attack.GetProcChance();
        // The bonuses add up: one of 0.25 leaves a factor of 0.75, so armour 40 counts as 30.
        float armourFactor = 1.0f;
        for (const CGdAbilityBase* ability : owner.GetAbilities()) {
            if (ability->IsEffectBonus()) armourFactor -= IGdJobSpells::Get().GetEffectBonusValue(*ability);
        }

        for (const uint32_t id : struck) {
            CGdEntity* attacker = StrikeIdAdmin().GetEntity(attackerId);
            // Leaves the loop, not the method, so the linked spells are still ended below.
            if (!attacker || !attacker->IsAlive()) break;
            CGdEntity* entity = StrikeIdAdmin().GetEntity(id);
            // An earlier blow, or the spell it set off, can have killed or removed this target.
            if (!entity || !entity->IsAttackableBy(attacker) || !entity->IsAlive()) continue;
            // With a chance of 50 a draw of 50 hits and 51 misses. A miss still raises hate and is
            // notified, but deals no damage and sets off no spells.
            if (!ignoreHitChance && Draw(100) > GetHitChance(*attacker, *entity)) {
                if (auto* hate = dynamic_cast<CGdAspectHate*>(entity->GetAspect(CGdAspect::TYPE_HATE))) {
                    hate->AddHateMelee(attackerRef);
                }
                CGtHit miss(attack, 0.0f);
                if (auto* figure = dynamic_cast<CGdFigure*>(entity)) figure->NotifyHit(attackerId, 1, miss.Damage, 1);
                continue;
            }
            if (!entity->IsAlive()) continue;
            const CGtHit hit = buildHit(armourFactor * ArmourOf(*entity));
            TakeHit(*entity, attackerId, hit);
            if (!attackerAlive()) break;
            // Two further blows, for the main target only, each after a fresh check by id because
            // `entity` may be gone. If both sweeps listed it, it can take up to six.
            if (triple && id == mainId) {
                if (IsAliveEntity(id)) TakeHit(*entity, attackerId, hit);
                if (!attackerAlive()) break;
                if (IsAliveEntity(id)) TakeHit(*entity, attackerId, hit);
                if (!attackerAlive()) break;
            }
            // Once per pass through the list, however many blows the target took in it.
            NotifyLinkedSpells(*entity, links);
            if (proc) {
                CGdTarget record;
                entity->FillTarget(record);
                CGdSpellFactory::GetInstance().Create(attackerId, attackerTeam, attack.GetProcSpellPowerFactor(),
                                                      attack.GetProcSpell(), record);
            }
        }
    } else if (target.Ref.Category == CGdEntity::CATEGORY_BUILDING && main->IsAttackableBy(&owner)) {
        // A building is struck without a roll, sweep, extra blows or proc spell, and its armour
        // counts in full.
        const CGtHit hit = buildHit(ArmourOf(*main));
        TakeHit(*main, attackerId, hit);
        NotifyLinkedSpells(*main, links);
    }
    finish();
}

// --- arrow shot ---

void CGdJobHitTargetRanged1::CreateArrowProjectile(uint32_t kind, uint32_t shooterId, uint8_t shooterTeam,
                                                   const CGdTarget& target, float speed, const CGtAttack& attack) {
    // Registering hands the arrow over; until then it belongs to this method.
    if (CGdEntity* arrow = IGdJobSpells::Get().NewArrow(kind, shooterId, shooterTeam, target, speed, attack)) {
        StrikeIdAdmin().AddEntity(arrow);
    }
}

// A salvo ability decides the targets first. Only when it yields none does the shot go to the
// target itself, spread by a split-shot spell if one is linked.
void CGdJobHitTargetRanged1::Shoot() {
    const CGtAttack attack = m_Attack;
    if (attack.GetDamage().empty()) return;
    CGdEntity* target = StrikeIdAdmin().GetEntity(m_Target.Ref.ID);
    if (!target) return;
    CGdFigure& shooter = Owner();
    IGdJobSpells& spells = IGdJobSpells::Get();
    CGdShotList shots;
    for (CGdAbilityBase* ability : shooter.GetAbilities()) {
        if (!ability->IsSalvoProjectiles()) continue;
        spells.FireSalvo(*ability, *target, shots);
        // Only the first salvo ability fires.
        break;
    }
    if (shots.empty()) {
        shots.emplace_back(target, 0.0f);
        std::vector<uint32_t> links;
        // The second key is tried only when the first finds no link.
        if (!shooter.CollectSpellLinks(kSplitShotLink, links)) shooter.CollectSpellLinks(kSplitShotLinkOther, links);
        CGdEntity* spell = links.empty() ? nullptr : StrikeIdAdmin().GetEntity(links.front());
        const auto* placed = dynamic_cast<const CGdEntityPositioned*>(target);
        if (spell && placed) {
            const float radius = spells.GetParameter(*spell, 10, 0);
            const auto count = uint32_t(int32_t(spells.GetParameter(*spell, 17, 0)));
            const CMatVector2 aim = m_Target.GetPosition(true);
            CGdShotList found;
            // The arc opens from the shooter towards the aim, 45 degrees in all, while the radius
            // is measured around the target.
            spells.CollectInArc(
                shooter.GetTeam(), StrikeGround(shooter), aim, 22.5f, StrikeGround(*placed), radius,
                (uint64_t(1) << CGdEntity::CATEGORY_FIGURE) | (uint64_t(1) << CGdEntity::CATEGORY_BUILDING),
                found);
            for (const auto& entry : found) {
                // The target already stands first; adding it again would send it a second arrow.
                if (entry.first != shots.front().first) shots.push_back(entry);
            }
            // Stable, so the target, entered with distance 0, stays ahead of others at the same
            // distance and survives the cut.
            std::stable_sort(shots.begin(), shots.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
            // A count of 0 sets no limit; 3 keeps the target and the two nearest others.
            if (count != 0 && shots.size() > count) shots.resize(count);
            // One shot uses the spell up, even if the arc held nobody else.
            IGdSpellEntities::Get().End(*spell);
        }
    }
    const uint32_t shooterId = shooter.GetID();
    const uint8_t team = shooter.GetTeam();
    for (const auto& [entity, distance] : shots) {
        if (!entity || !StrikeIdAdmin().Exists(entity->GetID()) || !entity->IsAlive()) continue;
        // Each arrow gets its own target record but the same attack.
        CGdTarget record;
        entity->FillTarget(record);
        CreateArrowProjectile(1, shooterId, team, record, 20.0f, attack);
    }
}

// --- rod strike, war cry, evisceration ---

void CGdJobRod::Strike() {
    // Needs a rod spell and a figure that still exists; otherwise the strike does nothing.
    if (m_Attack.GetRodSpell() == 0 || !StrikeIdAdmin().GetEntityByRef(m_Target.Ref) ||
        m_Target.Ref.Category != CGdEntity::CATEGORY_FIGURE) {
        return;
    }
    const CGdFigure& owner = Owner();
    CGdSpellFactory::GetInstance().Create(owner.GetID(), owner.GetTeam(), m_Attack.GetRodSpellPower(),
                                          m_Attack.GetRodSpell(), m_Target);
}

void CGdJobWarCry::Cry() {
    CGdFigure& figure = Owner();
    const uint32_t spell = GetChain().GetSpell();
    // The target is the ground the figure stands on, not the figure itself.
    CGdTarget target(StrikeGround(figure));
    CastSpellAtTarget(figure.GetID(), spell, figure.GetSpellPower(spell), target, 1);
    figure.NotifyWarCry(spell);
}

// Consumes a dead figure and heals the owner. Avatars, heroes, bodies with loot and bearers of the
// protecting ability are left alone.
void CGdJobEvisceration::Eviscerate() {
    auto* victim = dynamic_cast<CGdFigure*>(StrikeIdAdmin().GetEntity(m_Target.Ref.ID));
    if (!victim || victim->IsAlive()) return;
    if (victim->GetTask() == CGdFigure::TASK_AVATAR || victim->GetTask() == CGdFigure::TASK_HERO) return;
    if (victim->HasAspect(CGdAspect::TYPE_LOOT) || victim->HasAbility(kProtectingAbility)) return;
    // Must come before the delete: jobs reach their owner through the chain, so they have to end
    // while the figure exists.
    victim->GetJobManager().CancelCurrentJobChain();
    delete victim;
    CGdFigure& owner = Owner();
    const float power = owner.GetSpellPower(kDevourSpell);
    const float heal = IGdResMain::Get().SpellGetParameterValue(kDevourSpell, 9, power, 1);
    // Without a health aspect there is no healing, though the body is already gone.
    if (auto* health = dynamic_cast<CGdAspectAttributesBase*>(owner.GetAspect(CGdAspect::TYPE_HEALTH))) {
        health->ModifyCurrent(heal);
    }
}
