/*
 * Raises a figure's walk speed and acceleration for a while and takes the raise back at the end.
 * The constructor applies both changes and arms a delayed trigger; Trigger and the destructor both
 * lead to End, whose IsEnded test keeps the reversal from running twice. The speed change is kept
 * in a saved member, the acceleration change is a constant.
 */
#include "GdSpellFastWalk.h"

#include <stdexcept>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"

namespace {
constexpr int32_t kFastWalkSpeed = 50;
constexpr float kFastWalkAcceleration = 2.0f;
constexpr uint32_t kFastWalkDuration = 21;

CGdFigure* FastWalkFigure(const CGdTarget& target) {
    return dynamic_cast<CGdFigure*>(target.Ref.GetEntity());
}
}  // namespace

CGdSpellFastWalk::CGdSpellFastWalk(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdFigure* figure = FastWalkFigure(target);
    CGdEntityPositioned* caster = GetSource();
    if (!figure || !caster) {
        // Nothing would ever end it.
        End();
        return;
    }
    m_WalkSpeedModifier = kFastWalkSpeed;
    figure->AddWalkSpeedModifier(float(m_WalkSpeedModifier));
    figure->SetAcceleration(figure->GetAcceleration() + kFastWalkAcceleration);
    TriggerAddDelayed(GetDurationSteps(kFastWalkDuration), kEndKey);
    ShowBuffEffect(caster);
}

CGdSpellFastWalk::CGdSpellFastWalk(uint32_t spellId, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    // Save writes no fields of this class in mode 1, so nothing may be read here either.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellFastWalk::CGdSpellFastWalk: savefile: wrong version!");
    in >> m_WalkSpeedModifier;
}

CGdSpellFastWalk::~CGdSpellFastWalk() {
    // Covers a spell deleted before its time ran out; after a normal end the call does nothing.
    CGdSpellFastWalk::End();
}

int CGdSpellFastWalk::Trigger(uint32_t key) {
    if (key != kEndKey) {
        AssertFailedMsg("GdSpellFastWalk", 127, "",
                        "CGdSpellFastWalk::Trigger: illegal TriggerReason (Reason: %u)", key);
    }
    End();
    return 1;
}

void CGdSpellFastWalk::End() {
    if (IsEnded()) return;
    if (CGdFigure* figure = FastWalkFigure(GetTargetRecord())) {
        // The stored amount is negated, not the constant, so a loaded spell takes back what its
        // record says: +50 is undone by -50.
        figure->AddWalkSpeedModifier(-float(m_WalkSpeedModifier));
        // Must use the same constant as the constructor: an acceleration of 5 goes to 7 and back
        // to 5.
        figure->SetAcceleration(figure->GetAcceleration() - kFastWalkAcceleration);
    }
    CGdSpellBase::End();
}

void CGdSpellFastWalk::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_WalkSpeedModifier;
}

void CGdSpellFastWalk::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_WalkSpeedModifier;
}

void CGdSpellFastWalk::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellFastWalk");
    out << "WalkSpeedModifier: " << int(m_WalkSpeedModifier) << "\n";
    DumpClassFooter(out, "CGdSpellFastWalk");
}
