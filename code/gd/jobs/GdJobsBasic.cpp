/*
 * Runs the jobs in which a figure mostly waits. The constructors work out when a job ends or ticks
 * next and register that wake-up with the trigger manager; Trigger then reports to the chain
 * through EndChainJob, with 1 for a completed job and 2 for a cancelled one. Talk, and a corpse
 * that is to stay, register no wake-up. Save writes the base part first and adds a version byte
 * and the job's own fields for file kind 2 only; the loading constructors read them back in the
 * same order. Idle and talk also change the owner's state, and their destructors undo it.
 */
#include "GdJobsBasic.h"

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectCombat.h"
#include "GdFigure.h"
#include "GdJobChain.h"
#include "GdJobData.h"
#include "GdJobVisuals.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
// Shared by the records of all jobs here except talk, which writes 2. Raising it changes the
// format of all the others at once, and their loaders, apart from idle's, reject any other value.
constexpr uint8_t kVersion = 1;

// The callers treat the result as milliseconds, so it has to be converted to steps before it
// reaches the clock or an end step.
uint32_t Duration(uint32_t jobType) {
    return uint32_t(IGdJobData::Get().JobDurationGet(jobType));
}

CGdTriggerManager& BasicJobClock() {
    return CGdTriggerManager::GetInstance();
}
}  // namespace

// --- idle ---

CGdJobIdle::CGdJobIdle(CGdJobChain& chain) : CGdJobTimed(chain, JOB_IDLE) {
    m_StartStep = 0;
    Owner().AddFlags(kFlagIdle);
    BasicJobClock().TriggerAddDelayed(this, 10, kEndKey);
}

CGdJobIdle::CGdJobIdle(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                       CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    // Any version is accepted, but the byte must still be consumed, or whatever follows in the
    // stream would be read one byte off.
    ReadVersion(in);
}

// Clearing the flag here rather than in Trigger also covers a job that is deleted before its ten
// steps are over.
CGdJobIdle::~CGdJobIdle() {
    Owner().ClearFlags(kFlagIdle);
}

int CGdJobIdle::Trigger(uint32_t) {
    EndChainJob(1);
    return 1;
}

void CGdJobIdle::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobIdle");
    DumpClose(out, "CGdJobIdle");
}

void CGdJobIdle::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind == 2) out << kVersion;
}

// --- collect ---

CGdJobCollectResource::CGdJobCollectResource(CGdJobChain& chain, const CGdTarget& target, uint8_t resource)
    : CGdJobTimed(chain, JOB_COLLECT_RESOURCE), m_Target(target), m_Reource(resource) {
    m_StartStep = 0;
    // Only the first tick waits for the job type's duration. With a duration of 30 steps the ticks
    // come at 30, 42, 54 and so on, and the tenth ends the job at 30 + 9 * 12 = 138.
    BasicJobClock().TriggerAddDelayed(this, IntegerSteps(Duration(JOB_COLLECT_RESOURCE)), kTickKey);
}

CGdJobCollectResource::CGdJobCollectResource(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                             CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    // The version is checked before any field is read, since the fields after it are taken in the
    // fixed order that Save writes: work value, target, cancelled, resource.
    if (ReadVersion(in) != kVersion) {
        ThrowWrongVersion("CGdJobCollectResource::CGdJobCollectResource: save file: wrong version!");
    }
    in >> m_WorkValue;
    m_Target.Load(in);
    in >> m_Cancelled >> m_Reource;
}

int CGdJobCollectResource::Trigger(uint32_t key) {
    // A wake-up with another key neither adds work nor schedules a tick, so it cannot speed up the
    // job.
    if (key != kTickKey) return 1;
    // Cancelled is part of the record, so a job loaded with it set ends as cancelled on its next
    // tick instead of working on.
    if (m_Cancelled == 1) {
        EndChainJob(2);
        return 1;
    }
    m_WorkValue += 10;
    if (m_WorkValue >= 100) {
        EndChainJob(1);
        return 1;
    }
    // Each tick registers just the next one, and only after the end test, so a finished job leaves
    // no further tick of its own behind.
    BasicJobClock().TriggerAddDelayed(this, kTickDelay, kTickKey);
    return 1;
}

void CGdJobCollectResource::RequestStop() {
    // Set before the call because the chain owns the job and may delete it as it ends; no member
    // should be touched after EndChainJob.
    m_Cancelled = 1;
    EndChainJob(2);
}

void CGdJobCollectResource::Stop() {
    m_Cancelled = 1;
    EndChainJob(2);
}

void CGdJobCollectResource::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobCollectResource");
    out << "WorkValue: " << unsigned(m_WorkValue) << "\n";
    m_Target.DebugDump(out);
    out << "Cancelled: " << int(m_Cancelled) << "\n";
    out << "Reource: " << unsigned(m_Reource) << "\n";
    DumpClose(out, "CGdJobCollectResource");
}

void CGdJobCollectResource::Crc(CBaseStreamOutput& checksum) const {
    CGdJob::Crc(checksum);
    checksum << m_WorkValue;
    m_Target.Crc(checksum);
    // The resource is widened to 32 bits for the checksum, while Save writes it as a single byte.
    // Changing one width does not call for changing the other.
    checksum << m_Cancelled << uint32_t(m_Reource);
}

void CGdJobCollectResource::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion << m_WorkValue;
    m_Target.Save(out);
    out << m_Cancelled << m_Reource;
}

// --- jobs of a bare span ---

CGdJobSpan::CGdJobSpan(CGdJobChain& chain, int32_t type, const char* name) : CGdJobTimed(chain, type), m_Name(name) {}

// The name is kept as a bare pointer, so it must outlive the job; the derived classes pass string
// literals. The error text is needed only during this call.
CGdJobSpan::CGdJobSpan(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                       CGdListenerLoadSaveLoad* links, const char* name, const char* wrongVersion)
    : CGdJobTimed(chain, type, in, fileKind, links), m_Name(name) {
    if (ReadVersion(in) != kVersion) ThrowWrongVersion(wrongVersion);
    ReadSteps(in);
}

int CGdJobSpan::Trigger(uint32_t) {
    EndChainJob(1);
    return 1;
}

void CGdJobSpan::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, m_Name);
    DumpSteps(out);
    DumpClose(out, m_Name);
}

void CGdJobSpan::Crc(CBaseStreamOutput& checksum) const {
    CGdJob::Crc(checksum);
    // The checksum takes the span through the same helper as Save, so a change to WriteSteps
    // affects both, and ReadSteps has to follow it.
    WriteSteps(checksum);
}

void CGdJobSpan::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion;
    WriteSteps(out);
}

CGdJobBuild::CGdJobBuild(CGdJobChain& chain) : CGdJobSpan(chain, JOB_BUILD, "CGdJobBuild") {
    const uint32_t ms = Duration(JOB_BUILD);
    if (Owner().GetUnitID().GetNumber() == kDemonicUnit) {
        const uint32_t steps = ms * 10u / 200u;
        // Below 20 ms the integer division gives 0 (19 * 10 / 200), so one step is used instead:
        // the end step has to lie after now for the wake-up to come.
        m_EndStep = Now() + (steps == 0 ? 1u : steps);
        // Only the builder's own node is named: the effect call plays nothing without a second node.
        IGdJobVisuals::Get().PlayEffect(Owner().GetRef(), CGdEntityRef(),
                                        "base/gfx/effects/Effect_Demonic_Slave.xml");
    } else {
        SetIntegerLength(ms);
    }
    // Needs the end step, so it follows both branches. The base constructor schedules nothing,
    // which leaves this call to each derived class that starts a new span.
    ScheduleEnd();
}

CGdJobBuild::CGdJobBuild(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                         CGdListenerLoadSaveLoad* links)
    : CGdJobSpan(chain, type, in, fileKind, links, "CGdJobBuild", "CGdJobBuild::CGdJobBuild: savefile: wrong version!") {}

CGdJobBuildDemonic::CGdJobBuildDemonic(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                       CGdListenerLoadSaveLoad* links)
    : CGdJobSpan(chain, type, in, fileKind, links, "CGdJobBuildDemonic",
                 "CGdJobBuildDemonic::CGdJobBuildDemonic: savefile: wrong version!") {}

CGdJobDie::CGdJobDie(CGdJobChain& chain) : CGdJobSpan(chain, JOB_DIE, "CGdJobDie") {
    const CGdFigure& owner = Owner();
    const uint32_t flags = owner.GetFigureFlags();
    // Tested before the height field flag, so a figure with both bits gets 10 or 30 steps and not
    // 5. At step 100 a pet ends at 110 and another such figure at 130.
    if (flags & 0x20u) {
        m_EndStep = Now() + (owner.GetTask() == CGdFigure::TASK_PET ? 10u : 30u);
    } else if (flags & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) {
        m_EndStep = Now() + 5u;
    } else {
        SetIntegerLength(Duration(JOB_DIE));
    }
    ScheduleEnd();
}

CGdJobDie::CGdJobDie(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                     CGdListenerLoadSaveLoad* links)
    : CGdJobSpan(chain, type, in, fileKind, links, "CGdJobDie", "CGdJobDie::CGdJobDie: savefile: wrong version!") {}

CGdJobCriticalHit::CGdJobCriticalHit(CGdJobChain& chain, uint32_t endStep)
    : CGdJobSpan(chain, JOB_CRITICAL_HIT, "CGdJobCriticalHit") {
    // At step 480 an end step of 500 is kept, while 480 or anything earlier becomes 481.
    m_EndStep = endStep > Now() ? endStep : Now() + 1;
    ScheduleEnd();
}

// Another version would leave the rest of the save game out of step, so it stops the load.
CGdJobCriticalHit::CGdJobCriticalHit(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                     CGdListenerLoadSaveLoad* links)
    : CGdJobSpan(chain, type, in, fileKind, links, "CGdJobCriticalHit",
                 "CGdJobCriticalHit::CGdJobCriticalHit: savefile: wrong version!") {}

CGdJobPauseWork::CGdJobPauseWork(CGdJobChain& chain) : CGdJobSpan(chain, JOB_PAUSE_WORK, "CGdJobPauseWork") {
    // Done only when the pause begins; the loading constructor leaves the speed alone, and nothing
    // in this class raises it again.
    Owner().SetWalkSpeed(0.0f, true);
    SetIntegerLength(Duration(JOB_PAUSE_WORK));
    ScheduleEnd();
}

CGdJobPauseWork::CGdJobPauseWork(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                 CGdListenerLoadSaveLoad* links)
    : CGdJobSpan(chain, type, in, fileKind, links, "CGdJobPauseWork",
                 "CGdJobPauseWork::CGdJobPauseWork: savefile: wrong version!") {}

// --- freeze ---

CGdJobFreeze::CGdJobFreeze(CGdJobChain& chain, uint32_t endStep) : CGdJobTimed(chain, JOB_FREEZE) {
    // The record holds the end step alone and GetStartStep answers 0, so no start is kept here
    // either.
    m_StartStep = 0;
    m_EndStep = endStep > Now() ? endStep : Now() + 1;
    ScheduleEnd();
}

CGdJobFreeze::CGdJobFreeze(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                           CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    if (ReadVersion(in) != kVersion) ThrowWrongVersion("CGdJobFreeze::CGdJobFreeze: savefile: wrong version!");
    in >> m_EndStep;
}

int CGdJobFreeze::Trigger(uint32_t) {
    EndChainJob(1);
    return 1;
}

void CGdJobFreeze::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobFreeze");
    out << "EndStep: " << unsigned(m_EndStep) << "\n";
    DumpClose(out, "CGdJobFreeze");
}

void CGdJobFreeze::Crc(CBaseStreamOutput& checksum) const {
    CGdJob::Crc(checksum);
    checksum << m_EndStep;
}

void CGdJobFreeze::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind == 2) out << kVersion << m_EndStep;
}

// --- corpse rot ---

uint32_t CGdJobCorpseRot::RotDelay(const CGdFigure& owner) {
    // Zero is reserved for a corpse that stays: the constructor registers no wake-up for it. Every
    // other path must therefore return at least 1.
    if (owner.HasAspect(CGdAspect::TYPE_LOOT) || (owner.GetFigureFlags() & 0x10000u)) return 0;
    const uint32_t rotMs = Duration(JOB_CORPSE_ROT);
    uint32_t lifetime = 0;
    switch (owner.GetTask()) {
        case CGdFigure::TASK_AVATAR:
            // These lifetimes are already in steps, unlike the job type's duration, which the
            // default case converts.
            lifetime = CGdRandomGenerator::GetInstance().GetGameMode() == 1 ? 3600u : 1800u;
            break;
        case CGdFigure::TASK_HERO: lifetime = 1800u; break;
        default: {
            const uint32_t unit = owner.GetUnitID().GetNumber();
            const CResMain& db = CResMain::GetInstance();
            bool tenth = false;
            // A unit with an RTS record is judged by the unit ID inside that record, not by its
            // own number. The three fixed numbers count only when there is no such record.
            if (db.UnitRTSExists(unit)) {
                tenth = db.UnitGetRTS(unit).GetUnitID().GetNumber() == 190;
            } else {
                tenth = unit == 1656 || unit == 1659 || unit == 1722;
            }
            // A duration of 60000 ms gives 60000 * 10 / 1000 = 600 steps, or 60 with the larger
            // divisor.
            lifetime = rotMs * 10u / (tenth ? 10000u : 1000u);
            break;
        }
    }
    const uint32_t dying = IntegerSteps(Duration(JOB_DIE));
    // The die job has already used part of the lifetime: 1800 steps with 30 for dying leave 1770.
    // When dying takes as long or longer, the comparison keeps the unsigned subtraction from
    // wrapping, and the result is 1 because 0 would keep the corpse for good.
    return lifetime > dying ? lifetime - dying : 1u;
}

CGdJobCorpseRot::CGdJobCorpseRot(CGdJobChain& chain) : CGdJobTimed(chain, JOB_CORPSE_ROT) {
    m_StartStep = 0;
    // The delay is worked out once, when the job is created. Loot that disappears later does not
    // start a countdown here.
    if (const uint32_t delay = RotDelay(Owner())) BasicJobClock().TriggerAddDelayed(this, delay, kEndKey);
}

CGdJobCorpseRot::CGdJobCorpseRot(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                 CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    // The version is the whole record: the remaining delay is neither stored with the job nor
    // worked out again on loading.
    if (ReadVersion(in) != kVersion) ThrowWrongVersion("CGdJobCorpseRot::CGdJobCorpseRot: savefile: wrong version!");
}

int CGdJobCorpseRot::Trigger(uint32_t) {
    EndChainJob(1);
    return 1;
}

void CGdJobCorpseRot::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobCorpseRot");
    DumpClose(out, "CGdJobCorpseRot");
}

void CGdJobCorpseRot::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind == 2) out << kVersion;
}

// --- talk ---

CGdJobTalk::CGdJobTalk(CGdJobChain& chain, uint32_t target, uint32_t hideWeapon)
    : CGdJobTimed(chain, JOB_TALK), m_Target(target), m_HideWeapon(hideWeapon) {
    m_StartStep = 0;
    // Paired with the destructor, which switches combat back on. An owner without a combat aspect
    // can still talk; both places then do nothing.
    if (CGdAspectCombat* combat = Owner().GetAspectCombat()) combat->SwitchCombat(0);
}

CGdJobTalk::CGdJobTalk(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                       CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    const uint8_t version = ReadVersion(in);
    if (version == 2) {
        in >> m_Target >> m_HideWeapon;
    } else if (version == 1) {
        in >> m_Target;
        // A version 1 record ends after the target. Such a talk gets 1 here, not the member's
        // default of 0.
        m_HideWeapon = 1;
    } else {
        ThrowWrongVersion("CGdJobTalk::CGdJobTalk: savefile: wrong version!");
    }
}

// Runs after either constructor, so a loaded talk also gives combat back although it did not
// switch it off itself.
CGdJobTalk::~CGdJobTalk() {
    if (CGdAspectCombat* combat = Owner().GetAspectCombat()) combat->SwitchCombat(1);
}

int CGdJobTalk::Trigger(uint32_t) {
    EndChainJob(1);
    return 1;
}

void CGdJobTalk::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobTalk");
    out << "Target: " << unsigned(m_Target) << "\n";
    out << "HideWeapon: " << unsigned(m_HideWeapon) << "\n";
    DumpClose(out, "CGdJobTalk");
}

void CGdJobTalk::Crc(CBaseStreamOutput& checksum) const {
    CGdJob::Crc(checksum);
    // HideWeapon is saved but does not enter the checksum, so two talks that differ only there add
    // the same values.
    checksum << m_Target;
}

void CGdJobTalk::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    // The version is written out because the shared constant is 1: with that value the loader
    // would stop after the target and leave the four bytes of HideWeapon unread.
    if (fileKind == 2) out << uint8_t(2) << m_Target << m_HideWeapon;
}
