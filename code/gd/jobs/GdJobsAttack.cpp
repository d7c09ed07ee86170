/*
 * Runs the timed parts of an attack. A new job works out its length from the attack, the job data
 * or the spell, then registers its triggers; after that it acts when Trigger() is called with a
 * key. Melee and rod jobs strike partway and end later, while a ranged attack is split into a half
 * that shoots as it ends and a half that follows the shot. Jobs report to their chain through
 * EndChainJob, with 1 for a normal end and 2 for a stop, and that call may delete the job, so it
 * comes last. Loaded jobs read their steps back instead of working them out again.
 */
#include "GdJobsAttack.h"

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdJobChain.h"
#include "GdJobData.h"
#include "GdTriggerManager.h"

namespace {
// Shared by both constructors of the second ranged half, so a fresh job and a loaded one are
// described by the same values.
const CGdJobTargeted::SForm kRanged2{
    "CGdJobHitTargetRanged2", 2, "CGdJobHitTargetRanged2::CGdJobHitTargetRanged2: savefile: wrong version!", false,
    false};

CGdTriggerManager& Clock() {
    return CGdTriggerManager::GetInstance();
}

// The detour through float rounds large values: 16777217 comes back as 16777216. Durations below
// that pass through exactly.
double Ms(uint32_t ms) {
    return static_cast<double>(float(ms));
}
}  // namespace

// --- melee ---

CGdJobHitTargetMelee::CGdJobHitTargetMelee(CGdJobChain& chain, const CGdTarget& target, const CGtAttack& attack,
                                           int32_t type, uint32_t ignoreHitChance)
    : CGdJobTimed(chain, type), m_Target(target), m_Attack(attack), m_IgnoreHitChance(int32_t(ignoreHitChance)) {
    const CGdFigure& owner = Owner();
    // A figure with mixed attacks strikes in 0.8 of the usual time. With a fight duration of 1000
    // ms and a time factor of 1 the job lasts about 800 ms, and its strike falls at about 440 ms
    // before rounding to a step.
    const float mixed = (owner.GetFigureFlags() & CGdFigure::FLAG_MIXED_ATTACKS) ? 0.8f : 1.0f;
    SetFloatLength(Ms(m_Attack.GetFightDuration()) * mixed * owner.GetTimeFactor(),
                   "[%i] CGdJobHitTargetMelee::CGdJobHitTargetMelee: JobDuration <= 0!");
    // StrikeStep is given just a fraction, so the length has to be set before it is called.
    Clock().TriggerAddAtStep(
        this, StrikeStep(0.55f, "[%i] CGdJobHitTargetMelee::CGdJobHitTargetMelee: JobDuration less then 150ms!"),
        kStrikeKey);
    ScheduleEnd();
}

CGdJobHitTargetMelee::CGdJobHitTargetMelee(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                           CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    const uint8_t version = ReadVersion(in);
    // Save writes version 4. Versions 2 and 3 end before the spell key, which then stays 0, so a
    // stop of such a job ends no linked spell.
    if (version < 2 || version > 4) {
        ThrowWrongVersion("CGdJobHitTargetMelee::CGdJobHitTargetMelee: savefile: wrong version!");
    }
    in >> m_HitTriggerCalled;
    m_Target.Load(in);
    m_Attack.Load(in);
    ReadSteps(in);
    in >> m_IgnoreHitChance;
    if (version == 4) in >> m_CancelSpellToo;
}

int CGdJobHitTargetMelee::Trigger(uint32_t key) {
    if (key == kStrikeKey) {
        // Set before the blow, because Hit() may delete this job and no member may be touched
        // after it. From here on the job counts as neither interruptible nor cancelable.
        m_HitTriggerCalled = 1;
        Hit();
    } else if (key == kEndKey) {
        EndChainJob(1);
    }
    return 1;
}

void CGdJobHitTargetMelee::EndCancelSpell() {
    const CGdFigure& owner = Owner();
    // A copy, so that the list being walked stays the same while spells are ended. The key is
    // cleared afterwards, which makes a Stop() that follows a RequestStop() skip this work.
    const Links links = owner.GetSpellLinks();
    EndLinkedSpells(owner, m_CancelSpellToo, links);
    m_CancelSpellToo = 0;
}

void CGdJobHitTargetMelee::RequestStop() {
    EndCancelSpell();
    // After the blow the end trigger stays registered and finishes the job with 1; before it, the
    // job ends at once with 2 and the blow does not take place.
    if (m_HitTriggerCalled == 1) {
        Clock().TriggerRemove(this, kStrikeKey);
        return;
    }
    EndChainJob(2);
}

void CGdJobHitTargetMelee::Stop() {
    EndCancelSpell();
    EndChainJob(2);
}

void CGdJobHitTargetMelee::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobHitTargetMelee");
    out << "HitTriggerCalled: " << int(m_HitTriggerCalled) << "\n";
    m_Target.DebugDump(out);
    m_Attack.DebugDump(out);
    DumpSteps(out);
    out << "IgnoreHitChance: " << int(m_IgnoreHitChance) << "\n";
    out << "CancelSpellToo: " << unsigned(m_CancelSpellToo) << "\n";
    DumpClose(out, "CGdJobHitTargetMelee");
}

void CGdJobHitTargetMelee::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_HitTriggerCalled;
    m_Target.Crc(checksum);
    m_Attack.Crc(checksum);
    WriteSteps(checksum);
    checksum << m_IgnoreHitChance << m_CancelSpellToo;
}

// The field order has to match the loading constructor. File kinds other than 2 get the base part
// alone, without a version byte.
void CGdJobHitTargetMelee::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << uint8_t(4) << m_HitTriggerCalled;
    m_Target.Save(out);
    m_Attack.Save(out);
    WriteSteps(out);
    out << m_IgnoreHitChance << m_CancelSpellToo;
}

// --- ranged ---

CGdJobHitTargetRanged1::CGdJobHitTargetRanged1(CGdJobChain& chain, const CGdTarget& target, const CGtAttack& attack)
    : CGdJobTimed(chain, JOB_HIT_TARGET_RANGED1), m_Target(target), m_Attack(attack) {
    // Signed: a fight duration shorter than the second half gives the one-step minimum.
    const int32_t ms = int32_t(m_Attack.GetFightDuration() - uint32_t(IGdJobData::Get().JobDurationGet(JOB_HIT_TARGET_RANGED2)));
    // The subtraction is unsigned and the cast restores the sign: 400 ms less a second half of 600
    // ms becomes -200. The hit time factor is applied to both halves, so they add up to the scaled
    // fight duration.
    SetFloatLength(static_cast<double>(float(ms)) * Owner().GetHitTimeFactor(),
                   "[%i] CGdJobHitTargetRanged1::CGdJobHitTargetRanged1: JobDuration <= 0!");
    ScheduleEnd();
}

CGdJobHitTargetRanged1::CGdJobHitTargetRanged1(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                               CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    if (ReadVersion(in) != 1) {
        ThrowWrongVersion("CGdJobHitTargetRanged1::CGdJobHitTargetRanged1: savefile: wrong version!");
    }
    m_Target.Load(in);
    m_Attack.Load(in);
    ReadSteps(in);
}

int CGdJobHitTargetRanged1::Trigger(uint32_t key) {
    if (key == kEndKey) {
        // The arrows leave before the end is reported, since the chain answers that report by
        // starting the second half and deleting this job.
        Shoot();
        EndChainJob(1);
    }
    return 1;
}

void CGdJobHitTargetRanged1::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobHitTargetRanged1");
    m_Target.DebugDump(out);
    m_Attack.DebugDump(out);
    DumpSteps(out);
    DumpClose(out, "CGdJobHitTargetRanged1");
}

void CGdJobHitTargetRanged1::Crc(CBaseStreamOutput& checksum) const {
    m_Target.Crc(checksum);
    m_Attack.Crc(checksum);
    WriteSteps(checksum);
}

void CGdJobHitTargetRanged1::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << uint8_t(1);
    m_Target.Save(out);
    m_Attack.Save(out);
    WriteSteps(out);
}

CGdJobHitTargetRanged2::CGdJobHitTargetRanged2(CGdJobChain& chain, const CGdTarget& target)
    : CGdJobTargeted(chain, JOB_HIT_TARGET_RANGED2, kRanged2, target, 0) {
    // Taken from the job type and not from the attack. For a fight duration of 1500 ms, a second
    // half of 600 ms and a factor of 1, the first half lasts 900 ms and this one 600 ms.
    SetFloatLength(Ms(uint32_t(IGdJobData::Get().JobDurationGet(JOB_HIT_TARGET_RANGED2))) * Owner().GetHitTimeFactor(),
                   "[%i] CGdJobHitTargetRanged2::CGdJobHitTargetRanged2: JobDuration <= 0!");
    ScheduleEnd();
}

CGdJobHitTargetRanged2::CGdJobHitTargetRanged2(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                               CGdListenerLoadSaveLoad* links)
    : CGdJobTargeted(chain, type, in, fileKind, links, kRanged2) {}

// --- rod ---

CGdJobRod::CGdJobRod(CGdJobChain& chain, const CGdTarget& target, const CGtAttack& attack)
    : CGdJobTimed(chain, JOB_ROD), m_Target(target), m_Attack(attack) {
    // The spell's value is used as it is, with no time factor of the owner, unlike melee and
    // ranged jobs. A value of 2000 ms puts the strike at 1000 ms, before rounding to a step.
    SetFloatLength(IGdResMain::Get().SpellGetParameterValue(m_Attack.GetRodSpell(), 6, 0.0f, 0),
                   "[%i] CGdJobRod::CGdJobRod: JobDuration <= 0!");
    Clock().TriggerAddAtStep(this, StrikeStep(0.5f, "[%i] CGdJobRod::CGdJobRod: JobDuration less then 150ms!"),
                             kStrikeKey);
    ScheduleEnd();
}

CGdJobRod::CGdJobRod(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                     CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    if (ReadVersion(in) != 1) ThrowWrongVersion("CGdJobRod::CGdJobRod: savefile: wrong version!");
    in >> m_HitTriggerCalled;
    m_Target.Load(in);
    m_Attack.Load(in);
    ReadSteps(in);
}

int CGdJobRod::Trigger(uint32_t key) {
    if (key == kStrikeKey) {
        // Set first, as in the melee job, so the strike already runs with the job marked as past
        // stopping.
        m_HitTriggerCalled = 1;
        Strike();
    } else if (key == kEndKey) {
        EndChainJob(1);
    }
    return 1;
}

void CGdJobRod::RequestStop() {
    // Once the strike has happened the job waits for its end trigger, and the chain learns of the
    // stop through its own cancel flag.
    if (m_HitTriggerCalled == 1) {
        Clock().TriggerRemove(this, kStrikeKey);
        return;
    }
    EndChainJob(2);
}

void CGdJobRod::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobRod");
    out << "HitTriggerCalled: " << int(m_HitTriggerCalled) << "\n";
    m_Target.DebugDump(out);
    m_Attack.DebugDump(out);
    DumpSteps(out);
    DumpClose(out, "CGdJobRod");
}

void CGdJobRod::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_HitTriggerCalled;
    m_Target.Crc(checksum);
    m_Attack.Crc(checksum);
    WriteSteps(checksum);
}

void CGdJobRod::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << uint8_t(1) << m_HitTriggerCalled;
    m_Target.Save(out);
    m_Attack.Save(out);
    WriteSteps(out);
}
