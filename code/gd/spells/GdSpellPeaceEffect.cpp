/*
 * Freezes its target and empties the damage list of hits it receives until a single trigger at the
 * end step ends the spell. Without a target entity it ends in the constructor.
 */
#include "GdSpellPeaceEffect.h"

#include "GdFigure.h"

CGdSpellPeaceEffect::CGdSpellPeaceEffect(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t endStep)
    : CGdSpellBase(source, sourceTeam, kSpellId, power, target, true) {
    CGdEntity* entity = target.Ref.GetEntity();
    if (!entity) {
        End();
        return;
    }
    ShowHitEffect(entity);
    ShowBuffEffect(entity);
    const uint32_t now = GetNow();
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
        // An end step equal to now still freezes for one step, in line with the trigger below at
        // now + 1; end step 120 at step 100 freezes for 20.
        FreezeFigure(*figure, endStep == now || endStep == now + 1 ? 1 : endStep - now);
    }
    // An end step that is not in the future would never come.
    TriggerAddAtStep(endStep > now ? endStep : now + 1, kEndKey);
}

CGdSpellPeaceEffect::CGdSpellPeaceEffect(uint32_t, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(kSpellId, in, mode, links) {}

int CGdSpellPeaceEffect::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellPeaceEffect::OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) {
    damage.clear();
}
