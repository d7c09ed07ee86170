/*
 * Makes a figure take extra damage from others until a pool is used up or the time is over. The
 * constructor turns away unfit targets, then fills the pool and arms the end trigger.
 * OnHitReceived changes the damage list in place and draws the pool down.
 */
#include "GdSpellFrailty.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"

namespace {
constexpr uint32_t kFrailtyShield = 9;
constexpr uint32_t kFrailtyPercent = 31;
constexpr uint32_t kFrailtyDuration = 21;
constexpr uint32_t kFrailtyMaxLevel = 22;
}  // namespace

CGdSpellFrailty::CGdSpellFrailty(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellDamageShield("CGdSpellFrailty", source, sourceTeam, spellId, power, target) {
    CGdEntityPositioned* entity = GetTarget();
    // Without a figure to act on nothing would ever end the spell.
    if (!entity || entity->GetCategory() != CATEGORY_FIGURE) {
        End();
        return;
    }
    // A level equal to the limit is still affected, and the limit loses its fraction: 12.9 counts
    // as 12.
    if (entity->GetLevel() > uint16_t(int64_t(GetParameter(kFrailtyMaxLevel)))) {
        AddHateToSource(HATE_RESISTED, entity);
        ShowResistEffect(entity);
        End();
        return;
    }
    AddHateToSource(HATE_AFFECTED, entity);
    m_DamageShield = GetParameter(kFrailtyShield);
    m_DamageAdditionalPercent = GetParameter(kFrailtyPercent);
    TriggerAddDelayed(GetDurationSteps(kFrailtyDuration), kEndKey);
    ShowBuffEffect(entity);
}

void CGdSpellFrailty::OnHitReceived(CGdEntity* attacker, uint32_t, CGdDamageList& damage) {
    if (IsEnded() || !attacker || IsOwnTarget(*attacker)) return;
    for (SGdDamage& entry : damage) {
        const float share = float(double(entry.amount) * double(m_DamageAdditionalPercent) * 0.01);
        // With a part of 40, 25 per cent and 8 left in the shield, the share of 10 is cut to 8:
        // the part becomes 48 and the spell ends.
        const float part = std::min(share, m_DamageShield);
        m_DamageShield = float(double(m_DamageShield) - double(part));
        entry.amount = float(double(entry.amount) + double(part));
        // The exact comparison works because a share larger than the shield is replaced by the
        // shield itself, which leaves exactly 0.
        if (m_DamageShield == 0.0f) {
            End();
            break;
        }
    }
}
