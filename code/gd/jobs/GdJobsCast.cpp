/*
 * Builds timed cast jobs in two ways: a new job fixes its length from spell data, the job type's
 * duration or a single step and schedules its end, while a loaded job reads its steps back from
 * the stream. The jobs with a target share one base whose saving, checksum and dump are steered by
 * a constant form record per class. A wake-up then reaches Trigger, which ends the job in its
 * chain. The war cry stands apart: it takes its spell from the chain and books an additional
 * wake-up before the end.
 */
#include "GdJobsCast.h"

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdJobChain.h"
#include "GdJobData.h"
#include "GdSpellCasting.h"
#include "GdTriggerManager.h"

namespace {
// Each job keeps only a reference to its form, so these records must outlive all jobs; as
// namespace constants they do. The last two values are hasSpell and feedsJobCrc. The name and
// version are part of dumps and save games.
const CGdJobTargeted::SForm kCast{"CGdJobCast", 1, "CGdJobCast::CGdJobCast: savefile: wrong version!", true, true};
const CGdJobTargeted::SForm kCastResolve{
    "CGdJobCastResolve", 1, "CGdJobCastResolve::CGdJobCastResolve: savefile: wrong version!", true, true};
const CGdJobTargeted::SForm kSpecialAbilityCast{
    "CGdJobSpecialAbilityCast", 1,
    "CGdJobSpecialAbilityCast::CGdJobSpecialAbilityCast: savefile: wrong version!", true, true};
// Without hasSpell the spell id is neither saved, summed nor dumped. Changing the flag changes the
// record layout, so it would need a new version number.
const CGdJobTargeted::SForm kInstantCast{
    "CGdJobInstantCast", 1, "CGdJobInstantCast::CGdJobInstantCast: savefile: wrong version!", false, true};
const CGdJobTargeted::SForm kEvisceration{
    "CGdJobEvisceration", 1, "CGdJobEvisceration::CGdJobEvisceration: savefile: wrong version!", false, true};

uint32_t CastJobDuration(uint32_t jobType) {
    return uint32_t(IGdJobData::Get().JobDurationGet(jobType));
}
}  // namespace

// --- targeted base ---

CGdJobTargeted::CGdJobTargeted(CGdJobChain& chain, int32_t type, const SForm& form, const CGdTarget& target,
                               uint32_t spell)
    : CGdJobTimed(chain, type), m_Target(target), m_Spell(spell), m_Form(form) {}

// Reads in exactly the order Save writes: base record, version, target, the spell if the form has
// one, then the steps. The steps are taken from the stream and not worked out again, so a loaded
// job keeps its original end.
CGdJobTargeted::CGdJobTargeted(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                               CGdListenerLoadSaveLoad* links, const SForm& form)
    : CGdJobTimed(chain, type, in, fileKind, links), m_Form(form) {
    // The version is checked before anything else is read, because the following fields have no
    // markers of their own and a different layout would be misread.
    if (ReadVersion(in) != form.version) ThrowWrongVersion(form.wrongVersion);
    m_Target.Load(in);
    if (form.hasSpell) in >> m_Spell;
    ReadSteps(in);
}

float CGdJobTargeted::CastTime(uint32_t spell, float level) {
    return IGdResMain::Get().SpellGetParameterValue(spell, 6, level, 0);
}

// Keys other than the end key are ignored, and the result is 1 either way. No member is used after
// EndChainJob, since a chain's OnJobEnd may delete the job.
int CGdJobTargeted::Trigger(uint32_t key) {
    if (key == kEndKey) EndChainJob(1);
    return 1;
}

void CGdJobTargeted::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, m_Form.name);
    m_Target.DebugDump(out);
    if (m_Form.hasSpell) out << "Spell: " << unsigned(m_Spell) << "\n";
    DumpSteps(out);
    DumpClose(out, m_Form.name);
}

// Sums the same fields in the same order as Save, but without the version byte. A field added to
// one usually belongs in the other and in the loading constructor.
void CGdJobTargeted::Crc(CBaseStreamOutput& checksum) const {
    if (m_Form.feedsJobCrc) CGdJob::Crc(checksum);
    m_Target.Crc(checksum);
    if (m_Form.hasSpell) checksum << m_Spell;
    WriteSteps(checksum);
}

void CGdJobTargeted::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    // For other file kinds the record ends with the base part; only kind 2 carries the target,
    // spell and steps.
    if (fileKind != 2) return;
    out << m_Form.version;
    m_Target.Save(out);
    if (m_Form.hasSpell) out << m_Spell;
    WriteSteps(out);
}

// --- the classes ---

CGdJobCast::CGdJobCast(CGdJobChain& chain, const CGdTarget& target, uint32_t spell)
    : CGdJobTargeted(chain, JOB_CAST, kCast, target, spell) {
    // The length comes before ScheduleEnd, which needs the end step. The level here is 0, while
    // the special ability asks for the same parameter at level 1.
    SetFloatLength(CastTime(spell, 0.0f), "[%i] CGdJobCast::CGdJobCast: JobDuration <= 0!");
    ScheduleEnd();
}

CGdJobCast::CGdJobCast(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                       CGdListenerLoadSaveLoad* links)
    : CGdJobTargeted(chain, type, in, fileKind, links, kCast) {}

CGdJobCastResolve::CGdJobCastResolve(CGdJobChain& chain, const CGdTarget& target, uint32_t spell)
    : CGdJobTargeted(chain, JOB_CAST_RESOLVE, kCastResolve, target, spell) {
    SetIntegerLength(CastJobDuration(JOB_CAST_RESOLVE));
    ScheduleEnd();
}

CGdJobCastResolve::CGdJobCastResolve(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                     CGdListenerLoadSaveLoad* links)
    : CGdJobTargeted(chain, type, in, fileKind, links, kCastResolve) {}

CGdJobSpecialAbilityCast::CGdJobSpecialAbilityCast(CGdJobChain& chain, const CGdTarget& target, uint32_t spell)
    : CGdJobTargeted(chain, JOB_SPECIAL_ABILITY_CAST, kSpecialAbilityCast, target, spell) {
    SetFloatLength(CastTime(spell, 1.0f),
                   "[%i] CGdJobSpecialAbilityCast::CGdJobSpecialAbilityCast: JobDuration <= 0!");
    ScheduleEnd();
    // Spell 0 means there is nothing to cast and the job only runs its time. The cast sits in this
    // constructor alone, so loading a saved job does not cast a second time. The level 1.0 above
    // affects just the duration; the strength comes from the owner's spell power.
    if (m_Spell != 0) {
        const CGdFigure& owner = Owner();
        CastSpellAtTarget(owner.GetID(), m_Spell, owner.GetSpellPower(m_Spell), m_Target, 1);
    }
}

CGdJobSpecialAbilityCast::CGdJobSpecialAbilityCast(CGdJobChain& chain, int32_t type, CBaseStreamInput& in,
                                                   int fileKind, CGdListenerLoadSaveLoad* links)
    : CGdJobTargeted(chain, type, in, fileKind, links, kSpecialAbilityCast) {}

CGdJobInstantCast::CGdJobInstantCast(CGdJobChain& chain)
    : CGdJobTargeted(chain, JOB_INSTANT_CAST, kInstantCast, CGdTarget(), 0) {
    // Sets the end step directly instead of looking up a duration: a job created at step 500 ends
    // at step 501.
    m_EndStep = Now() + 1;
    ScheduleEnd();
}

CGdJobInstantCast::CGdJobInstantCast(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                     CGdListenerLoadSaveLoad* links)
    : CGdJobTargeted(chain, type, in, fileKind, links, kInstantCast) {}

CGdJobEvisceration::CGdJobEvisceration(CGdJobChain& chain, const CGdTarget& target)
    : CGdJobTargeted(chain, JOB_EVISCERATION, kEvisceration, target, 0) {
    // Runs once, at creation, and can rely on m_Target because the base constructor has already
    // stored it. The loading constructor leaves it out, so a saved evisceration does not devour
    // again.
    Eviscerate();
    SetIntegerLength(CastJobDuration(JOB_EVISCERATION));
    ScheduleEnd();
}

CGdJobEvisceration::CGdJobEvisceration(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                                       CGdListenerLoadSaveLoad* links)
    : CGdJobTargeted(chain, type, in, fileKind, links, kEvisceration) {}

// --- war cry ---

CGdJobWarCry::CGdJobWarCry(CGdJobChain& chain) : CGdJobTimed(chain, JOB_WAR_CRY) {
    SetFloatLength(IGdResMain::Get().SpellGetParameterValue(chain.GetSpell(), 6, 0.0f, 0),
                   "[%i] CGdJobWarCry::CGdJobWarCry: JobDuration <= 0!");
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    // The cry step is a share of the job's length, so the length must be set before this call. A
    // job of 20 steps cries about 14 steps after its start and still runs on to its end.
    clock.TriggerAddAtStep(this, StrikeStep(0.7f, "[%i] CGdJobWarCry::CGdJobWarCry: JobDuration less then 150ms!"),
                           kCryKey);
    ScheduleEnd();
}

CGdJobWarCry::CGdJobWarCry(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                           CGdListenerLoadSaveLoad* links)
    : CGdJobTimed(chain, type, in, fileKind, links) {
    // This 1 and the byte written in Save belong together; a changed record needs both raised.
    if (ReadVersion(in) != 1) ThrowWrongVersion("CGdJobWarCry::CGdJobWarCry: savefile: wrong version!");
    ReadSteps(in);
}

// The two wake-ups are independent: the cry leaves the job running, and the end key finishes it
// whether or not the cry was heard.
int CGdJobWarCry::Trigger(uint32_t key) {
    if (key == kCryKey) {
        Cry();
    } else if (key == kEndKey) {
        EndChainJob(1);
    }
    return 1;
}

void CGdJobWarCry::RequestStop() {
    // The end wake-up stays booked, so a stopped war cry still lasts its full time and ends its
    // chain job in the normal way, only silently.
    CGdTriggerManager::GetInstance().TriggerRemove(this, kCryKey);
}

void CGdJobWarCry::DebugDump(CBaseStreamTextOutput& out) const {
    DumpOpen(out, "CGdJobWarCry");
    DumpSteps(out);
    DumpClose(out, "CGdJobWarCry");
}

void CGdJobWarCry::Crc(CBaseStreamOutput& checksum) const {
    // Just the steps are summed; unlike the targeted jobs, CGdJob::Crc is not called here.
    // Checksums that are compared with each other need the same choice on both sides.
    WriteSteps(checksum);
}

void CGdJobWarCry::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << uint8_t(1);
    WriteSteps(out);
}
