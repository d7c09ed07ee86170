/*
 * Turns an attack's damage ranges into the concrete amounts of one strike.
 */
#include "GtHit.h"

#include "GdRandomGenerator.h"
#include "GtAttack.h"

CGtHit::CGtHit(const CGtAttack& attack, float armour)
    : WeaponType(attack.GetWeaponType()), SubType(attack.GetSubType()) {
    SetDamage(attack, armour);
}

void CGtHit::SetDamage(const CGtAttack& attack, float armour) {
    Damage.clear();
    Damage.WeaponType = attack.GetWeaponType();
    Damage.SubType = attack.GetSubType();
    for (const CGtAttack::SDamage& entry : attack.GetDamage()) {
        // For a range of 10 to 15 the span is 5; a draw of 2 gives 12, and armour 4 leaves 8 for
        // kind 1.
        const auto span = uint16_t(int32_t(entry.amount2 - entry.amount1));
        float amount = float(CGdRandomGenerator::GetInstance().GetRandom().Next(span)) + entry.amount1;
        if (entry.type == 1) {
            amount -= armour;
            if (amount < 0.0f) amount = 0.0f;
        }
        // An entry brought down to 0 is still added.
        Damage.push_back(SGdDamage{entry.type, amount});
    }
}
