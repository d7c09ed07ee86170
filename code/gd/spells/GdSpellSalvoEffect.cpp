/*
 * Raises the damage entries of attacks whose weapon type passes a small filter. The starting
 * constructor marks the target figure's attack manager dirty, and ModifyAttacks then works in
 * place on whatever list it is handed. The bonus is read afresh on each call and nothing is stored
 * here.
 */
#include "GdSpellSalvoEffect.h"

#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GtAttack.h"

namespace {
constexpr uint32_t kSalvoDamageBonus = 9;

bool IsSalvoWeapon(uint8_t type) {
    return type == 3 || type == 4 || type == 10;
}
}  // namespace

CGdSpellSalvoEffect::CGdSpellSalvoEffect(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    if (auto* figure = dynamic_cast<CGdFigure*>(GetTarget())) figure->GetAttackManager().SetDirty();
}

CGdSpellSalvoEffect::CGdSpellSalvoEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {}

void CGdSpellSalvoEffect::ModifyAttacks(std::vector<CGtAttack>& attacks) {
    const double bonus = GetParameter(kSalvoDamageBonus);
    for (CGtAttack& attack : attacks) {
        if (!IsSalvoWeapon(attack.GetWeaponType())) continue;
        for (CGtAttack::SDamage& entry : attack.GetDamage()) {
            // Both amounts move by the same bonus, so a pair of 10 and 14 with a bonus of 5
            // becomes 15 and 19.
            entry.amount1 = float(double(entry.amount1) + bonus);
            entry.amount2 = float(double(entry.amount2) + bonus);
        }
    }
}

void CGdSpellSalvoEffect::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellSalvoEffect");
    DumpClassFooter(out, "CGdSpellSalvoEffect");
}
