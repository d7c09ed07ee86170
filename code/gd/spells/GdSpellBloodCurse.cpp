/*
 * Turns part of what a figure deals to others back onto that figure. The constructor loads a
 * shield amount and starts the end timer; OnHitDealt sums a blow, takes it off the shield and hits
 * the cursed figure for the amount taken. The spell ends at shield 0 or when the timer calls
 * Trigger. Save, Crc and the loading constructor carry the remaining shield.
 */
#include "GdSpellBloodCurse.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"

namespace {
constexpr uint32_t kBloodCurseShield = 9;
constexpr uint32_t kBloodCurseDuration = 21;
constexpr uint32_t kBloodCurseHitKind = 3;
constexpr uint32_t kBloodCurseDamageKind = 8;
}  // namespace

CGdSpellBloodCurse::CGdSpellBloodCurse(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntityPositioned* entity = GetTarget();
    // Without a target nothing would ever end the spell.
    if (!entity) {
        End();
        return;
    }
    AddHateToSource(HATE_AFFECTED, entity);
    m_DamageShield = GetParameter(kBloodCurseShield);
    TriggerAddDelayed(GetDurationSteps(kBloodCurseDuration), kEndKey);
    ShowBuffEffect(entity);
}

// The damage list is only read here, so the curse does not lessen the blow for the victim, and the
// kind of the blow does not matter.
void CGdSpellBloodCurse::OnHitDealt(CGdEntity* victim, uint32_t, CGdDamageList& damage) {
    if (!victim || IsOwnTarget(*victim)) return;
    const float total = float(SumFloatPairValues(damage));
    const float part = std::min(total, m_DamageShield);
    // A blow of 80 against a shield of 50 gives a part of 50 and leaves exactly 0, which ends the
    // spell; this last part is still dealt below.
    m_DamageShield = float(double(m_DamageShield) - double(part));
    if (m_DamageShield == 0.0f) End();
    if (part == 0.0f) return;
    CGdEntity* own = CGdIdAdministration::GetInstance().GetEntity(GetTargetRecord().Ref.ID);
    auto* placed = dynamic_cast<CGdEntityPositioned*>(own);
    if (!placed || !placed->IsAlive()) return;
    ShowHitEffect(placed);
    CGdDamageList blood{{kBloodCurseDamageKind, part}};
    placed->Hit(0, kBloodCurseHitKind, blood);
}

CGdSpellBloodCurse::CGdSpellBloodCurse(uint32_t spellId, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellBloodCurse::CGdSpellBloodCurse: savefile: wrong version!");
    in >> m_DamageShield;
}

int CGdSpellBloodCurse::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellBloodCurse::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    // Mode 1 stores only the base part; the loading constructor returns early in the same mode, so
    // the two must change together.
    if (mode == 1) return;
    out << kVersion << m_DamageShield;
}

void CGdSpellBloodCurse::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DamageShield;
}

void CGdSpellBloodCurse::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellBloodCurse");
    out << "DamageShield: " << m_DamageShield << "\n";
    DumpClassFooter(out, "CGdSpellBloodCurse");
}
