/*
 * Tracks a power and a recast window for each memorised spell and answers whether a spell can be
 * cast at the current trigger-manager step. SetRecast writes the windows and the queries compare
 * EndStep with the current step, so a recast runs out by itself, without an event. Blocks live in
 * a separate list that the checksum leaves out. Saving, checksum and dump walk the map in
 * ascending id order, so the order in which spells were learned does not show in them.
 */
#include "GdAspectSpellMemory.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdEntity.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdTriggerManager.h"

namespace {
uint32_t CurrentStep() {
    return CGdTriggerManager::GetInstance().GetStep();
}
}  // namespace

CGdAspectSpellMemory::CGdAspectSpellMemory(CGdEntity& owner, const std::vector<SListedSpell>& spellList)
    : CGdAspect(owner, TYPE_SPELL_MEMORY) {
    // Both steps start at 0, so the spell is ready from step 1 on; at step 0 itself the window
    // still covers it.
    for (const SListedSpell& spell : spellList) m_Spells.emplace(spell.SpellId, SSpell{spell.Power, 0, 0});
}

CGdAspectSpellMemory::CGdAspectSpellMemory(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_SPELL_MEMORY, in, mode, links) {
    // Other modes consume nothing here, which mirrors Save: the stream stays where the base part
    // left it.
    if (mode != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdAspectSpellMemory::CGdAspectSpellMemory: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kVersion) + ")");
    }
    uint16_t count = 0;
    in >> count;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        SSpell spell;
        in >> id >> spell.Power >> spell.StartStep >> spell.EndStep;
        // Assignment lets a later record with the same id win, unlike emplace in the constructor
        // that takes a list.
        m_Spells[id] = spell;
    }
}

int CGdAspectSpellMemory::Trigger(uint32_t) {
    return 1;
}

void CGdAspectSpellMemory::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    for (const auto& [id, spell] : m_Spells) checksum << id << spell.Power << spell.StartStep << spell.EndStep;
}

void CGdAspectSpellMemory::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode != 2) return;
    out << kVersion << uint16_t(m_Spells.size());
    for (const auto& [id, spell] : m_Spells) out << id << spell.Power << spell.StartStep << spell.EndStep;
}

void CGdAspectSpellMemory::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# AspectSpellMemory #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "Count: " << unsigned(m_Spells.size()) << "\n";
    for (const auto& [id, spell] : m_Spells) {
        out << "Spell " << unsigned(id) << ": " << spell.Power << " / " << unsigned(spell.StartStep) << " / "
            << unsigned(spell.EndStep) << "\n";
    }
    out << "# \\AspectSpellMemory #\n";
}

void CGdAspectSpellMemory::AddSpell(uint32_t spellId, float power, uint32_t endStep) {
    m_Spells.emplace(spellId, SSpell{power, CurrentStep(), endStep});
}

void CGdAspectSpellMemory::RemoveSpell(uint32_t spellId) {
    m_Spells.erase(spellId);
}

void CGdAspectSpellMemory::SetSpellBlocked(uint32_t spellId, bool blocked) {
    // The list holds an id at most once, so a single unblock lifts the block however often it was
    // set.
    const auto it = std::find(m_BlockedSpells.begin(), m_BlockedSpells.end(), spellId);
    if (blocked && it == m_BlockedSpells.end()) m_BlockedSpells.push_back(spellId);
    if (!blocked && it != m_BlockedSpells.end()) m_BlockedSpells.erase(it);
}

bool CGdAspectSpellMemory::IsSpellUnavailable(uint32_t spellId) const {
    if (std::find(m_BlockedSpells.begin(), m_BlockedSpells.end(), spellId) != m_BlockedSpells.end()) return true;
    const auto it = m_Spells.find(spellId);
    // The end step itself still counts: with EndStep 120 the spell is unavailable at step 120 and
    // free at 121.
    return it != m_Spells.end() && it->second.EndStep >= CurrentStep();
}

bool CGdAspectSpellMemory::IsRecharging(uint32_t spellId) const {
    const auto it = m_Spells.find(spellId);
    if (it == m_Spells.end()) return false;
    if (std::find(m_BlockedSpells.begin(), m_BlockedSpells.end(), spellId) != m_BlockedSpells.end()) return true;
    return it->second.EndStep >= CurrentStep();
}

bool CGdAspectSpellMemory::IsSpellExcluded(uint32_t spellId) const {
    const CGdEntity* owner = GetOwner();
    const uint8_t flags = IGdResMain::Get().SpellGetFlags(spellId);
    if ((flags & 0x2) && owner->HasSpellLink(spellId)) return true;
    if (flags & 0x4) {
        const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        for (const CGdEntity::SSpellLink& link : owner->GetSpellLinks()) {
            // A link holds just an id, so it is resolved first and skipped when no entity answers
            // to it.
            const CGdEntity* spell = admin.GetEntity(link.spellId);
            if (spell && IGdSpellEntities::Get().IsPetSpell(*spell)) return true;
        }
    }
    return false;
}

float CGdAspectSpellMemory::GetSpellPower(const CGdEntity& owner, uint16_t level, uint32_t spellType) {
    // The cast is unchecked and relies on the aspect stored under TYPE_SPELL_MEMORY being of this
    // class.
    const auto* memory = static_cast<const CGdAspectSpellMemory*>(owner.GetAspect(TYPE_SPELL_MEMORY));
    if (!memory) return 0.0f;
    const auto it = memory->m_Spells.find(spellType);
    // Level 5 with a stored power of 1.5 gives 7.5; for a spell that is not memorised it gives 5.
    const double power = it == memory->m_Spells.end() ? 1.0 : double(it->second.Power);
    return float(double(level) * power);
}

bool CGdAspectSpellMemory::IsManaCheatOn(const CGdEntity& entity) {
    const uint32_t category = entity.GetCategory();
    if (category != CGdEntity::CATEGORY_FIGURE && category != CGdEntity::CATEGORY_BUILDING) return false;
    // The cast yields null both for a missing owner and for an owner that is no player, and either
    // one counts as no cheat.
    const auto* player =
        dynamic_cast<const CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(entity.GetOwnerID()));
    return player && player->GetManaCheat() != 0;
}

bool CGdAspectSpellMemory::CanUseSpells() const {
    const CGdEntity* owner = GetOwner();
    if (owner->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
        const uint32_t task = IGdEntityClasses::Get().GetFigureTask(*owner);
        // Tasks 2 and 3 pass even with an empty memory; other figures, and owners that are no
        // figures, need at least one spell.
        if (task == 2 || task == 3) return true;
    }
    return !m_Spells.empty();
}

// Works in two parts: first the window of the spell or of its shared group, then the global delay
// over the whole memory. The second part also runs when spellId is not memorised.
void CGdAspectSpellMemory::SetRecast(uint32_t spellId, uint32_t endStep, uint32_t globalDelay) {
    if (IsManaCheatOn(*GetOwner())) return;
    const uint32_t step = CurrentStep();
    const auto it = m_Spells.find(spellId);
    if (it != m_Spells.end()) {
        double factor = 1.0;
        for (const CGdAbilityBase* ability : GetOwner()->GetAbilities()) {
            // Reductions add up instead of multiplying: abilities with 0.1 and 0.2 leave a factor
            // of 0.7.
            if (ability->IsEffectBonus()) factor -= ability->GetRecastReduction();
        }
        // An end step that is already past would wrap to a window of almost 2^32 steps: no window then.
        const uint32_t duration = endStep > step ? endStep - step : 0;
        // Adding 0.5 before truncating rounds to the nearest step: 24 steps at factor 0.7 are 16.8
        // and become 17.
        uint32_t end = step + uint32_t(std::trunc(duration * factor + 0.5));
        // A short window can round to nothing, for example 1 step at factor 0.4, and would then
        // leave the spell without a recast after this step.
        if (end <= step) end = step + 1;
        const IGdResMain& res = IGdResMain::Get();
        if (globalDelay == 0 && (res.SpellGetFlags(spellId) & kSharedRecastFlag)) {
            // The cast spell carries the flag itself, so this loop covers it too. A member whose
            // recast already ends at or after the new end keeps its window.
            for (auto& [id, spell] : m_Spells) {
                if ((res.SpellGetFlags(id) & kSharedRecastFlag) && spell.EndStep < end) {
                    spell.StartStep = step;
                    spell.EndStep = end;
                }
            }
            return;
        }
        // Overwrites without comparing, so a running recast can also become shorter here, whereas
        // the group and global loops just move end steps later.
        it->second.StartStep = step;
        it->second.EndStep = end;
    }
    if (globalDelay != 0) {
        for (auto& [id, spell] : m_Spells) {
            // The value of globalDelay is merely a switch; the length is fixed. At step 100 a
            // spell ending at 110 is moved to 120, and one ending at 130 stays.
            if (spell.EndStep < step + kGlobalDelay) {
                spell.StartStep = step;
                spell.EndStep = step + kGlobalDelay;
            }
        }
    }
}

void CGdAspectSpellMemory::SetRecastFromSpell(uint32_t spellId, uint32_t globalDelay) {
    const double recast = IGdResMain::Get().SpellGetParameterValue(spellId, 7, 1.0f, 1);
    // Converts milliseconds at ten steps per second and drops the fraction: 2550 gives 25 steps.
    SetRecast(spellId, CurrentStep() + uint32_t(std::trunc(recast * 10.0 * 0.001)), globalDelay);
}
