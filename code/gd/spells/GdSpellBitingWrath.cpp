/*
 * Scales down the kind 1 damage a figure deals and turns the part taken off into healing for that
 * figure. The constructor loads the shield and the percentage and starts the end timer; later
 * blows draw on the shield until it reaches 0.
 */
#include "GdSpellBitingWrath.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"

namespace {
constexpr uint32_t kBitingWrathShield = 9;
constexpr uint32_t kBitingWrathPercent = 31;
constexpr uint32_t kBitingWrathDuration = 21;
}  // namespace

CGdSpellBitingWrath::CGdSpellBitingWrath(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellDamageShield("CGdSpellBitingWrath", source, sourceTeam, spellId, power, target) {
    CGdEntityPositioned* entity = GetTarget();
    if (!entity || entity->GetCategory() != CATEGORY_FIGURE) {
        End();
        return;
    }
    m_DamageShield = GetParameter(kBitingWrathShield);
    m_DamageAdditionalPercent = GetParameter(kBitingWrathPercent);
    TriggerAddDelayed(GetDurationSteps(kBitingWrathDuration), kEndKey);
    ShowBuffEffect(entity);
}

void CGdSpellBitingWrath::OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) {
    if (IsEnded() || !victim || IsOwnTarget(*victim) || (kind != 1 && kind != 2)) return;
    for (SGdDamage& entry : damage) {
        if (entry.kind != 1) continue;
        const float share = float(double(entry.amount) * double(m_DamageAdditionalPercent) * 0.01);
        // With 100 damage, 30 percent and a shield of 50, the victim gets 30, the shield falls to
        // 20 and 70 heals the figure. A shield smaller than the share is itself the minimum, so
        // the subtraction gives exactly 0 and the test below can use ==.
        const float part = std::min(share, m_DamageShield);
        m_DamageShield = float(double(m_DamageShield) - double(part));
        const float rest = float(double(entry.amount) - double(part));
        entry.amount = part;
        if (rest >= 0.0f) Heal(GetTarget(), rest, false);
        if (m_DamageShield == 0.0f) End();
    }
}
