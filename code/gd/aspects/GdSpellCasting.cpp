/*
 * Carries a cast from its charge to its effect. CastSpellAtTarget books the recast end, takes the
 * mana and writes the spell book when the cast comes from memory, then lets SpellTargetTest choose
 * between creating spells, angering the target and doing nothing. ChargeSpellCast does the
 * charging alone. Both get the recast end from RecastEnd, counted in steps of the trigger manager,
 * and both look the caster up by ID and return quietly when it is gone.
 */
#include "GdSpellCasting.h"

#include <cmath>
#include <utility>
#include <vector>

#include "GdAbilityBase.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectSpellMemory.h"
#include "GdEntity.h"
#include "GdEntityPositioned.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdSpellFactory.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"

namespace {
constexpr uint8_t kManaCostParameter = 3;
constexpr uint8_t kRecastParameter = 7;
constexpr uint32_t kTaskHero = 2;
constexpr uint32_t kTaskAvatar = 3;

// Resurrection, hero summoning and the spell 390 are cast without a memory entry.
bool NeedsNoMemoryEntry(uint32_t spellId) {
    return spellId == 38 || spellId == 76 || spellId == 390;
}

uint16_t LevelOf(const CGdEntity& entity) {
    const auto* placed = dynamic_cast<const CGdEntityPositioned*>(&entity);
    return placed ? placed->GetLevel() : 0;
}

// The caster's level serves as both the power and the level argument, so the cost does not depend
// on the power of the cast.
float ManaCost(uint32_t spellId, const CGdEntity& caster) {
    const uint16_t level = LevelOf(caster);
    return IGdResMain::Get().SpellGetParameterValue(spellId, kManaCostParameter, float(level), level);
}

// The recast end that a cast at `power` books: the spell's recast in milliseconds as steps.
uint32_t RecastEnd(uint32_t spellId, float power) {
    // A step counts as 100 milliseconds and a broken one is dropped: a recast of 2550 booked at
    // step 1000 gives 25 steps and the end 1025.
    const double recast = IGdResMain::Get().SpellGetParameterValue(spellId, kRecastParameter, power, 1);
    return CGdTriggerManager::GetInstance().GetStep() + uint32_t(int64_t(std::trunc(recast * 0.01)));
}

// Heroes and avatars of a human player keep the recast end in their spell book too.
void RecordInSpellBook(const CGdEntity& caster, uint32_t spellId, uint32_t recastEnd) {
    if (caster.GetCategory() != CGdEntity::CATEGORY_FIGURE) return;
    const uint32_t task = IGdEntityClasses::Get().GetFigureTask(caster);
    if (task != kTaskHero && task != kTaskAvatar) return;
    // The owner ID may name something other than a player; the cast then gives null and no book is
    // written.
    const auto* player =
        dynamic_cast<const CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(caster.GetOwnerID()));
    if (!player || player->IsComputerPlayer()) return;
    IGdRPGData* rpg = player->GetRPGData();
    if (!rpg) return;
    if (task == kTaskAvatar) {
        rpg->SetAvatarSpell(spellId, recastEnd);
    } else if (const auto* hero =
                   static_cast<const CGdAspectHeroFigure*>(caster.GetAspect(CGdAspect::TYPE_HERO_FIGURE))) {
        rpg->SetHeroSpell(hero->GetHeroPosition(), spellId, recastEnd);
    }
}

void CreateSpells(CGdEntity& caster, uint32_t spellId, float power, const CGdTarget& target) {
    CGdSpellFactory& factory = CGdSpellFactory::GetInstance();
    const uint8_t team = caster.GetTeam();
    std::vector<std::pair<CGdEntity*, uint32_t>> collected;
    if (spellId != 38) {
        for (const CGdAbilityBase* ability : caster.GetAbilities()) {
            // The first salvo ability decides alone; if it collects nothing, the spell goes to the
            // given target as usual.
            if (!ability->IsSalvoSpells()) continue;
            ability->CollectSalvoTargets(spellId, target.Ref.GetEntity(), collected);
            break;
        }
    }
    if (collected.empty()) {
        factory.Create(caster.GetID(), team, power, spellId, target);
        return;
    }
    for (const auto& [entity, value] : collected) {
        // Dead entities are skipped without a substitute: when all the collected ones are dead no
        // spell is created, since the plain cast above is for an empty list.
        if (!entity->IsAlive()) continue;
        CGdTarget aimed;
        factory.Create(caster.GetID(), team, power, spellId, entity->FillTarget(aimed));
    }
}
}  // namespace

uint32_t SpellTargetTest(uint32_t spellId, float power, const CGdTarget& target) {
    if (target.Ref.Category == CGdEntity::CATEGORY_WORLD) return 0;
    const uint32_t kind = IGdResMain::Get().SpellGetStackingKind(spellId);
    if (kind == 2) return 3;
    if (kind != 1 && kind != 3) return 0;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const CGdEntity* entity = admin.GetEntity(target.Ref.ID);
    if (!entity) return 4;
    for (const CGdEntity::SSpellLink& link : entity->GetSpellLinks()) {
        // The first link of this spell type settles the answer; later ones are not looked at.
        if (link.spellType != spellId) continue;
        const CGdEntity* spell = admin.GetEntity(link.spellId);
        if (!spell) return 0;
        if (kind == 3) return 4;
        // With power 5 on the target, a cast at 3 gives 1, while casts at 5 or 7 give 2.
        return power < IGdSpellEntities::Get().GetPower(*spell) ? 1 : 2;
    }
    return 2;
}

bool CanCastSpellAtTarget(uint32_t spellId, float power, const CGdTarget& target) {
    const uint32_t result = SpellTargetTest(spellId, power, target);
    return result == 0 || result == 2 || result == 3;
}

void CastSpellAtTarget(uint32_t casterId, uint32_t spellId, float power, const CGdTarget& target,
                       uint32_t fromMemory) {
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    CGdEntity* caster = admin.GetEntity(casterId);
    if (!caster) return;
    if (fromMemory) {
        auto* memory = static_cast<CGdAspectSpellMemory*>(caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
        if (!memory) return;
        if (!memory->HasSpell(spellId) && !NeedsNoMemoryEntry(spellId)) return;
        // The end doubles as the global-delay flag: every memorised spell waits at least 20 steps.
        const uint32_t recastEnd = RecastEnd(spellId, power);
        memory->SetRecastFromSpell(spellId, recastEnd);
        if (caster->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
            const float cost = ManaCost(spellId, *caster);
            CGdAspectMana* mana = caster->GetAspectMana();
            // A figure without a mana aspect counts as having 0, so a cost above 0 stops it. The
            // cheat spares the payment below, not this test.
            if (cost > (mana ? mana->GetCurrent() : 0.0f)) return;
            if (mana && !CGdAspectSpellMemory::IsManaCheatOn(*caster)) mana->ModifyCurrent(-cost);
            RecordInSpellBook(*caster, spellId, recastEnd);
        }
    }
    // A cast from memory is already charged here: results 1 and 4 leave the caster with the recast
    // started and any mana spent.
    switch (SpellTargetTest(spellId, power, target)) {
        case 0:
        case 2:
        case 3:
            CreateSpells(*caster, spellId, power, target);
            break;
        case 1:
            if (CGdEntity* victim = target.Ref.GetEntity()) {
                if (auto* hate = static_cast<CGdAspectHate*>(victim->GetAspect(CGdAspect::TYPE_HATE))) {
                    hate->AddHateMedium(caster->GetRef());
                }
                admin.NotifySpellEffectLink(caster, victim, spellId);
            }
            break;
        default:
            break;
    }
}

void ChargeSpellCast(uint32_t casterId, uint32_t spellId, float power) {
    CGdEntity* caster = CGdIdAdministration::GetInstance().GetEntity(casterId);
    if (!caster) return;
    auto* memory = static_cast<CGdAspectSpellMemory*>(caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    if (!memory) return;
    // The memory is not asked whether it holds the spell, and the caster need not be a figure:
    // whoever has a mana aspect pays.
    const uint32_t recastEnd = RecastEnd(spellId, power);
    memory->SetRecastFromSpell(spellId, recastEnd);
    CGdAspectMana* mana = caster->GetAspectMana();
    if (mana && !CGdAspectSpellMemory::IsManaCheatOn(*caster))
        mana->ModifyCurrent(-ManaCost(spellId, *caster));
    // Casters that are not heroes or avatars of a human player are sorted out inside.
    RecordInSpellBook(*caster, spellId, recastEnd);
}
