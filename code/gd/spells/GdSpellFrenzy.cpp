/*
 * Strengthens the blows of its target from a limited pool and offers a fight speed bonus. The
 * constructor reads the amounts, flags the figure and arms the delayed end. Each blow reported to
 * OnHitDealt first spends the current bonus, then raises it for the next blow. The spell ends
 * through Trigger when its time is over or through OnHitDealt when the pool is empty, and End
 * takes the flag away.
 */
#include "GdSpellFrenzy.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"

namespace {
constexpr uint32_t kFrenzyFlag = CGdFigure::FLAG_TIME_FACTORS;
constexpr uint32_t kFrenzyCap = 51;
constexpr uint32_t kFrenzyIncrement = 52;
constexpr uint32_t kFrenzyContingent = 50;
constexpr uint32_t kFrenzyFightSpeed = 31;
constexpr uint32_t kFrenzyDuration = 21;
}  // namespace

CGdSpellFrenzy::CGdSpellFrenzy(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntityPositioned* entity = GetTarget();
    // Without a target nothing would ever end the spell.
    if (!entity) {
        End();
        return;
    }
    // Only a figure has the flag; another target still gets the damage bonus.
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) figure->AddFlags(kFrenzyFlag);
    m_DamageAdditionalCap = GetParameter(kFrenzyCap);
    m_DamageAdditionalIncrement = GetParameter(kFrenzyIncrement);
    m_DamageContingent = GetParameter(kFrenzyContingent);
    m_FightSpeedBonusPercent = GetParameter(kFrenzyFightSpeed);
    TriggerAddDelayed(GetDurationSteps(kFrenzyDuration), kEndKey);
    ShowBuffEffect(entity);
}

CGdSpellFrenzy::CGdSpellFrenzy(uint32_t spellId, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellFrenzy::CGdSpellFrenzy: savefile: wrong version!");
    in >> m_DamageAdditionalCap >> m_DamageAdditionalCurrent >> m_DamageAdditionalIncrement >>
        m_DamageContingent >> m_FightSpeedBonusPercent;
}

int CGdSpellFrenzy::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellFrenzy::End() {
    // Only the first End clears the flag, so a repeated call cannot remove one that was set again
    // since.
    if (!IsEnded()) {
        if (auto* figure = dynamic_cast<CGdFigure*>(GetTarget())) figure->ClearFlags(kFrenzyFlag);
    }
    CGdSpellBase::End();
}

void CGdSpellFrenzy::OnHitDealt(CGdEntity* victim, uint32_t, CGdDamageList& damage) {
    // A blow without a victim, or against the spell's own target, neither spends the pool nor
    // raises the bonus.
    if (IsEnded() || !victim || IsOwnTarget(*victim)) return;
    for (SGdDamage& entry : damage) {
        if (entry.kind != 1) continue;
        // With increment 5, cap 12 and a pool of 20, four blows of one type-1 entry each add 0, 5,
        // 10 and 5: the last would add 12 but finds only 5 left, and the spell ends.
        const float add = std::min(m_DamageAdditionalCurrent, m_DamageContingent);
        m_DamageContingent = float(double(m_DamageContingent) - double(add));
        entry.amount = float(double(entry.amount) + double(add));
        // Exactly 0 is reached because the minimum picks the pool itself once the bonus is larger.
        if (m_DamageContingent == 0.0f) {
            End();
            break;
        }
    }
    ShowHitEffect(victim);
    // Raised after the loop, so all entries of one blow use the same bonus, and a blow without
    // type-1 damage raises it too.
    m_DamageAdditionalCurrent =
        std::min(float(double(m_DamageAdditionalCurrent) + double(m_DamageAdditionalIncrement)),
                 m_DamageAdditionalCap);
}

void CGdSpellFrenzy::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // The loading constructor reads these five values in the same order; a change here needs the
    // same change there and a new version.
    out << kVersion << m_DamageAdditionalCap << m_DamageAdditionalCurrent << m_DamageAdditionalIncrement
        << m_DamageContingent << m_FightSpeedBonusPercent;
}

void CGdSpellFrenzy::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DamageAdditionalCap << m_DamageAdditionalCurrent << m_DamageAdditionalIncrement
             << m_DamageContingent << m_FightSpeedBonusPercent;
}

void CGdSpellFrenzy::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellFrenzy");
    // The game's dump writes this label without its colon.
    out << "DamageAdditionalCap " << m_DamageAdditionalCap << "\n";
    out << "DamageAdditionalCurrent: " << m_DamageAdditionalCurrent << "\n";
    out << "DamageAdditionalIncrement: " << m_DamageAdditionalIncrement << "\n";
    out << "DamageContingent: " << m_DamageContingent << "\n";
    out << "FightSpeedBonusPercent: " << m_FightSpeedBonusPercent << "\n";
    DumpClassFooter(out, "CGdSpellFrenzy");
}
