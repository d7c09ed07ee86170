/*
 * Holds an entity's numeric pools as Current plus three parts whose sum gives the maximum, and
 * builds health, mana and armour class on that. SetBaseValue and its siblings take the old maximum
 * first and then rescale Current by it, while damage and regeneration go through ModifyCurrent,
 * which cuts at the virtual GetMaximum, so that mana's reserve counts there too. A figure's health
 * and any mana add a delayed trigger when newly made. Saving and loading run base first: a derived
 * class puts its own version byte behind the base's fields, and the reader must take them in the
 * same order.
 */
#include "GdAspectAttributes.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdEntity.h"
#include "GdRandomGenerator.h"
#include "GdReadReplacements.h"
#include "GdTriggerManager.h"
#include "GtRandom.h"

namespace {
uint8_t ReadVersion(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    return version;
}

// `close` ends the text behind the current version. Callers pass a line break or a bracket, so the
// messages differ in their last character.
std::string VersionText(const char* where, uint8_t version, uint8_t current, const char* close) {
    return std::string(where) + ": save, unhandled version! (Version: " + std::to_string(version) +
           " / Current: " + std::to_string(current) + close;
}

// Crc is virtual, so the number covers the fields of the object's real class: a mana's dump prints
// the same value in its own block and in the nested base block.
uint32_t CrcOf(const CGdAspect& aspect) {
    CBaseChecksum32 crc;
    aspect.Crc(crc);
    return crc.GetRegister();
}
}  // namespace

CGdAspectAttributesBase::CGdAspectAttributesBase(CGdEntity& owner, int32_t type, float base, float equip,
                                                 float buff)
    : CGdAspect(owner, type), m_Current(float(double(base) + equip + buff)), m_Base(base), m_Equip(equip), m_Buff(buff) {}

CGdAspectAttributesBase::CGdAspectAttributesBase(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode,
                                                 CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, type, in, mode, links) {
    // A mode 1 record ends with the CGdAspect part, so the fields keep their initial zeros. Save
    // stops at the same point.
    if (mode == 1) return;
    const uint8_t version = ReadVersion(in);
    // Each version must take exactly the fields it was written with, because a derived constructor
    // reads its own version byte from the same stream right afterwards. That is why the count is
    // read even though it is then cleared.
    if (version == 2) {
        in >> m_Current >> m_Base >> m_Equip >> m_Buff >> m_SwitchOffRegenCount;
        // The effects that stopped regeneration are not restored with their counts.
        m_SwitchOffRegenCount = 0;
    } else if (version == 1) {
        in >> m_Current >> m_Base >> m_Equip >> m_Buff;
    } else {
        throw std::runtime_error(
            VersionText("CGdAspectAttributesBase::CGdAspectAttributesBase", version, kVersion, "\n"));
    }
    // An infinite part makes the rescale below inf / inf, a NaN Current stays NaN: either would reach every
    // hit, regeneration and checksum.
    CGdReadReplacements replaced;
    replaced.KeepWithin("Base", m_Base, -kValueLimit, kValueLimit, 0.0f);
    replaced.KeepWithin("Equip", m_Equip, -kValueLimit, kValueLimit, 0.0f);
    replaced.KeepWithin("Buff", m_Buff, -kValueLimit, kValueLimit, 0.0f);
    // Checked after the three parts, because its fallback is their sum and must be built from
    // values already replaced.
    replaced.KeepWithin("Current", m_Current, -kValueLimit, kValueLimit,
                        float(double(m_Base) + m_Equip + m_Buff));
    ReportReplaced(replaced, __LINE__, "CGdAspectAttributesBase::CGdAspectAttributesBase");
    // With the full sum as the old maximum the ratio is 1, so this only cuts: Current 120 on a sum
    // of 100 becomes 100. GetMaximum resolves to the base version inside this constructor, so a
    // mana's ReservedPet, not yet read, plays no part.
    RescaleCurrent(GetFullSum());
}

void CGdAspectAttributesBase::ReportReplaced(const CGdReadReplacements& replaced, int line,
                                             const char* function) const {
    replaced.Report(".\\GdAspectAttributes.cpp", line, function, "impossible value",
                    "ID: " + std::to_string(GetOwner()->GetID()) +
                        " / Category: " + std::to_string(GetOwner()->GetCategory()) +
                        " / Aspect: " + std::to_string(GetType()));
}

float CGdAspectAttributesBase::GetFullSum() const {
    // Added in double and narrowed once, so that large parts that cancel out lose less than in
    // float steps.
    const float sum = float(double(m_Base) + m_Equip + m_Buff);
    // Written as a test for above 0 so that a NaN sum also gives 0.
    return sum > 0.0f ? sum : 0.0f;
}

float CGdAspectAttributesBase::GetMaximum() const {
    return GetFullSum();
}

// With Current 40 and a maximum of 100, a delta of -60 ends at 0 and one of 90 ends at 100.
float CGdAspectAttributesBase::ModifyCurrent(float delta) {
    m_Current = float(double(m_Current) + delta);
    if (m_Current < 0.0f) m_Current = 0.0f;
    const float maximum = GetMaximum();
    if (m_Current > maximum) m_Current = maximum;
    return m_Current;
}

// The percentage is taken of the virtual maximum: a mana with a full sum of 100 and 20 reserved
// gets 40 for 50 percent.
void CGdAspectAttributesBase::SetCurrentPercent(uint8_t percent) {
    m_Current = float(double(GetMaximum()) * percent * 0.01);
}

void CGdAspectAttributesBase::SetRegenerationBlocked(bool flag) {
    if (!flag) {
        ++m_SwitchOffRegenCount;
    } else if (m_SwitchOffRegenCount != 0) {
        // The count is unsigned: going below 0 would wrap to a huge number and block regeneration.
        // A true without a matching false can arrive after loading, which clears the count.
        --m_SwitchOffRegenCount;
    }
}

// `oldMaximum` must be taken before the part changes. Current 50 of 200 becomes 75 when the
// maximum rises to 300.
void CGdAspectAttributesBase::RescaleCurrent(float oldMaximum) {
    const float maximum = GetMaximum();
    // There is no share to keep of an empty maximum, and the division below would be by zero, so
    // the pool starts full.
    if (oldMaximum == 0.0f) {
        m_Current = maximum;
        return;
    }
    // The cut matters when Current stood above the old maximum, as SetCurrent allows: 250 of 200
    // rescaled to 300 would give 375 and is held at 300.
    m_Current = std::min(float(double(m_Current) / oldMaximum * maximum), maximum);
}

void CGdAspectAttributesBase::SetBaseValue(float value) {
    const float old = GetMaximum();
    m_Base = value;
    RescaleCurrent(old);
}

void CGdAspectAttributesBase::SetEquipValue(float value) {
    const float old = GetMaximum();
    m_Equip = value;
    RescaleCurrent(old);
}

// With Base 100, Equip 20 and Current 60, a delta of 40 lifts the maximum from 120 to 160 and
// Current to 80.
float CGdAspectAttributesBase::ModifyBaseValue(float delta) {
    const float old = GetMaximum();
    m_Base = float(double(m_Base) + delta);
    RescaleCurrent(old);
    return m_Base;
}

// A buff that brings the sum to 0 also brings Current to 0. When it is taken back, RescaleCurrent
// sees an old maximum of 0 and fills Current up, whatever its share was before.
float CGdAspectAttributesBase::ModifyBuff(float delta) {
    const float old = GetMaximum();
    m_Buff = float(double(m_Buff) + delta);
    RescaleCurrent(old);
    return m_Buff;
}

// The ratio is damage in percent of the maximum, not of Current. With a maximum of 200, damage 50
// gives 25 and is critical whatever was drawn, 34 gives 17 and needs a draw of at most 33, 20
// gives 10 and needs at most 20, and less is never critical.
bool CGdAspectAttributesBase::IsCriticalHit(float damage) {
    const double ratio = double(damage) * 100.0 / GetMaximum();
    // Drawn on every call so that peers stay in step whatever the ratio.
    const uint16_t r = CGdRandomGenerator::GetInstance().GetRandom().Next(100);
    if (ratio >= 25.0) return true;
    if (ratio >= 17.0) return r <= 33;
    if (ratio >= 10.0) return r <= 20;
    return false;
}

void CGdAspectAttributesBase::Regenerate(float amount, bool mana, float boost) {
    // The negated test also turns away a NaN amount, which would otherwise end up in Current.
    if (!(amount > 0.0f)) return;
    // Factors add up and do not multiply: two abilities of 0.5 each give 2.0, so amount 10 with
    // boost 1.5 adds 30 before the cut in ModifyCurrent.
    double factor = 1.0;
    for (const CGdAbilityBase* ability : GetOwner()->GetAbilities()) {
        if (!ability->IsRegeneration()) continue;
        factor += mana ? ability->GetManaRegenerationFactor() : ability->GetHealthRegenerationFactor();
    }
    ModifyCurrent(float(factor * amount * boost));
}

// The order of the fields is part of the checksum, so moving or adding one changes its value.
void CGdAspectAttributesBase::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Current << m_Base << m_Equip << m_Buff << m_SwitchOffRegenCount;
}

void CGdAspectAttributesBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    // kVersion is the base's own constant here, also for derived objects that define another. The
    // order must match the version 2 branch of the loading constructor.
    out << kVersion << m_Current << m_Base << m_Equip << m_Buff << m_SwitchOffRegenCount;
}

void CGdAspectAttributesBase::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectAttributesBase #\n";
    out << "Crc: " << unsigned(CrcOf(*this)) << "\n";
    CGdAspect::DebugDump(out);
    out << "Current: " << m_Current << "\n";
    out << "Base: " << m_Base << "\n";
    out << "Equip: " << m_Equip << "\n";
    out << "Buff: " << m_Buff << "\n";
    out << "SwitchOffRegenCount: " << unsigned(m_SwitchOffRegenCount) << "\n";
    out << "# \\AspectAttributesBase #\n";
}

CGdAspectHealth::CGdAspectHealth(CGdEntity& owner, float base, float equip, float buff)
    : CGdAspectAttributesBase(owner, TYPE_HEALTH, base, equip, buff) {
    // Without this first trigger nothing here would start the regeneration of a figure's health.
    if (owner.GetCategory() == CGdEntity::CATEGORY_FIGURE) {
        CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRegenerationDelay, kRegenerationKey);
    }
}

CGdAspectHealth::CGdAspectHealth(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CGdAspectAttributesBase(owner, TYPE_HEALTH, in, mode, links) {
    // The own part exists in mode 2 only, while the base skips its part in mode 1 only. Save tests
    // the same way, and both must change together.
    if (mode != 2) return;
    const uint8_t version = ReadVersion(in);
    if (version != kVersion) {
        throw std::runtime_error(VersionText("CGdAspectHealth::CGdAspectHealth", version, kVersion, ")"));
    }
}

void CGdAspectHealth::RegenerateFigure(float amount) {
    // Comparing floats exactly works because ModifyCurrent stores the maximum itself when it cuts.
    if (IsRegenerationBlocked() || GetCurrent() == GetMaximum()) return;
    Regenerate(amount, false);
}

void CGdAspectHealth::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspectAttributesBase::Save(out, mode, links);
    if (mode != 2) return;
    out << kVersion;
}

void CGdAspectHealth::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdAspectHealth #\n";
    out << "Crc: " << unsigned(CrcOf(*this)) << "\n";
    CGdAspectAttributesBase::DebugDump(out);
    out << "# \\CGdAspectHealth #\n";
}

CGdAspectMana::CGdAspectMana(CGdEntity& owner, float base, float equip, float buff)
    : CGdAspectAttributesBase(owner, TYPE_MANA, base, equip, buff) {
    // Added for an owner of any category, unlike health.
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRegenerationDelay, kRegenerationKey);
}

CGdAspectMana::CGdAspectMana(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspectAttributesBase(owner, TYPE_MANA, in, mode, links) {
    if (mode != 2) return;
    const uint8_t version = ReadVersion(in);
    if (version == 2) {
        in >> m_ReservedPet;
    } else if (version != 1) {
        throw std::runtime_error(VersionText("CGdAspectMana::CGdAspectMana", version, kVersion, ")"));
    }
    // A NaN one makes the maximum NaN, which holds Current nowhere: regeneration would raise it without end.
    CGdReadReplacements replaced;
    replaced.KeepWithin("ReservedPet", m_ReservedPet, -kValueLimit, kValueLimit, 0.0f);
    ReportReplaced(replaced, __LINE__, "CGdAspectMana::CGdAspectMana");
}

// Needs no test for a full pool, as ModifyCurrent cuts whatever is too much.
void CGdAspectMana::RegenerateFigure(float amount, float boost) {
    Regenerate(amount, true, boost);
}

// A full sum of 120 with 30 reserved leaves 90, which the base's clamping, rescaling and critical
// hit test then use.
float CGdAspectMana::GetMaximum() const {
    return float(double(GetFullSum()) - m_ReservedPet);
}

float CGdAspectMana::ModifyReservedPet(float delta) {
    m_ReservedPet = float(double(m_ReservedPet) + delta);
    if (m_ReservedPet < 0.0f) m_ReservedPet = 0.0f;
    // The bound is the full sum, since GetMaximum already has the reserve taken off. With a sum of
    // 100 and 30 reserved, a delta of 90 ends at 100 and leaves a maximum of 0. Current is not
    // touched here.
    const float full = GetFullSum();
    if (m_ReservedPet > full) m_ReservedPet = full;
    return m_ReservedPet;
}

void CGdAspectMana::Crc(CBaseStreamOutput& checksum) const {
    CGdAspectAttributesBase::Crc(checksum);
    checksum << m_ReservedPet;
}

void CGdAspectMana::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspectAttributesBase::Save(out, mode, links);
    if (mode != 2) return;
    // The reserve follows the version byte, where the loading constructor's version 2 branch
    // expects it.
    out << kVersion << m_ReservedPet;
}

void CGdAspectMana::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectMana #\n";
    out << "Crc: " << unsigned(CrcOf(*this)) << "\n";
    CGdAspectAttributesBase::DebugDump(out);
    out << "ReservedPet: " << m_ReservedPet << "\n";
    out << "# \\AspectMana #\n";
}

CGdAspectArmorClass::CGdAspectArmorClass(CGdEntity& owner, float base, float equip, float buff)
    : CGdAspectAttributesBase(owner, TYPE_ARMOR_CLASS, base, equip, buff) {}

CGdAspectArmorClass::CGdAspectArmorClass(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdAspectAttributesBase(owner, TYPE_ARMOR_CLASS, in, mode, links) {
    if (mode != 2) return;
    const uint8_t version = ReadVersion(in);
    if (version != kVersion) {
        throw std::runtime_error(
            VersionText("CGdAspectArmorClass::CGdAspectArmorClass", version, kVersion, "\n"));
    }
}

// Does nothing for any key, and the constructors here add no trigger for it.
int CGdAspectArmorClass::Trigger(uint32_t) {
    return 1;
}

void CGdAspectArmorClass::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspectAttributesBase::Save(out, mode, links);
    if (mode != 2) return;
    out << kVersion;
}

void CGdAspectArmorClass::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectArmorClass #\n";
    out << "Crc: " << unsigned(CrcOf(*this)) << "\n";
    CGdAspectAttributesBase::DebugDump(out);
    out << "# \\AspectArmorClass #\n";
}
