/*
 * Gives a living figure an armour change when the effect is created and takes the same amount off
 * again when it ends. The creating constructor applies the change and schedules one delayed
 * trigger; Trigger does nothing but call End, and End undoes the change. The amount must stay as
 * it was when applied, so Save and the loading constructor carry it along.
 */
#include "GdSpellACEffect.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdIdAdministration.h"

CGdSpellACEffect::CGdSpellACEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId, int32_t duration, float modifier)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true), m_ACModifier(modifier) {
    CGdEntity* figure = target.Ref.GetLivingEntity();
    if (!figure) {
        End();
        return;
    }
    if (CGdAspectAttributesBase* armor = GetArmor(figure)) armor->ModifyBuff(m_ACModifier);
    BreakHypnosisAndInvisibility(figure, false);
    ShowBuffEffect(figure);
    TriggerAddDelayed(duration, kEndKey);
}

CGdSpellACEffect::CGdSpellACEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    // Save leaves out this class's fields in mode 1 as well; the two early returns must agree or
    // the stream is read out of step.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellACEffect::CGdSpellACEffect: savefile: wrong version!");
    in >> m_ACModifier;
}

int CGdSpellACEffect::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellACEffect::End() {
    // A second call must not undo the change twice: a change of 5 would go +5, -5, -5 and leave
    // the figure 5 short.
    if (IsEnded()) return;
    // By reference: a figure that died meanwhile still gets its armour back.
    if (CGdAspectAttributesBase* armor =
            GetArmor(CGdIdAdministration::GetInstance().GetEntityByRef(GetTargetRecord().Ref))) {
        armor->ModifyBuff(-m_ACModifier);
    }
    CGdSpellBase::End();
}

void CGdSpellACEffect::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_ACModifier;
}

void CGdSpellACEffect::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_ACModifier;
}

void CGdSpellACEffect::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellACEffect");
    out << "ACModifier: " << m_ACModifier << "\n";
    DumpClassFooter(out, "CGdSpellACEffect");
}
