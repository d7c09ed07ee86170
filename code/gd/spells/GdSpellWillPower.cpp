/*
 * Gives a figure a temporary health buff: the constructor adds the bonus and schedules the end,
 * and End takes the same amount off again. Expiry and destruction both go through End, whose check
 * for an ended spell keeps the bonus from being removed twice.
 */
#include "GdSpellWillPower.h"

#include <stdexcept>

#include "BaseStream.h"
#include "GdAspectAttributes.h"
#include "GdFigure.h"

namespace {
constexpr uint32_t kWillPowerBonus = 9;
constexpr uint32_t kWillPowerDuration = 21;

CGdFigure* WillPowerFigure(const CGdTarget& target) {
    return dynamic_cast<CGdFigure*>(target.Ref.GetEntity());
}
}  // namespace

CGdSpellWillPower::CGdSpellWillPower(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdFigure* figure = WillPowerFigure(target);
    if (!figure) {
        // Nothing would ever end it.
        End();
        return;
    }
    TriggerAddDelayed(GetDurationSteps(kWillPowerDuration), kEndKey);
    ShowBuffEffect(figure);
    // A figure without a health aspect still carries the spell for its full duration, only without
    // a bonus.
    if (CGdAspectHealth* health = figure->GetAspectHealth())
        health->ModifyBuff(GetParameter(kWillPowerBonus));
}

CGdSpellWillPower::CGdSpellWillPower(uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    // The bonus is not added again on loading, although End will still subtract it later.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellWillPower::CGdSpellWillPower: savefile: wrong version!");
}

CGdSpellWillPower::~CGdSpellWillPower() {
    CGdSpellWillPower::End();
}

int CGdSpellWillPower::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellWillPower::End() {
    if (IsEnded()) return;
    if (CGdFigure* figure = WillPowerFigure(GetTargetRecord())) {
        // If parameter 9 is 20, the constructor added 20 and this adds -20; a figure that has gone
        // needs no correction.
        if (CGdAspectHealth* health = figure->GetAspectHealth())
            health->ModifyBuff(-GetParameter(kWillPowerBonus));
    }
    CGdSpellBase::End();
}

void CGdSpellWillPower::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    // Mode 1 leaves the version out, matching the early return in the loading constructor.
    if (mode != 1) out << kVersion;
}

void CGdSpellWillPower::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellWillPower");
    DumpClassFooter(out, "CGdSpellWillPower");
}
