#include "GdSpellFrailty.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"

namespace {
constexpr uint32_t kFrailtyShield = 9;
constexpr uint32_t kFrailtyPercent = 31;
constexpr uint32_t kFrailtyDuration = 21;
constexpr uint32_t kFrailtyMaxLevel = 22;
}  // namespace

CGdSpellFrailty::CGdSpellFrailty(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntityPositioned* entity = GetTarget();
    // Without a figure to act on nothing would ever end the spell.
    if (!entity || entity->GetCategory() != CATEGORY_FIGURE) {
        End();
        return;
    }
    if (entity->GetLevel() > uint16_t(int64_t(GetParameter(kFrailtyMaxLevel)))) {
        AddHateToSource(HATE_RESISTED, entity);
        ShowResistEffect(entity);
        End();
        return;
    }
    AddHateToSource(HATE_AFFECTED, entity);
    m_DamageShield = GetParameter(kFrailtyShield);
    m_DamageAdditionalPercent = GetParameter(kFrailtyPercent);
    TriggerAddDelayed(GetDurationSteps(kFrailtyDuration), kEndKey);
    ShowBuffEffect(entity);
}

void CGdSpellFrailty::OnHitReceived(CGdEntity* attacker, uint32_t, CGdDamageList& damage) {
    if (IsEnded() || !attacker || IsOwnTarget(*attacker)) return;
    for (SGdDamage& entry : damage) {
        const float share = float(double(entry.amount) * double(m_DamageAdditionalPercent) * 0.01);
        const float part = std::min(share, m_DamageShield);
        m_DamageShield = float(double(m_DamageShield) - double(part));
        entry.amount = float(double(entry.amount) + double(part));
        if (m_DamageShield == 0.0f) {
            End();
            break;
        }
    }
}

CGdSpellFrailty::CGdSpellFrailty(uint32_t spellId, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellFrailty::CGdSpellFrailty: savefile: wrong version!");
    in >> m_DamageShield >> m_DamageAdditionalPercent;
}

int CGdSpellFrailty::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellFrailty::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_DamageShield << m_DamageAdditionalPercent;
}

void CGdSpellFrailty::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DamageShield << m_DamageAdditionalPercent;
}

void CGdSpellFrailty::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellFrailty");
    out << "DamageShield: " << m_DamageShield << "\n";
    out << "DamageAdditionalPercent: " << m_DamageAdditionalPercent << "\n";
    DumpClassFooter(out, "CGdSpellFrailty");
}
