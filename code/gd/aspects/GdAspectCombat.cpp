/*
 * Builds, saves, checksums and dumps the record of a combat aspect, and makes the state changes
 * that need no target search. SwitchCombat counts nested requests and schedules or removes the
 * evaluation trigger, while StopCombat drops the current targets and schedules the later step out
 * of Leave. Listeners hear of a state before it is stored. Save and ReadSaveGameRecord go through
 * the same fields in the same order, so a change to one needs the same change in the other and a
 * higher kVersion.
 */
#include "GdAspectCombat.h"

#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdCombatValues.h"
#include "GdEntity.h"
#include "GdGameServices.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdTriggerManager.h"

uint32_t CGdAspectCombat::s_LiveCount = 0;
uint32_t CGdAspectCombat::s_TurnOffAll = 0;

CGdAspectCombat::SLiveCount::SLiveCount() {
    ++s_LiveCount;
}

// The counter is the first member declared, so it is destroyed after the others: the tuning values
// are still loaded while the aspect's destructor tells its listeners.
CGdAspectCombat::SLiveCount::~SLiveCount() {
    if (--s_LiveCount != 0) return;
    CGdCombatValues::Get().ForgetLoaded();
    s_TurnOffAll = 0;
}

CGdAspectCombat::CGdAspectCombat(CGdEntity& owner) : CGdAspect(owner, TYPE_COMBAT) {
    m_Current.Reset();
    m_BestCombat.Reset();
    // The listener list is still empty here, so this only stores the state.
    SetState(STATE_IDLE);
    // SwitchOffCount starts at 1, so this one call brings it to 0 and schedules the first
    // evaluation.
    SwitchCombat(1);
    CGdCombatValues::Get().LoadCombatValues();
    const uint8_t unitFlags = IGdEntityClasses::Get().GetRTSUnitFlags(owner);
    // Unit flags 0x30, for example, give both pet bits, 0x30000.
    if (unitFlags & 0x10) m_AttributeFlags |= ATTRIBUTE_PET_OF_MASTER;
    if (unitFlags & 0x20) m_AttributeFlags |= ATTRIBUTE_PET_WITH_MASTER;
}

CGdAspectCombat::CGdAspectCombat(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_COMBAT, in, mode, links) {
    s_TurnOffAll = 0;
    CGdCombatValues::Get().LoadCombatValues();
    // SwitchOffCount keeps its initial 1 on this path, so a single later SwitchCombat(1) is enough
    // to switch combat on.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version < 1 || version > kVersion) {
        throw std::runtime_error("CGdAspectCombat::CGdAspectCombat: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kVersion) + ")");
    }
    ReadSaveGameRecord(in, version);
    if (links) links->LoadSourceInfo(&m_Listeners, "CGdAspectCombat::Constructor");
}

// Fields added by later versions sit in the middle of the record, so each is read at its own place
// under a version test. A version 2 record, for example, has UserForceAttack but neither
// TurnOffAll nor the blocked list. The state is stored directly, without telling listeners.
void CGdAspectCombat::ReadSaveGameRecord(CBaseStreamInput& in, uint8_t version) {
    in >> m_Trigger >> m_TriggerActive >> m_SwitchOffCount >> m_AttributeFlags >> m_StateFlags >>
        m_BestTargetSet >> m_BestAttackSet >> m_ManualAttack >> m_On;
    // This is the shared value, so the aspect loaded last decides it for all of them.
    if (version >= 4) in >> s_TurnOffAll;
    CGdCombatOption best;
    in >> best.Rank >> best.Spell;
    best.Attack.Load(in);
    best.Target.Load(in);
    m_BestCombat = best;
    m_UserTarget.Load(in);
    if (version >= 2) in >> m_UserForceAttack;
    uint32_t sensed = 0;
    in >> sensed;
    for (uint32_t i = 0; i < sensed; ++i) {
        uint32_t id = 0;
        uint32_t step = 0;
        in >> id >> step;
        m_Sensed[id] = step;
    }
    // Versions 1 and 2 end with the sensed map, and reading on would take bytes that belong to
    // whatever follows.
    if (version < 3) return;
    uint32_t blocked = 0;
    in >> blocked;
    for (uint32_t i = 0; i < blocked; ++i) {
        SBlocked entry;
        entry.Entity.Load(in);
        in >> entry.Step;
        m_Blocked.push_back(entry);
    }
}

CGdAspectCombat::~CGdAspectCombat() {
    Notify(&CGdAspectCombatStateChangeListener::OnCombatAspectDestroyed);
}

// Gives 1 to 10 steps, for example 8 for owner id 37. Aspects switched on in the same step thus
// spread their evaluations over the ten steps of the evaluation period.
uint32_t CGdAspectCombat::FirstDelay() const {
    return GetOwnerRef().ID % 10 + 1;
}

// A listener that asks GetState while being told still gets the old state. Listeners are told even
// when the state stays the same, and an unlisted value is stored silently.
void CGdAspectCombat::SetState(uint32_t state) {
    switch (state) {
        case STATE_FIGHT:
        case STATE_HOLD:
            Notify(&CGdAspectCombatStateChangeListener::OnCombatStateFight);
            break;
        case STATE_IDLE:
        case STATE_LEAVE:
            Notify(&CGdAspectCombatStateChangeListener::OnCombatStateIdle);
            break;
        case STATE_ALERT:
            Notify(&CGdAspectCombatStateChangeListener::OnCombatStateAlert);
            break;
        default:
            break;
    }
    m_StateFlags = state;
}

void CGdAspectCombat::SwitchCombat(int32_t on) {
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    if (on == 0) {
        // Only the outermost switch-off removes the trigger. Two offs take the count from 0 to 2,
        // and it takes two ons to start combat again.
        if (m_SwitchOffCount == 0) {
            m_On = 0;
            clock.TriggerRemove(this, kEvaluationKey);
            m_Trigger = 0;
        }
        ++m_SwitchOffCount;
        return;
    }
    // An unpaired switch-on wraps the counter and leaves combat off.
    if (--m_SwitchOffCount != 0) return;
    m_On = 1;
    // While an evaluation runs, scheduling here would leave two key 5 triggers pending; setting
    // Trigger below is enough for it to re-arm.
    if (!m_TriggerActive) clock.TriggerAddDelayed(this, FirstDelay(), kEvaluationKey);
    m_Trigger = 1;
}

void CGdAspectCombat::StopCombat() {
    if (m_StateFlags == STATE_FIGHT || m_StateFlags == STATE_HOLD) {
        Notify(&CGdAspectCombatStateChangeListener::OnCombatStateIdle);
        m_StateFlags = STATE_LEAVE;
        CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
        // Removing a pending leave trigger first restarts the five-step wait and keeps a single
        // one scheduled.
        clock.TriggerRemove(this, kLeaveKey);
        clock.TriggerAddDelayed(this, kLeaveDelay, kLeaveKey);
    }
    m_UserTarget.Ref.Clear();
    m_UserForceAttack = 0;
    m_BestCombat.Reset();
}

void CGdAspectCombat::ForgetEntity(const CGdEntityRef& entity) {
    // The option is useless without its target and is reset whole, while UserTarget loses just its
    // reference.
    if (m_BestCombat.Target.Ref == entity) m_BestCombat.Reset();
    if (m_UserTarget.Ref == entity) m_UserTarget.Ref.Clear();
}

void CGdAspectCombat::AddStateChangeListener(CGdAspectCombatStateChangeListener* listener,
                                             const char* description) {
    m_Listeners.Add(listener, description);
}

bool CGdAspectCombat::HasStateChangeListener(const CGdAspectCombatStateChangeListener* listener) const {
    return m_Listeners.Has(listener);
}

void CGdAspectCombat::RemoveStateChangeListener(const CGdAspectCombatStateChangeListener* listener) {
    m_Listeners.Remove(listener);
}

void CGdAspectCombat::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    // Modes other than 2 write the base part alone.
    if (mode != 2) return;
    out << kVersion << m_Trigger << m_TriggerActive << m_SwitchOffCount << m_AttributeFlags << m_StateFlags
        << m_BestTargetSet << m_BestAttackSet << m_ManualAttack << m_On << s_TurnOffAll;
    out << m_BestCombat.Rank << m_BestCombat.Spell;
    m_BestCombat.Attack.Save(out);
    m_BestCombat.Target.Save(out);
    m_UserTarget.Save(out);
    // Sizes are written as 32-bit values because the reader takes them back as uint32_t.
    out << m_UserForceAttack << uint32_t(m_Sensed.size());
    for (const auto& [id, step] : m_Sensed) out << id << step;
    out << uint32_t(m_Blocked.size());
    for (const SBlocked& entry : m_Blocked) {
        entry.Entity.Save(out);
        out << entry.Step;
    }
    if (links) m_Listeners.SaveLinks(*links, "CGdAspectCombat::Save");
}

// Order matters, as the values are fed one after another. StyleFlags, ChangeJobChain and
// CombatSuppressed count here although Save does not write them.
void CGdAspectCombat::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    for (const auto& [id, step] : m_Sensed) checksum << id << step;
    for (const SBlocked& entry : m_Blocked) {
        entry.Entity.Save(checksum);
        checksum << entry.Step;
    }
    checksum << m_Trigger << m_TriggerActive << m_SwitchOffCount << m_AttributeFlags << m_StateFlags
             << m_StyleFlags << m_BestTargetSet << m_BestAttackSet << m_ManualAttack << m_On
             << m_BestCombat.Rank << m_BestCombat.Spell;
    m_BestCombat.Attack.Crc(checksum);
    m_BestCombat.Target.Crc(checksum);
    m_UserTarget.Crc(checksum);
    checksum << m_UserForceAttack << m_ManualAttack << m_ChangeJobChain << uint32_t(m_Sensed.size())
             << m_CombatSuppressed;
    CGdCombatValues::Get().Crc(checksum);
}

void CGdAspectCombat::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // The checksum also covers the sensed map and CombatSuppressed, which are not printed below,
    // so two dumps can differ in this number alone.
    Crc(crc);
    out << "# AspectCombat #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "# AspectCombat #\n";
    out << "Trigger: " << int(m_Trigger) << "\n";
    out << "TriggerActive: " << int(m_TriggerActive) << "\n";
    out << "SwitchOffCount: " << unsigned(m_SwitchOffCount) << "\n";
    out << "AttributeFlags: " << unsigned(m_AttributeFlags) << "\n";
    out << "StateFlags: " << unsigned(m_StateFlags) << "\n";
    out << "StyleFlags: " << unsigned(m_StyleFlags) << "\n";
    out << "BestTargetSet: " << int(m_BestTargetSet) << "\n";
    out << "BestAttackSet: " << int(m_BestAttackSet) << "\n";
    out << "ManualAttack: " << int(m_ManualAttack) << "\n";
    out << "On: " << int(m_On) << "\n";
    out << "BestCombat \n";
    out << "Rank: " << m_BestCombat.Rank << "\n";
    out << "Spell: " << unsigned(m_BestCombat.Spell) << "\n";
    out << "Attack : \n";
    m_BestCombat.Attack.DebugDump(out);
    out << "Target : \n";
    m_BestCombat.Target.DebugDump(out);
    out << "UserTarget : \n";
    m_UserTarget.DebugDump(out);
    out << "UserForceAttack: " << int(m_UserForceAttack) << "\n";
    out << "ManualAttack: " << int(m_ManualAttack) << "\n";
    out << "ChangeJobChain: " << int(m_ChangeJobChain) << "\n";
    out << "Size m_vBlocked: " << unsigned(m_Blocked.size()) << "\n";
    for (const SBlocked& entry : m_Blocked) {
        out << "\t Entity: " << unsigned(entry.Entity.ID) << " " << unsigned(entry.Entity.Category) << " "
            << unsigned(entry.Step) << "\n";
    }
    CGdCombatValues::Get().DebugDump(out);
    out << "# \\AspectCombat #\n";
}
