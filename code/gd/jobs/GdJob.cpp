/*
 * Holds what the job classes share: tying a job to its chain, storing and restoring its scheduled
 * events, and building jobs from a stream by type id. Loaders sit in a table that fills itself on
 * first use. CreateFromStream reads the type byte and calls the loader, and the loading
 * constructor then reads version and events in the order in which Save wrote them.
 */
#include "GdJob.h"

#include <array>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdJobChain.h"
#include "GdJobLoadErrors.h"
#include "GdJobRegistration.h"
#include "GdReadReplacements.h"
#include "GdTriggerManager.h"

namespace {
constexpr size_t kTableSize = 32;

std::array<CGdJob::Loader, kTableSize>& Table() {
    static std::array<CGdJob::Loader, kTableSize> table;
    static bool registered = false;
    if (!registered) {
        // Set before the call, because registering leads back into Table through Register; with
        // the flag still false that would recurse without end.
        registered = true;
        GdRegisterJobClasses();
    }
    return table;
}

// The index is the type id, so entries must keep the positions given by EJobType. Null marks an
// unlisted id, and ids 5 and 28 share one class name.
constexpr const char* kNames[kTableSize] = {
    nullptr,
    "CGdJobIdle",
    "CGdJobGoto",
    "CGdJobCollectResource",
    "CGdJobBuild",
    "CGdJobHitTargetMelee",
    "CGdJobHitTargetRanged1",
    "CGdJobHitTargetRanged2",
    "CGdJobCast",
    "CGdJobCastResolve",
    "CGdJobDie",
    "CGdJobCorpseRot",
    "CGdJobRod",
    "CGdJobTalk",
    "CGdJobWarCry",
    "CGdJobCriticalHit",
    "CGdJobFreeze",
    "CGdJobPauseWork",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "CGdJobEvisceration",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "CGdJobHitTargetMelee",
    "CGdJobSpecialAbilityCast",
    "CGdJobInstantCast",
    "CGdJobBuildDemonic",
};
}  // namespace

CGdJob::CGdJob(CGdJobChain& chain, int32_t type, bool stopWalking)
    : CGdTriggerBase(TRIGGER_JOB), m_Chain(chain), m_Type(type) {
    if (stopWalking) chain.GetOwner().SetWalkSpeed(0.0f, false);
}

CGdJob::CGdJob(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad*,
               bool armsEveryStep)
    : CGdTriggerBase(TRIGGER_JOB), m_Chain(chain), m_Type(type) {
    // Other file kinds carry no job state, so nothing is read and the job starts without restored
    // events.
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdJob::CGdJob: savefile: wrong version! (Version: " + std::to_string(version) +
                                 ")\n");
    }
    if (armsEveryStep) {
        CGdTriggerManager::GetInstance().TriggerLoad(this, in);
        return;
    }
    CGdReadReplacements replaced;
    CGdTriggerManager::GetInstance().TriggerLoad(this, in, replaced);
    const CGdEntity& owner = chain.GetOwner();
    replaced.Report(".\\GdJob.cpp", __LINE__, "CGdJob::CGdJob", "impossible event",
                    "ID: " + std::to_string(owner.GetID()) + " / Category: " +
                        std::to_string(owner.GetCategory()) + " / Job: " + std::to_string(type));
}

CGdJob::~CGdJob() {
    // The trigger manager may already be gone at shutdown, hence the pointer test. While it
    // exists, the events must be removed, or it would keep pointing at a deleted job.
    if (CGdTriggerManager* trigger = CGdTriggerManager::GetInstancePointer()) trigger->TriggerRemoveAll(this);
}

void CGdJob::EndChainJob(int reason) {
    m_Chain.OnJobEnd(reason);
}

void CGdJob::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_Type;
}

void CGdJob::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave*) const {
    // Written as one byte, which is what CreateFromStream reads back before it picks the loader.
    out << uint8_t(m_Type);
    if (fileKind != 2) return;
    out << kSaveVersion;
    CGdTriggerManager::GetInstance().TriggerSave(const_cast<CGdJob*>(this), out);
}

void CGdJob::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // Crc is virtual, so the dumped value also covers what a derived job adds to its checksum.
    Crc(crc);
    out << "# CGdJob #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "Type: " << m_Type << "\n";
    out << "# \\CGdJob #\n";
}

void CGdJob::Register(uint8_t type, Loader loader) {
    // Also guards the index below, since ids from 32 upwards have no name. Registering an id again
    // replaces its loader.
    if (!GetClassName(type)) throw std::invalid_argument("CGdJob::Register: unlisted job type");
    Table()[type] = std::move(loader);
}

const char* CGdJob::GetClassName(uint8_t type) {
    return type < kTableSize ? kNames[type] : nullptr;
}

std::unique_ptr<CGdJob> CGdJob::CreateFromStream(CGdJobChain& chain, CBaseStreamInput& in, int fileKind,
                                                 CGdListenerLoadSaveLoad* links) {
    if (fileKind != 2) return nullptr;
    uint8_t type = 0;
    in >> type;
    const char* name = GetClassName(type);
    // The table is touched only for a listed id, which keeps the index in range. A listed id
    // without a loader leaves an empty function, and it fails in the next line just like an
    // unlisted one, but with its name to report.
    const Loader* loader = name ? &Table()[type] : nullptr;
    if (!loader || !*loader) GdThrowUnbuildableType("CGdJob::CreateFromStream", "job", type, name);
    return (*loader)(chain, type, in, 2, links);
}
