/*
 * Shows a buff on the living target and books one delayed trigger; when that fires, the spell ends
 * itself, so the link lasts for the duration given to the starting constructor.
 */
#include "GdSpellSilenceEffect.h"

CGdSpellSilenceEffect::CGdSpellSilenceEffect(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, int32_t duration)
    : CGdSpellBase(source, sourceTeam, kSpellId, power, target, true) {
    ShowBuffEffect(target.Ref.GetLivingEntity());
    TriggerAddDelayed(duration, kEndKey);
}

CGdSpellSilenceEffect::CGdSpellSilenceEffect(uint32_t, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(kSpellId, in, mode, links) {}

int CGdSpellSilenceEffect::Trigger(uint32_t) {
    End();
    return 1;
}
