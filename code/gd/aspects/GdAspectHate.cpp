/*
 * Keeps a record of whom an entity hates and turns hits, provocations and spells into hate
 * amounts. The provocation methods choose an amount and hand it to ChangeHate, which adjusts it
 * for pets and abilities, stores it in the hate list and puts the owner into the fight state. A
 * trigger that queues its own successor lets large values fade. The static methods walk the living
 * buildings and figures to apply one change to many lists. The latest attacker is held apart from
 * the list, so either can change without the other.
 */
#include "GdAspectHate.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdAspectPet.h"
#include "GdAspectCombat.h"
#include "GdEntity.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdTeamManager.h"
#include "GdTriggerManager.h"

namespace {
// Living buildings, then living figures, that carry a hate aspect.
template <typename Action>
void ForEachHateAspectOf(Action&& action) {
    for (uint32_t category : {uint32_t(CGdEntity::CATEGORY_BUILDING), uint32_t(CGdEntity::CATEGORY_FIGURE)}) {
        CGdEntityIterator it(category);
        while (CGdEntity* entity = it.Next()) {
            // Dead owners are passed over, so their lists keep whatever they held.
            if (!entity->IsAlive()) continue;
            // The cast is unchecked and relies on TYPE_HATE belonging to this class alone.
            if (auto* hate = static_cast<CGdAspectHate*>(entity->GetAspect(CGdAspect::TYPE_HATE))) {
                action(*entity, *hate);
            }
        }
    }
}

template <typename Action>
void ForEachHateAspect(Action&& action) {
    ForEachHateAspectOf([&](CGdEntity&, CGdAspectHate& hate) { action(hate); });
}
}  // namespace

CGdAspectHate::CGdAspectHate(CGdEntity& owner) : CGdAspect(owner, TYPE_HATE) {
    // The delay lies between 1 and 10 steps: owner ID 47 gives 47 % 10 + 1 = 8. The + 1 keeps an
    // ID ending in 0 from asking for a delay of 0.
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, owner.GetID() % 10 + 1, kDecayKey);
}

CGdAspectHate::CGdAspectHate(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_HATE, in, mode, links) {
    // Save writes only the base part in mode 1, so reading on here would consume bytes that belong
    // to whatever follows.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdAspectHate::CGdAspectHate: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kVersion) + ")");
    }
    uint8_t listVersion = 0;
    if (!m_HateList.Load(in, &listVersion)) {
        throw std::runtime_error("CGdAspectHate::CGdAspectHate: save, hate list: wrong version! (Version: " +
                                 std::to_string(listVersion) + ")");
    }
    m_LastAttacker.Load(in);
}

// The key is ignored: whatever trigger reaches this aspect runs the decay and queues a further
// one.
int CGdAspectHate::Trigger(uint32_t) {
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kDecayDelay, kDecayKey);
    // The loop runs over a copy, because AddHate works on the list itself while the entries are
    // being visited.
    const auto entries = m_HateList.GetEntries();
    for (const auto& entry : entries) {
        // One per cent with the single-precision 0.01, the product kept in double: 100 × 0.01f lies just
        // below 1, so values up to 100 stay.
        if (entry.HateValue > 0) m_HateList.AddHate(entry.Entity, -(double(entry.HateValue) * double(0.01f)));
    }
    return 1;
}

// The order decides the result: pet factor first, then the minimum size of 1, then the ability
// factors. Without modifiers a type 1 pet given 50 passes on 5, while one given 1 gets 0.1 and is
// raised back to 1. An amount of exactly 0 passes both minimum checks, and an ability factor can
// still take the result below 1.
void CGdAspectHate::ChangeHate(const CGdEntityRef& entity, float amount, uint32_t) {
    CGdEntity* owner = GetOwner();
    if (const auto* pet = static_cast<const CGdAspectPet*>(owner->GetAspect(TYPE_PET))) {
        if (pet->GetPetType() != 1) return;
        amount = float(double(amount) * 0.1);
    }
    if (!owner->CheckState()) return;
    if (amount > -1.0f && amount < 0.0f) amount = -1.0f;
    if (amount > 0.0f && amount < 1.0f) amount = 1.0f;
    for (const CGdAbilityBase* ability : owner->GetAbilities()) {
        if (ability->IsHateModifier()) amount = float(double(amount) * ability->GetHateFactor());
    }
    m_HateList.SetHate(entity, amount);
    // Reached for zero and negative amounts as well; only the two early returns above keep the
    // owner out of the fight state.
    if (CGdAspectCombat* combat = owner->GetAspectCombat()) combat->SetState(CGdAspectCombat::STATE_FIGHT);
}

void CGdAspectHate::AddHate(const CGdEntityRef& entity, float damageRatio) {
    // Set before ChangeHate, so the attacker is remembered even when that call returns early for a
    // pet or an unavailable owner.
    m_LastAttacker = entity;
    // A ratio of 0.25 gives 25; a ratio of 0.005 gives 0.5 and is raised to 1.
    ChangeHate(entity, std::max(1.0f, float(double(damageRatio) * 100.0)));
}

void CGdAspectHate::AddHateForTarget(const CGdEntityRef& entity, float ratio) {
    const CGdEntity* player = CGdIdAdministration::GetInstance().GetEntity(GetOwner()->GetOwnerID());
    // An owner ID that resolves to nothing, or to something other than a player, lets the hate
    // through. LastAttacker stays as it was, since here the owner did the hitting.
    if (player && player->GetCategory() == CGdEntity::CATEGORY_PLAYER) return;
    ChangeHate(entity, std::max(1.0f, float(double(ratio) * 10.0)));
}

void CGdAspectHate::AddHateMelee(const CGdEntityRef& entity) {
    m_LastAttacker = entity;
    ChangeHate(entity, 1.0f);
}

void CGdAspectHate::AddHateLow(const CGdEntityRef& entity) {
    m_LastAttacker = entity;
    ChangeHate(entity, 10.0f);
}

void CGdAspectHate::AddHateMedium(const CGdEntityRef& entity) {
    m_LastAttacker = entity;
    ChangeHate(entity, 20.0f);
}

void CGdAspectHate::AddHateHigh(const CGdEntityRef& entity) {
    m_LastAttacker = entity;
    ChangeHate(entity, 50.0f);
}

void CGdAspectHate::AddHateForSpell(const CGdEntityRef& entity, uint32_t spellKind) {
    m_LastAttacker = entity;
    switch (spellKind) {
        case 86:
        case 208:
        case 260:
        case 261:
        case 321:
            ChangeHate(entity, 30.0f);
            break;
        default:
            break;
    }
}

void CGdAspectHate::ClearHate() {
    m_LastAttacker.Clear();
    m_HateList.Clear();
}

void CGdAspectHate::RemoveHate(const CGdEntityRef& entity) {
    // LastAttacker is left alone, so it may still name an entity that is no longer in the list.
    m_HateList.Remove(entity);
}

float CGdAspectHate::GetHate(const CGdEntityRef& entity) const {
    return float(m_HateList.GetHate(entity));
}

bool CGdAspectHate::HasHate() const {
    const auto& entries = m_HateList.GetEntries();
    // An entry whose value has dropped to 0 or below does not count as hate.
    return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.HateValue > 0; });
}

void CGdAspectHate::RemoveEntityFromHateLists(const CGdEntityRef& entity) {
    ForEachHateAspect([&](CGdAspectHate& hate) { hate.RemoveHate(entity); });
}

void CGdAspectHate::ForgetHateOfFriends(const CGdEntityRef& entity) {
    const CGdEntity* hated = entity.GetEntity();
    // Without the entity there is no team to compare with.
    if (!hated) return;
    const CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    ForEachHateAspectOf([&](CGdEntity& owner, CGdAspectHate& hate) {
        if (teams.GetRelation(owner.GetTeam(), hated->GetTeam()) > 0) hate.RemoveHate(entity);
    });
}

void CGdAspectHate::TransferHate(const CGdEntityRef& newEntity, const CGdEntityRef& oldEntity, float factor) {
    ForEachHateAspect([&](CGdAspectHate& hate) {
        const float old = hate.GetHate(oldEntity);
        // Going through ChangeHate means that pet scaling, the minimum of 1, ability factors and
        // the fight state apply to the new hate too: factor 0.5 on 40 passes in 20. The old
        // entity's entry is not removed here.
        if (old > 0.0f) hate.ChangeHate(newEntity, float(double(factor) * old));
    });
}

void CGdAspectHate::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    m_HateList.Crc(checksum);
    checksum << m_LastAttacker.Category << m_LastAttacker.SubCategory << m_LastAttacker.ID;
}

void CGdAspectHate::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode != 2) return;
    // The loading constructor reads version, list and last attacker in this order, so a change to
    // one side needs the same change in the other and a new version.
    out << kVersion;
    m_HateList.Save(out);
    m_LastAttacker.Save(out);
}

void CGdAspectHate::DebugDump(CBaseStreamTextOutput& out) const {
    // The checksum line covers the aspect head alone.
    CBaseChecksum32 crc;
    CGdAspect::Crc(crc);
    out << "# CGdAspectHate #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    m_HateList.DebugDump(out);
    out << "# \\CGdAspectHate #\n";
}
