/*
 * Keeps what the figure behaviours share: one current job, one path follower, the base save record
 * and the start, stop and interrupt handling. A stop goes to the running job, or with none
 * straight to OnJobEnd, where the subclass picks the next job or calls Finish, which hands control
 * to the job manager. A table from type byte to loader and maker, filled on first use, lets Create
 * and CreateFromStream build the subclasses. Save and the loading constructor must keep the same
 * field order.
 */
#include "GdJobChain.h"

#include <array>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdJob.h"
#include "GdJobLoadErrors.h"
#include "GdJobManager.h"
#include "GdJobRegistration.h"
#include "GdPathFollowerBase.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"

namespace {
struct SEntry {
    CGdJobChain::Loader loader;
    CGdJobChain::Maker maker;
};

// Register calls this function too, so a registration made from GdRegisterJobChainClasses comes
// back in here. The flag is raised before that call; raised after it, the inner call would start
// the registration again without end.
std::array<SEntry, CGdJobChain::CHAIN_TYPE_COUNT>& ChainTable() {
    static std::array<SEntry, CGdJobChain::CHAIN_TYPE_COUNT> table;
    static bool registered = false;
    if (!registered) {
        registered = true;
        GdRegisterJobChainClasses();
    }
    return table;
}

// Indexed by EJobChainType, so the order must follow the enum. Slot 0 is null because the ids
// start at 1, and GetClassName thereby reports 0 as unlisted.
constexpr const char* kChainNames[CGdJobChain::CHAIN_TYPE_COUNT] = {
    nullptr,
    "CGdJobChainIdle",
    "CGdJobChainGoto",
    "CGdJobChainBuildHouse",
    "CGdJobChainCollectResource",
    "CGdJobChainAttackMelee",
    "CGdJobChainAttackRanged",
    "CGdJobChainCastSpell",
    "CGdJobChainDie",
    "CGdJobChainTalk",
    "CGdJobChainLoot",
    "CGdJobChainSwitchLever",
    "CGdJobChainScriptTalk",
    "CGdJobChainCriticalHit",
    "CGdJobChainFreeze",
    "CGdJobChainWalkToPortal",
    "CGdJobChainWalkToMerchant",
    "CGdJobChainRod",
};

uint32_t CurrentChainStep() {
    CGdTriggerManager* trigger = CGdTriggerManager::GetInstancePointer();
    return trigger ? trigger->GetStep() : 0;
}
}  // namespace

CGdJobChain::CGdJobChain(uint32_t type, CGdFigure& owner) : m_Type(type), m_Owner(owner) {}

CGdJobChain::CGdJobChain(uint32_t type, CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                         CGdListenerLoadSaveLoad* links)
    : m_Type(type), m_Owner(owner) {
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdJobChain::CGdJobChain: Savegame: unhandled version! (Version: " +
                                 std::to_string(version) + ")\n");
    }
    uint16_t jobCount = 0;
    in >> m_Flags >> m_CancelJobChain >> m_InterruptStep >> jobCount;
    // A chain holds one job at most; more would be lost silently.
    if (jobCount > 1) {
        throw std::runtime_error("CGdJobChain::CGdJobChain: Savegame: too many jobs (Count: " +
                                 std::to_string(jobCount) + ")\n");
    }
    // The job receives this chain while only its base part exists. Virtual calls made on the chain
    // during loading would not reach the subclass.
    if (jobCount == 1) m_CurrentJob = CGdJob::CreateFromStream(*this, in, 2, links);
    uint8_t hasFollower = 0;
    in >> hasFollower;
    if (hasFollower != 0) m_PathFollower = CGdPathFollowerBase::CreateFromStream(owner, in, 2);
}

// Defined here because the header only forward-declares CGdJob and CGdPathFollowerBase, and the
// unique_ptr members need the complete types to delete them.
CGdJobChain::~CGdJobChain() = default;

void CGdJobChain::Crc(CBaseStreamOutput& checksum) const {
    checksum << uint8_t(m_Type) << m_Flags << m_CancelJobChain << m_InterruptStep;
    if (m_CurrentJob) m_CurrentJob->Crc(checksum);
    if (m_PathFollower) m_PathFollower->Crc(checksum);
}

void CGdJobChain::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    if (fileKind != 2) return;
    // The type byte comes first because CreateFromStream consumes it to choose the loader; the
    // constructor starts reading at the version.
    out << uint8_t(m_Type) << kSaveVersion << m_Flags << m_CancelJobChain << m_InterruptStep;
    out << uint16_t(m_CurrentJob ? 1 : 0);
    if (m_CurrentJob) m_CurrentJob->Save(out, 2, links);
    out << uint8_t(m_PathFollower ? 1 : 0);
    if (m_PathFollower) m_PathFollower->Save(out);
}

void CGdJobChain::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // Crc is virtual, so when a subclass dumps its base section this prints the checksum of the
    // whole subclass, not of the base fields alone.
    Crc(crc);
    out << "# CGdJobChain #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "Type: " << uint16_t(m_Type) << "\n";
    out << "Owner: id, category: " << m_Owner.GetID() << ", " << m_Owner.GetCategory() << "\n";
    out << "Flags: " << m_Flags << "\n";
    if (m_CurrentJob) {
        m_CurrentJob->DebugDump(out);
    } else {
        out << "no current job\n";
    }
    out << "CancelJobChain: " << m_CancelJobChain << "\n";
    out << "InterruptStep: " << m_InterruptStep << "\n";
    if (m_PathFollower) m_PathFollower->DebugDump(out);
    out << "# \\CGdJobChain #\n";
    out << std::string(89, '-') << "\n";
}

void CGdJobChain::Start(CGdJobManager& manager) {
    m_Flags |= FLAG_STARTED;
    m_JobManager = &manager;
}

int CGdJobChain::RequestStop() {
    return StopJob(false);
}

int CGdJobChain::Stop() {
    return StopJob(true);
}

int CGdJobChain::StopJob(bool hard) {
    // Set before the job is told, because the job's end can run OnJobEnd inside the call below,
    // and that reads this mark to tell a stop from a normal end.
    m_CancelJobChain = 1;
    if (m_CurrentJob) {
        // The job's end may delete this chain: nothing of it is touched afterwards.
        if (hard) {
            m_CurrentJob->Stop();
        } else {
            m_CurrentJob->RequestStop();
        }
        return 1;
    }
    // With no job to report an end, the chain reports it itself. OnJobEnd may also lead to this
    // chain's deletion, so only a constant is returned afterwards.
    OnJobEnd(2);
    return 0;
}

void CGdJobChain::Interrupt() {
    m_Flags |= FLAG_INTERRUPTED;
    m_InterruptStep = CurrentChainStep();
}

void CGdJobChain::Resume() {
    m_Flags &= uint16_t(~FLAG_INTERRUPTED);
    // A mark left from the stop would make the next normal job end count as cancelled.
    m_CancelJobChain = 0;
}

void CGdJobChain::Finish(int reason) {
    if (m_JobManager) m_JobManager->OnJobChainFinished(reason, this);
}

void CGdJobChain::SetCurrentJob(std::unique_ptr<CGdJob> job) {
    m_CurrentJob = std::move(job);
    m_Owner.NotifyJobChainEvent();
}

void CGdJobChain::DeleteCurrentJob() {
    // Moved out first so that the job's destructor sees the chain without it.
    std::unique_ptr<CGdJob> job = std::move(m_CurrentJob);
}

void CGdJobChain::DeletePathFollower() {
    std::unique_ptr<CGdPathFollowerBase> follower = std::move(m_PathFollower);
}

bool CGdJobChain::CreatePathFollower(const CGdTarget& target, const float* range, uint8_t kind) {
    DeletePathFollower();
    std::unique_ptr<CGdPathFollowerBase> follower = CGdPathFollowerBase::Create(kind, m_Owner, target, range);
    // A follower that is finished at birth means there is no way to walk. It is dropped, and false
    // tells the caller to act without a goto job.
    if (!follower || follower->IsFinished()) return false;
    m_PathFollower = std::move(follower);
    return true;
}

void CGdJobChain::Register(uint8_t type, Loader loader, Maker maker) {
    // The name check also keeps the index in bounds: 0 and 18 have no name and are refused, 1 to
    // 17 pass. A second registration of a type replaces the first.
    if (!GetClassName(type)) throw std::invalid_argument("CGdJobChain::Register: unlisted chain type");
    ChainTable()[type] = SEntry{std::move(loader), std::move(maker)};
}

const char* CGdJobChain::GetClassName(uint8_t type) {
    return type < CHAIN_TYPE_COUNT ? kChainNames[type] : nullptr;
}

std::unique_ptr<CGdJobChain> CGdJobChain::Create(uint8_t type, CGdFigure& owner) {
    const char* name = GetClassName(type);
    if (!name) throw std::invalid_argument("CGdJobChain::Create: unlisted chain type");
    const SEntry& entry = ChainTable()[type];
    if (!entry.maker) throw std::runtime_error(std::string("CGdJobChain::Create: ") + name +
                                               " is not built into this program\n");
    return entry.maker(owner);
}

std::unique_ptr<CGdJobChain> CGdJobChain::CreateFromStream(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                                           CGdListenerLoadSaveLoad* links) {
    if (fileKind != 2) return nullptr;
    uint8_t type = 0;
    in >> type;
    const char* name = GetClassName(type);
    // The table is indexed only for a listed type; an unlisted type and a listed one without a
    // loader both go to the error call below.
    const SEntry* entry = name ? &ChainTable()[type] : nullptr;
    if (!entry || !entry->loader) GdThrowUnbuildableType("CGdJobChain::CreateFromStream", "chain", type, name);
    return entry->loader(owner, in, 2, links);
}
