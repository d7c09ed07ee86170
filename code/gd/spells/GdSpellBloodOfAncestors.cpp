/*
 * Uses a pool of damage to answer kind 1 hits on a figure with healing. The constructor fills the
 * pool and starts the end timer; OnHitReceived charges a hit to the pool, edits the hit's damage
 * list in place and heals the figure by the amount charged. The spell ends when the pool is at 0
 * or when the timer calls Trigger. The remaining pool is what Save, Crc and the loading
 * constructor carry.
 */
#include "GdSpellBloodOfAncestors.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"

namespace {
constexpr uint32_t kAncestorsContingent = 50;
constexpr uint32_t kAncestorsDuration = 21;
constexpr uint32_t kAncestorsTestKind = 3;
constexpr uint32_t kAncestorsDamageKind = 8;
}  // namespace

CGdSpellBloodOfAncestors::CGdSpellBloodOfAncestors(uint32_t source, uint8_t sourceTeam, float power,
                                                   const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntityPositioned* entity = GetTarget();
    if (!entity) {
        End();
        return;
    }
    AddHateToSource(HATE_AFFECTED, entity);
    m_DamageContingent = GetParameter(kAncestorsContingent);
    TriggerAddDelayed(GetDurationSteps(kAncestorsDuration), kEndKey);
    ShowBuffEffect(entity);
}

void CGdSpellBloodOfAncestors::OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) {
    // Hits by the figure on itself and hits of another kind leave the pool alone, as does an ended
    // spell that is still being called.
    if (IsEnded() || !attacker || IsOwnTarget(*attacker) || kind != 1) return;
    auto* own = dynamic_cast<CGdEntityPositioned*>(
        CGdIdAdministration::GetInstance().GetEntity(GetTargetRecord().Ref.ID));
    if (!own) return;
    // The attacker is the one tested here, with a damage of 0. Any result but 0 leaves both the
    // pool and the hit as they are.
    if (TestHit(attacker, kAncestorsTestKind, CGdDamageList{{kAncestorsDamageKind, 0.0f}}, own, true) != 0)
        return;
    const float total = float(SumFloatPairValues(damage));
    // A pool of 50 and a hit of 30 give a part of 30: the pool falls to 20, the list is emptied
    // and 30 is the amount used for healing.
    const float part = std::min(m_DamageContingent, total);
    m_DamageContingent = float(double(m_DamageContingent) - double(part));
    if (!(SumFloatPairValues(damage) > double(part))) {
        damage.clear();
    } else {
        float excess = float(double(total) - double(part));
        for (SGdDamage& entry : damage) {
            const float cut = std::min(entry.amount, excess);
            entry.amount = float(double(entry.amount) - double(cut));
            excess = float(double(excess) - double(cut));
            if (excess == 0.0f) break;
        }
    }
    if (m_DamageContingent == 0.0f) End();
    // The pool is already charged and the spell may have ended by now, but a dead figure is not
    // healed.
    if (part == 0.0f || !own->IsAlive()) return;
    // Healed twice, once with the caster's bonus and once directly: the game's balance counts on both.
    Heal(own, part, false);
    ShowHitEffect(own);
    if (CGdAspectAttributesBase* health = own->GetAspectHealth()) health->ModifyCurrent(part);
}

CGdSpellBloodOfAncestors::CGdSpellBloodOfAncestors(uint32_t spellId, CBaseStreamInput& in, int mode,
                                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error(
            "CGdSpellBloodOfAncestors::CGdSpellBloodOfAncestors: savefile: wrong version!");
    in >> m_DamageContingent;
}

int CGdSpellBloodOfAncestors::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellBloodOfAncestors::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_DamageContingent;
}

void CGdSpellBloodOfAncestors::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DamageContingent;
}

void CGdSpellBloodOfAncestors::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellBloodOfAncestors");
    out << "DamageContingent: " << m_DamageContingent << "\n";
    DumpClassFooter(out, "CGdSpellBloodOfAncestors");
}
