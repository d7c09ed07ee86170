/*
 * Marks a figure so that hits of one damage kind hurt it more, until a fixed budget of extra
 * damage or the time runs out.
 */
#include "GdSpellMarkOfZirazod.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"

namespace {
constexpr uint32_t kMarkShield = 9;
constexpr uint32_t kMarkPercent = 31;
constexpr uint32_t kMarkDuration = 21;
constexpr uint32_t kMarkMaxLevel = 22;
constexpr uint32_t kMarkDamageKind = 8;
}  // namespace

CGdSpellMarkOfZirazod::CGdSpellMarkOfZirazod(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellDamageShield("CGdSpellMarkOfZirazod", source, sourceTeam, spellId, power, target) {
    CGdEntityPositioned* entity = GetTarget();
    if (!entity || entity->GetCategory() != CATEGORY_FIGURE) {
        End();
        return;
    }
    if (entity->GetLevel() > uint16_t(int64_t(GetParameter(kMarkMaxLevel)))) {
        AddHateToSource(HATE_RESISTED, entity);
        End();
        return;
    }
    AddHateToSource(HATE_AFFECTED, entity);
    // This is the budget of extra damage still to be dealt; it absorbs nothing.
    m_DamageShield = GetParameter(kMarkShield);
    m_DamageAdditionalPercent = GetParameter(kMarkPercent);
    TriggerAddDelayed(GetDurationSteps(kMarkDuration), kEndKey);
    ShowBuffEffect(entity);
}

void CGdSpellMarkOfZirazod::OnHitReceived(CGdEntity* attacker, uint32_t, CGdDamageList& damage) {
    if (IsEnded() || !attacker || IsOwnTarget(*attacker)) return;
    for (SGdDamage& entry : damage) {
        if (entry.kind != kMarkDamageKind) continue;
        const float share = float(double(entry.amount) * double(m_DamageAdditionalPercent) * 0.01);
        // With a budget of 30 and 50 per cent, a hit of 40 becomes 60 and leaves 10; the next hit
        // of 40 gets only those 10 and becomes 50.
        const float part = std::min(share, m_DamageShield);
        m_DamageShield = float(double(m_DamageShield) - double(part));
        entry.amount = float(double(entry.amount) + double(part));
        // The exact comparison works because the last part equals the budget itself, so the
        // subtraction gives precisely 0.
        if (m_DamageShield == 0.0f) End();
    }
}
