#include "GdSpellBitingWrath.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"

namespace {
constexpr uint32_t kBitingWrathShield = 9;
constexpr uint32_t kBitingWrathPercent = 31;
constexpr uint32_t kBitingWrathDuration = 21;
}  // namespace

CGdSpellBitingWrath::CGdSpellBitingWrath(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntityPositioned* entity = GetTarget();
    if (!entity || entity->GetCategory() != CATEGORY_FIGURE) {
        End();
        return;
    }
    m_DamageShield = GetParameter(kBitingWrathShield);
    m_DamageAdditionalPercent = GetParameter(kBitingWrathPercent);
    TriggerAddDelayed(GetDurationSteps(kBitingWrathDuration), kEndKey);
    ShowBuffEffect(entity);
}

void CGdSpellBitingWrath::OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) {
    if (IsEnded() || !victim || IsOwnTarget(*victim) || (kind != 1 && kind != 2)) return;
    for (SGdDamage& entry : damage) {
        if (entry.kind != 1) continue;
        const float share = float(double(entry.amount) * double(m_DamageAdditionalPercent) * 0.01);
        const float part = std::min(share, m_DamageShield);
        m_DamageShield = float(double(m_DamageShield) - double(part));
        const float rest = float(double(entry.amount) - double(part));
        entry.amount = part;
        if (rest >= 0.0f) Heal(GetTarget(), rest, false);
        if (m_DamageShield == 0.0f) End();
    }
}

CGdSpellBitingWrath::CGdSpellBitingWrath(uint32_t spellId, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellBitingWrath::CGdSpellBitingWrath: savefile: wrong version!");
    in >> m_DamageShield >> m_DamageAdditionalPercent;
}

int CGdSpellBitingWrath::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellBitingWrath::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_DamageShield << m_DamageAdditionalPercent;
}

void CGdSpellBitingWrath::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DamageShield << m_DamageAdditionalPercent;
}

void CGdSpellBitingWrath::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellBitingWrath");
    out << "DamageShield: " << m_DamageShield << "\n";
    out << "DamageAdditionalPercent: " << m_DamageAdditionalPercent << "\n";
    DumpClassFooter(out, "CGdSpellBitingWrath");
}
