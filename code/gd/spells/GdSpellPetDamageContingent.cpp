/*
 * Counts down an allowance with the damage its target deals and destroys the target when nothing
 * is left. The cast constructor fills the allowance from a parameter, OnHitDealt draws on it, and
 * the save record and checksum carry the remainder.
 */
#include "GdSpellPetDamageContingent.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"

namespace {
constexpr uint32_t kPetContingent = 50;
constexpr uint32_t kPetHitKind = 1;
constexpr uint32_t kPetDamageKind = 3;
constexpr float kPetDestroyingDamage = 300000.0f;
}  // namespace

CGdSpellPetDamageContingent::CGdSpellPetDamageContingent(uint32_t source, uint8_t sourceTeam, float power,
                                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    if (!GetTarget()) {
        End();
        return;
    }
    m_DamageContingent = GetParameter(kPetContingent);
}

void CGdSpellPetDamageContingent::OnHitDealt(CGdEntity*, uint32_t, CGdDamageList& damage) {
    CGdEntityPositioned* pet = GetTarget();
    if (IsEnded() || !pet) return;
    const float total = float(SumFloatPairValues(damage));
    // Taking no more than the remainder makes the last subtraction exactly 0, so the test against
    // 0.0f below works. From 100, a hit of 60 leaves 40, and a hit of 70 then takes just 40 and
    // destroys the pet.
    const float part = std::min(total, m_DamageContingent);
    m_DamageContingent = float(double(m_DamageContingent) - double(part));
    if (m_DamageContingent != 0.0f) return;
    // Ended before the destroying hit, so a call that comes back here during that hit returns at
    // the IsEnded test.
    End();
    CGdDamageList destroy{{kPetDamageKind, kPetDestroyingDamage}};
    pet->Hit(0, kPetHitKind, destroy);
}

CGdSpellPetDamageContingent::CGdSpellPetDamageContingent(uint32_t spellId, CBaseStreamInput& in, int mode,
                                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    // Mode 1 carries no record of this class; Save skips it the same way, and both sides must stay
    // in step.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error(
            "CGdSpellPetDamageContingent::CGdSpellPetDamageContingent: savefile: wrong version!");
    in >> m_DamageContingent;
}

int CGdSpellPetDamageContingent::Trigger(uint32_t) {
    return 1;
}

void CGdSpellPetDamageContingent::Save(CBaseStreamOutput& out, int mode,
                                       CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_DamageContingent;
}

void CGdSpellPetDamageContingent::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DamageContingent;
}

void CGdSpellPetDamageContingent::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellPetDamageContingent");
    out << "DamageContingent: " << m_DamageContingent << "\n";
    DumpClassFooter(out, "CGdSpellPetDamageContingent");
}
