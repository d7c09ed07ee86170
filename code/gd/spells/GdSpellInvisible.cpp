/*
 * Hides a figure while the spell lives and shows it again from the destructor. The constructor
 * hides the target and schedules the end; the timer and the two hit handlers only call End(), so
 * the figure's state is restored in one place.
 */
#include "GdSpellInvisible.h"

#include <stdexcept>

#include "BaseStream.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"

namespace {
constexpr uint32_t kInvisibleDuration = 21;
}  // namespace

CGdSpellInvisible::CGdSpellInvisible(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    auto* figure = dynamic_cast<CGdFigure*>(target.Ref.GetLivingEntity());
    if (!figure) {
        // Nothing would ever end it.
        End();
        return;
    }
    // The argument sets the state: 1 hides the figure here, 0 in the destructor shows it.
    figure->NotifySpellDestroyed(1);
    TriggerAddDelayed(GetDurationSteps(kInvisibleDuration), kEndKey);
    ShowBuffEffect(figure);
}

CGdSpellInvisible::CGdSpellInvisible(uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    // Mode 1 data holds no version byte, matching Save(); reading one here would shift everything
    // after it in the stream.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellInvisible::CGdSpellInvisible: savefile: wrong version!");
}

CGdSpellInvisible::~CGdSpellInvisible() {
    auto* figure = dynamic_cast<CGdFigure*>(GetTargetRecord().Ref.GetLivingEntity());
    if (!figure) return;
    // Another invisibility on the figure keeps it hidden; this spell's own link may still be there.
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    for (const CGdEntity::SSpellLink& link : figure->GetSpellLinks()) {
        // A link counts only if it is an invisibility, is not this spell and its id still exists.
        // With two such spells on a figure, the first to go returns here and the second reveals
        // it.
        if (link.spellType == kSpellId && link.spellId != GetID() && admin.Exists(link.spellId)) return;
    }
    figure->NotifySpellDestroyed(0);
}

int CGdSpellInvisible::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellInvisible::OnHitReceived(CGdEntity* attacker, uint32_t, CGdDamageList&) {
    // A hit without an attacker, or from a team other than 2 and 3, leaves the figure hidden.
    if (attacker && (attacker->GetTeam() == 3 || attacker->GetTeam() == 2)) End();
}

void CGdSpellInvisible::OnHitDealt(CGdEntity*, uint32_t, CGdDamageList&) {
    End();
}

void CGdSpellInvisible::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode != 1) out << kVersion;
}

void CGdSpellInvisible::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellInvisible");
    DumpClassFooter(out, "CGdSpellInvisible");
}
