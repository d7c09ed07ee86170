// The commands on one figure: casting, resurrecting, teleporting to a hero, dismissing, following, the
// player flag, and the safety of a spot.

#include <cmath>
#include <memory>

#include "DbgLogger.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectSpellMemory.h"
#include "GdCommands.h"
#include "GdDamageList.h"
#include "GdEntityLookup.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdFigureToolBox.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJobChainCastSpell.h"
#include "GdJobManager.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTarget.h"
#include "GdTeamManager.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "ResMain.h"

namespace {
// The entity query takes one bit per category; this mask lets only figures through.
constexpr uint64_t kFigureCommandMask = uint64_t(1) << CGdEntity::CATEGORY_FIGURE;
constexpr uint32_t kSilenceSpell = 94;
constexpr uint32_t kTakeOverSpells[] = {168, 319};
constexpr uint32_t kDismissDamageKind = 3;
constexpr float kDismissDamage = 300000.0f;
constexpr float kTeleportDistance = 25.0f;
constexpr float kSafeRadius = 10.0f;
constexpr float kSafeTargetRadius = 30.0f;
constexpr float kBasePointEpsilon = 1.1920929e-7f;
constexpr uint32_t kCombatBusy = CGdAspectCombat::STATE_FIGHT | CGdAspectCombat::STATE_HOLD;

// The fields of a spell record the cast check reads.
struct SSpellRules {
    // Keeps a reference and no copy, so the record has to outlive this object.
    explicit SSpellRules(const CResSpell& r) : record(r) {}
    uint32_t Faction() const { return record.GetTargetSide(); }
    bool IsSelfSpell() const { return (record.GetFlags2() & 0x80) != 0; }
    // The Flags1 bits are independent of each other: a value of 0x9 asks for a link (0x1) and the
    // same layer (0x8) but does not forbid stacking (0x2).
    bool ForbidsStacking() const { return (record.GetFlags1() & 0x2) != 0; }
    bool NeedsLink() const { return (record.GetFlags1() & 0x1) != 0; }
    bool NeedsSameLayer() const { return (record.GetFlags1() & 0x8) != 0; }
    bool AllowsSilence() const { return record.GetWord2() != 0; }
    // 1 a melee weapon, 2 a ranged one.
    uint32_t WeaponRequirement() const { return record.GetByte4(); }
    const std::vector<uint32_t>& RequiredItems() const { return record.GetIds().GetIds(); }
    const CResSpell& record;
};

CMatVector2 FigureCommandGround(const CGdEntityPositioned& entity) {
    const CMatVector3& at = entity.GetWorldPosition();
    // The ground plane is x and z, so the z of the world becomes the y of the 2D point.
    return CMatVector2(at.x, at.z);
}

float FigureCommandDistance(const CMatVector2& a, const CMatVector2& b) {
    // The differences are taken in double and rounded to float only at the end.
    return float(std::hypot(double(a.x) - b.x, double(a.y) - b.y));
}

bool IsPositioned(const CGdEntity& entity) {
    const uint32_t category = entity.GetCategory();
    // Callers cast statically to CGdEntityPositioned after a true answer, so this must not say yes
    // to another type. The two common categories are settled by number, and the dynamic_cast is
    // left for the rest.
    return category == CGdEntity::CATEGORY_FIGURE || category == CGdEntity::CATEGORY_BUILDING ||
           dynamic_cast<const CGdEntityPositioned*>(&entity) != nullptr;
}

uint16_t FigureCommandLevelOf(const CGdEntity& entity) {
    return IsPositioned(entity) ? static_cast<const CGdEntityPositioned&>(entity).GetLevel() : 0;
}

float CurrentMana(const CGdEntity& entity) {
    if (!IsPositioned(entity)) return 0.0f;
    const CGdAspectMana* mana = static_cast<const CGdEntityPositioned&>(entity).GetAspectMana();
    // Without a mana aspect the entity counts as having 0, so a spell that costs more than 0 is
    // refused.
    return mana ? mana->GetCurrent() : 0.0f;
}

// The entity's level for the spell: its Level times the spell memory's factor for it (1 without one).
float SpellLevel(const CGdEntity& entity, uint32_t spell) {
    const auto* memory = static_cast<const CGdAspectSpellMemory*>(entity.GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    if (!memory) return float(FigureCommandLevelOf(entity));
    return CGdAspectSpellMemory::GetSpellPower(entity, FigureCommandLevelOf(entity), spell);
}

float SpellCost(const CGdEntity& caster, uint32_t spell) {
    // Parameter 3 is the value compared with the caster's mana. It depends on the level scaled by
    // the spell memory as well as on the plain one.
    return IGdResMain::Get().SpellGetParameterValue(spell, 3, SpellLevel(caster, spell),
                                                    FigureCommandLevelOf(caster));
}

bool IsOutOfRange(float distance, float minimum, float maximum) {
    // Both bounds are exclusive. With a range of 5 to 20, distances of exactly 5 and exactly 20
    // are refused, while 5.1 and 19.9 pass.
    return distance <= minimum || distance >= maximum;
}

// Step 5 for an entity target: range, layer and the faction rule.
uint16_t CheckEntityTarget(const CGdEntityPositioned& caster, uint32_t spell, const SSpellRules& rules,
                           const CGdTarget& target, uint32_t rangeCheck, float minimum, float maximum) {
    CGdEntity* entity = target.Ref.GetEntity();
    if (!entity || !entity->IsAttackableBy(&caster) || !IsPositioned(*entity)) return 0;
    const auto& other = static_cast<const CGdEntityPositioned&>(*entity);
    uint16_t mask = 0;
    if (rangeCheck &&
        IsOutOfRange(FigureCommandDistance(FigureCommandGround(caster), FigureCommandGround(other)), minimum,
                     maximum)) {
        mask |= CGdCommands::CAST_OUT_OF_RANGE;
    }
    // The layer rule applies between two figures only; if either side is a building it is skipped.
    if (rules.NeedsSameLayer() && caster.GetCategory() == CGdEntity::CATEGORY_FIGURE &&
        other.GetCategory() == CGdEntity::CATEGORY_FIGURE) {
        const uint32_t a = static_cast<const CGdFigure&>(caster).GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
        const uint32_t b = static_cast<const CGdFigure&>(other).GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
        // Both values are masked to the same bit, so they differ exactly when one figure is on the
        // second height field and the other is not.
        if (a != b) mask |= CGdCommands::CAST_BAD_TARGET;
    }
    const uint32_t faction = rules.Faction();
    // Starts as refused, so a faction outside 1 to 3 is logged and then ends in CAST_BAD_TARGET.
    bool passes = false;
    switch (faction) {
        case 1: passes = caster.IsHostileTo(other); break;
        case 2: passes = caster.IsFriendlyTo(other); break;
        // Needs only the absence of hostility, not friendship.
        case 3: passes = !caster.IsHostileTo(other); break;
        default:
            CDbgLogger::GetInstance().LogFormat(
                CDbgLogger::LEVEL_ERROR, "GD",
                "[%i] CGdCommands::CheckCmdCastSpell: target figure -> spell (%u): illegal factiontype (%u)",
                int(GdCurrentStep()), unsigned(spell), unsigned(faction));
            break;
    }
    if (!passes) mask |= CGdCommands::CAST_BAD_TARGET;
    return mask;
}

// Step 7: weapons and the required items of a hero's or the avatar's spell.
uint16_t CheckEquipment(CGdFigure& caster, const SSpellRules& rules, CGdCommands::ItemList& items) {
    uint16_t mask = 0;
    const std::vector<CGtAttack>& attacks = caster.GetAttackManager().GetAttacks();
    const uint32_t weapon = rules.WeaponRequirement();
    // A requirement other than 1 or 2 asks for no weapon.
    if ((weapon == 1 && !CGdFigureAttackManager::HasMeleeAttack(attacks)) ||
        (weapon == 2 && !CGdFigureAttackManager::HasRangedAttack(attacks))) {
        mask |= CGdCommands::CAST_NO_WEAPON;
    }
    const CGdPlayerBase* owner = GdFindPlayer(caster.GetOwnerID());
    const IGdRPGData* rpg = owner ? owner->GetRPGData() : nullptr;
    // Inventory 0 is the avatar's and heroes follow from 1: a hero at hero position 2 is searched
    // in inventory 3. A figure without the hero aspect falls back to 1.
    uint8_t position = 0;
    if (caster.GetTask() != CGdFigure::TASK_AVATAR) {
        const auto* hero = static_cast<const CGdAspectHeroFigure*>(caster.GetAspect(CGdAspect::TYPE_HERO_FIGURE));
        position = uint8_t(hero ? hero->GetHeroPosition() + 1 : 1);
    }
    for (uint32_t item : rules.RequiredItems()) {
        // Without RPG data nothing is carried.
        const uint16_t found = rpg ? rpg->FindInventoryItem(position, item) : CGdCommands::kItemNotFound;
        // The entry is added even when the item is missing, so the list matches the spell's
        // requirements one for one and in their order. The mask bit is the same however many are
        // missing.
        items.emplace_back(item, found);
        if (found == CGdCommands::kItemNotFound) mask |= CGdCommands::CAST_NO_ITEM;
    }
    return mask;
}

void QueueCast(CGdFigure& caster, const CGdTarget& target, uint32_t spell) {
    // The job manager takes ownership of the chain. Nothing is stopped here; a caller that wants
    // the figure stopped does it beforehand.
    caster.GetJobManager().AddJobChain(std::make_unique<CGdJobChainCastSpell>(caster, target, spell, 1), 0);
}
}  // namespace

// Gathers reasons in a mask rather than stopping at the first, so a caller can learn of a bad
// target and missing mana together. Recharge, links, range and target come first, then command
// state, mana and equipment. Only an unknown caster or a figure that takes no commands ends the
// check early.
uint16_t CGdCommands::CheckCmdCastSpell(uint32_t casterId, uint32_t spell, const CGdTarget& target,
                                        uint32_t rangeCheck, ItemList& items) {
    // Emptied before the first return, so entries of an earlier call cannot survive. The list is
    // filled only when the check reaches the equipment of a hero or the avatar.
    items.clear();
    CGdEntity* caster = GdFindEntity(casterId);
    if (!caster) return CAST_NOT_COMMANDABLE;
    const SSpellRules rules(CResMain::GetInstance().SpellGet(spell));
    const bool isFigure = caster->GetCategory() == CGdEntity::CATEGORY_FIGURE;
    uint16_t mask = 0;
    const auto* memory = static_cast<const CGdAspectSpellMemory*>(caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    if (!memory) {
        // Range, target and link rules are skipped without a spell memory, but mana and equipment
        // are still checked below.
        mask = CAST_NO_SPELL_MEMORY;
    } else {
        bool checkRange = true, checkTarget = true;
        if (memory->IsRecharging(spell)) {
            mask = CAST_RECHARGING;
            checkRange = false;
        } else if (rules.IsSelfSpell()) {
            // At most one of the two link reasons is reported, and a spell that is already linked
            // takes precedence.
            if (rules.ForbidsStacking() && caster->HasSpellLink(spell)) {
                mask |= CAST_ALREADY_LINKED;
            } else if (rules.NeedsLink() && !caster->HasActiveSpellLink()) {
                mask |= CAST_NO_LINK;
            }
            // A self spell ignores the target passed in, so neither its distance nor its faction
            // may refuse the cast.
            checkRange = checkTarget = false;
        }
        float minimum = 0.0f, maximum = 0.0f;
        const uint32_t category = caster->GetCategory();
        if (checkRange && (category == CGdEntity::CATEGORY_FIGURE || category == CGdEntity::CATEGORY_BUILDING)) {
            const float level = SpellLevel(*caster, spell);
            // Parameters 4 and 5 are the nearest and farthest range. Like the cost they use the
            // scaled level, so the spell memory can change the reach.
            minimum =
                IGdResMain::Get().SpellGetParameterValue(spell, 4, level, FigureCommandLevelOf(*caster));
            maximum =
                IGdResMain::Get().SpellGetParameterValue(spell, 5, level, FigureCommandLevelOf(*caster));
        }
        if (checkTarget && IsPositioned(*caster)) {
            const auto& from = static_cast<const CGdEntityPositioned&>(*caster);
            const uint32_t targetCategory = target.Ref.Category;
            // Categories 1 to 3 name an entity, which is looked up and judged by range, layer and
            // faction.
            if (targetCategory >= 1 && targetCategory <= 3) {
                mask |= CheckEntityTarget(from, spell, rules, target, rangeCheck, minimum, maximum);
            } else if (targetCategory == 8) {
                const CMatVector2 point(target.X, target.Y);
                const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
                // Category 8 carries a ground point in X and Y instead of an entity, so distance
                // is the only reason it can add.
                if (world && world->IsInsideWorld(point) && rangeCheck &&
                    IsOutOfRange(FigureCommandDistance(FigureCommandGround(from), point), minimum, maximum)) {
                    mask |= CAST_OUT_OF_RANGE;
                }
            }
        }
    }
    // Keeps the reasons found so far but skips mana and equipment, so items stays empty. Casters
    // that are not figures are not held to IsCommandable.
    if (isFigure && !IsCommandable(casterId)) return mask | CAST_NOT_COMMANDABLE;
    // A linked silence spell shares the recharging bit, as it has none of its own. The mana test
    // hangs on the else, so a silenced caster is not also told about mana.
    if (isFigure && caster->HasSpellLink(kSilenceSpell) && !rules.AllowsSilence()) {
        mask |= CAST_RECHARGING;
    } else if (!CGdAspectSpellMemory::IsManaCheatOn(*caster) && SpellCost(*caster, spell) > CurrentMana(*caster)) {
        mask |= CAST_NO_MANA;
    }
    if (isFigure) {
        auto& figure = static_cast<CGdFigure&>(*caster);
        if (figure.GetTask() == CGdFigure::TASK_HERO || figure.GetTask() == CGdFigure::TASK_AVATAR) {
            mask |= CheckEquipment(figure, rules, items);
        }
    }
    return mask;
}

void CGdCommands::DoCmdCastSpell(uint32_t casterId, uint32_t spell, const CGdTarget& target, uint32_t rangeCheck) {
    ItemList items;
    // Any single bit refuses the order; the collected items are not used here.
    if (CheckCmdCastSpell(casterId, spell, target, rangeCheck, items) != 0) return;
    // The check can also pass for a caster that is no figure, and such an order ends here.
    CGdFigure* caster = GdFindFigure(casterId);
    if (!caster) return;
    // The stop comes before the queueing, so that it cannot reach the new cast chain.
    CGdFigureToolBox::StopFigure(*caster, 0);
    QueueCast(*caster, target, spell);
}

bool CGdCommands::CheckCmdResurrect(uint32_t casterId, uint32_t targetId) {
    const CGdFigure* caster = GdFindFigure(casterId);
    const CGdFigure* target = GdFindFigure(targetId);
    if (!caster || !target || !GdFindPlayer(caster->GetOwnerID())) return false;
    if (caster->GetTeam() != target->GetTeam()) return false;
    const CGdAspectMana* mana = caster->GetAspectMana();
    // The cost follows the caster's level and spell memory, as for an ordinary cast. Having
    // exactly that much mana is enough.
    if (!mana || mana->GetCurrent() < SpellCost(*caster, kSpellResurrect)) return false;
    const auto isHeroOrAvatar = [](const CGdFigure& f) {
        return f.GetTask() == CGdFigure::TASK_HERO || f.GetTask() == CGdFigure::TASK_AVATAR;
    };
    // The target has to be dead, the reverse of what most commands ask, so IsCommandable would be
    // the wrong test for it.
    return isHeroOrAvatar(*caster) && isHeroOrAvatar(*target) && !target->IsAlive();
}

void CGdCommands::DoCmdResurrect(uint32_t casterId, uint32_t targetId) {
    if (!CheckCmdResurrect(casterId, targetId)) return;
    CGdTarget target;
    // Both lookups are used without a null test because the check has just found the same two
    // figures. The caster is not stopped before the chain is queued.
    GdFindFigure(targetId)->FillTarget(target);
    QueueCast(*GdFindFigure(casterId), target, kSpellResurrect);
}

bool CGdCommands::CheckCmdTeleportToFigure(uint32_t avatarId, uint32_t heroId, bool withMana) {
    const CGdFigure* avatar = GdFindFigure(avatarId);
    if (!avatar || avatar->GetTask() != CGdFigure::TASK_AVATAR || !avatar->IsAlive()) return false;
    // An avatar without a combat aspect counts as out of combat; otherwise either of the two busy
    // bits refuses the jump.
    if (const CGdAspectCombat* combat = avatar->GetAspectCombat(); combat && (combat->GetState() & kCombatBusy)) {
        return false;
    }
    if (withMana) {
        // The cost is read with a spell level of 0 and the avatar's own level, so the spell memory
        // plays no part here.
        const float cost = IGdResMain::Get().SpellGetParameterValue(kSpellTeleport, 3, 0.0f, avatar->GetLevel());
        if (cost > CurrentMana(*avatar)) return false;
    }
    const CGdFigure* hero = GdFindFigure(heroId);
    if (!hero || hero->GetTask() != CGdFigure::TASK_HERO || !hero->IsAlive()) return false;
    const CMatVector2 from = FigureCommandGround(*avatar), to = FigureCommandGround(*hero);
    if (!IsSpotSafe(to, avatar->GetOwnerID())) return false;
    // The cheap test comes first: a walk is never shorter than the straight line, so 25 or more
    // apart settles it without a path search.
    if (FigureCommandDistance(from, to) >= kTeleportDistance) return true;
    if (!CGdPathManager::HasInstance()) return false;
    CGdPathManager& paths = CGdPathManager::GetInstance();
    // Different sectors mean the hero cannot be reached on foot, so the jump is allowed however
    // near it is.
    if (paths.GetSectorAt(from) != paths.GetSectorAt(to)) return true;
    // A hero 10 away behind a wall still qualifies if the way round is 30, since 30 >= 25; with a
    // direct way of 10 the avatar has to walk.
    return paths.GetPathLength(from, to, 0) >= kTeleportDistance;
}

void CGdCommands::DoCmdTeleportToFigure(uint32_t avatarId, uint32_t heroId) {
    if (!CheckCmdTeleportToFigure(avatarId, heroId, true)) return;
    CGdTarget target;
    GdFindFigure(heroId)->FillTarget(target);
    QueueCast(*GdFindFigure(avatarId), target, kSpellTeleport);
}

// A living hostile figure makes the spot unsafe in one of three ways: its base point is within 10,
// it is within 30 and targets one of the player's figures near the point, or it is within 10
// itself and can get there. The first match ends the search.
bool CGdCommands::IsSpotSafe(const CMatVector2& point, uint32_t playerId) {
    CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    const CGdEntity* player = GdFindEntity(playerId);
    if (!administration || !player) return true;
    std::vector<const CGdEntity*> own;
    {
        CGdEntityQuery query(point, kSafeRadius, kFigureCommandMask);
        while (CGdEntityPositioned* found = query.Next()) {
            // Collects the player's living figures within 10 of the point, the ones whose being
            // targeted counts against the spot.
            if (found->IsAlive() && found->GetOwnerID() == playerId) own.push_back(found);
        }
    }
    const CGdTeamManager& teams = administration->GetTeamManager();
    const uint8_t team = player->GetTeam();
    CGdIdAdministration::EntityMap figures;
    for (const auto& [id, entity] : administration->GetFigureMap(figures)) {
        CGdFigure* figure = GdFindFigure(id);
        if (!figure || !figure->IsAlive()) continue;
        // Bit 7 marks hostility: a relation of -1 becomes 0xFF and is kept, while 0 or a positive
        // one is skipped.
        if ((uint8_t(teams.GetRelation(team, figure->GetTeam())) & 0x80) == 0) continue;
        const CMatVector2& base = figure->GetBasePoint();
        // A base point at the origin is taken as not set; otherwise figures without one would
        // threaten every spot near (0, 0). A set one counts even when the figure itself is far
        // away.
        if ((std::fabs(base.x) > kBasePointEpsilon || std::fabs(base.y) > kBasePointEpsilon) &&
            FigureCommandDistance(base, point) <= kSafeRadius) {
            return false;
        }
        const float distance = FigureCommandDistance(FigureCommandGround(*figure), point);
        if (distance <= kSafeTargetRadius) {
            if (CGdAspectCombat* combat = figure->GetAspectCombat()) {
                const uint32_t target = combat->GetCurrentOption().Target.Ref.ID;
                for (const CGdEntity* mine : own) {
                    // A target id of 0 means the figure aims at nothing. Targets outside the own
                    // list do not matter here, even if they belong to the player.
                    if (target != 0 && mine->GetID() == target) return false;
                }
            }
        }
        // From here on only figures close to the point matter, which keeps the path search below
        // to a few.
        if (distance > kSafeRadius) continue;
        // On the second height field, closeness alone is enough and no path is asked for.
        if (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) return false;
        // For the others the way counts, not the straight line: a hostile figure 6 away whose path
        // is 18 long does not threaten the point.
        if (CGdPathManager::HasInstance() &&
            CGdPathManager::GetInstance().GetPathLengthRange(FigureCommandGround(*figure), point,
                                                             CMatVector2(0.0f, 5.0f)) <= kSafeRadius) {
            return false;
        }
    }
    return true;
}

bool CGdCommands::CheckCmdDismiss(uint32_t playerId, uint32_t figureId) {
    const CGdFigure* figure = GdFindFigure(figureId);
    if (!figure || !figure->IsAlive() || !GdFindPlayer(playerId) || figure->GetOwnerID() != playerId) return false;
    // A link to either spell marks the figure as taken over, and its present owner may not dismiss
    // it.
    for (uint32_t spell : kTakeOverSpells) {
        if (figure->HasSpellLink(spell)) return false;
    }
    return figure->GetTask() != CGdFigure::TASK_HERO && figure->GetTask() != CGdFigure::TASK_AVATAR;
}

void CGdCommands::DoCmdDismiss(uint32_t playerId, uint32_t figureId) {
    if (!CheckCmdDismiss(playerId, figureId)) return;
    CGdDamageList damage{SGdDamage{kDismissDamageKind, kDismissDamage}};
    // The figure is struck with a very large hit and not deleted here, so its end runs through Hit
    // like other damage.
    GdFindFigure(figureId)->Hit(0, 0, damage);
}

bool CGdCommands::CheckCmdFollow(uint32_t followerId, uint32_t targetId) {
    // A figure cannot follow itself. IsCommandable also proves that the follower exists, so its
    // pointer is used below without a test.
    if (followerId == targetId || !IsCommandable(followerId)) return false;
    const CGdFigure* follower = GdFindFigure(followerId);
    const CGdEntity* target = GdFindEntity(targetId);
    // The target may be any living entity, not just a figure.
    if (!target || !target->IsAlive()) return false;
    // Friendly, or neutral (relation 0); hostile relations have bit 7 set.
    return CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(follower->GetTeam(), target->GetTeam()) >= 0;
}

void CGdCommands::DoCmdSetPlayerFlag(uint32_t playerId, uint32_t flag) {
    CGdPlayerBase* player = GdFindPlayer(playerId);
    if (!player) return;
    if (flag == 0) {
        // Setting the bit needs no avatar and leaves a running order alone.
        player->SetFlags(1);
        return;
    }
    CGdFigure* avatar = GdFindAvatar(*player);
    // Without an avatar the bit stays as it was, because clearing it comes only after the stop.
    if (!avatar) return;
    CGdFigureToolBox::StopFigure(*avatar, 0);
    player->ClearFlags(1);
}
