/*
 * Runs the chains that take over a figure when it is badly hit or dies. Start creates the first
 * job, and when a job ends OnJobEnd picks the next one, or finishes the chain with a result that
 * tells a normal end from a stop. The stun relies on a hold base that keeps an absolute end step,
 * so it can be interrupted and taken up again. The death chain goes from dying to rotting and
 * finally deletes its own owner, which destroys the chain as well.
 */
#include "GdJobsDeath.h"

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectCombat.h"
#include "GdFigure.h"
#include "GdJobData.h"
#include "GdJobsBasic.h"
#include "GdTriggerManager.h"

namespace {
uint8_t ReadDeathChainVersion(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    return version;
}

void SwitchCombat(CGdFigure& figure, int32_t on) {
    // Figures without a combat aspect are skipped, so the hold works for them too.
    if (CGdAspectCombat* combat = figure.GetAspectCombat()) combat->SwitchCombat(on);
}

uint32_t ChainCrcOf(const CGdJobChain& chain) {
    CBaseChecksum32 crc;
    // Crc is virtual, so the sum includes the fields of the derived chain and not just the base.
    chain.Crc(crc);
    return crc.GetRegister();
}
}  // namespace

// --- hold ---

uint32_t CGdJobChainHold::Now() {
    const CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer();
    // Without a trigger manager the step counts as 0.
    return clock ? clock->GetStep() : 0u;
}

// Every call must be matched by one OnJobEnd with a current job, which switches combat on again.
// Start and Resume both come through here.
void CGdJobChainHold::Hold() {
    SetCurrentJob(NewHoldJob());
    SwitchCombat(GetOwner(), 0);
}

void CGdJobChainHold::Interrupt() {
    // The base call goes first so that the interruption is on record when Stop ends the job;
    // OnJobEnd reads that flag to choose its result.
    CGdJobChain::Interrupt();
    Stop();
}

void CGdJobChainHold::Resume() {
    CGdJobChain::Resume();
    // The end step is absolute and does not move. With EndStep 130, a resume at step 125 holds for
    // 5 more steps, and one at step 130 or later finishes at once with result 1.
    if (Now() >= m_EndStep) {
        Finish(1);
        return;
    }
    Hold();
}

void CGdJobChainHold::OnJobEnd(int) {
    // Combat goes back on only for a job that switched it off: an end without a job would unbalance the
    // combat aspect's nesting count.
    if (GetCurrentJob()) {
        DeleteCurrentJob();
        SwitchCombat(GetOwner(), 1);
    }
    if (GetCancelJobChain() == 0) {
        Finish(1);
    } else {
        // A stopped hold reports 4 if it was interrupted and can be resumed, and 2 if it was
        // stopped for good.
        Finish(IsFlagSet(FLAG_INTERRUPTED) ? 4 : 2);
    }
}

// --- die ---

CGdJobChainDie::CGdJobChainDie(CGdFigure& owner) : CGdJobChain(CHAIN_DIE, owner) {}

CGdJobChainDie::CGdJobChainDie(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_DIE, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    if (ReadDeathChainVersion(in) != kVersion) {
        throw std::runtime_error("CGdJobChainDie::CGdJobChainDie: savefile: wrong version!");
    }
    in >> m_OwnerDeleted;
}

void CGdJobChainDie::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdJobChainDie #\n";
    out << "Crc: " << ChainCrcOf(*this) << "\n";
    CGdJobChain::DebugDump(out);
    out << "OwnerDeleted: " << int32_t(m_OwnerDeleted) << "\n";
    out << "# \\CGdJobChainDie #\n";
}

void CGdJobChainDie::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    checksum << m_OwnerDeleted;
}

void CGdJobChainDie::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind == 2) out << kVersion << m_OwnerDeleted;
}

void CGdJobChainDie::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    CGdFigure& owner = GetOwner();
    // The pet aspect is removed before the die job exists, so the whole death plays without it.
    if (owner.GetTask() == CGdFigure::TASK_PET) owner.RemoveAspect(CGdAspect::TYPE_PET);
    SetCurrentJob(std::make_unique<CGdJobDie>(*this));
}

// Ends the chain with result 2 and never reaches DeleteOwner, so the figure stays.
void CGdJobChainDie::Cancel() {
    DeleteCurrentJob();
    Finish(2);
}

void CGdJobChainDie::OnJobEnd(int) {
    int32_t ended = 0;
    if (const CGdJob* job = GetCurrentJob()) {
        // The type has to be read before DeleteCurrentJob destroys the job; the choice of the next
        // stage below depends on it.
        ended = job->GetType();
        DeleteCurrentJob();
    }
    if (GetCancelJobChain() != 0) {
        // The owner's deletion stops this chain from the manager's destructor: nothing is left to do.
        if (m_OwnerDeleted == 1) return;
        Finish(2);
        return;
    }
    CGdFigure& owner = GetOwner();
    if (ended == CGdJob::JOB_DIE) {
        // Either bit is enough: flags 0x21 or 0x20 delete the owner now, while 0x02 goes on to the
        // rot job.
        if (owner.GetFigureFlags() & kNoCorpseFlags) {
            DeleteOwner();
        } else {
            SetCurrentJob(std::make_unique<CGdJobCorpseRot>(*this));
        }
        return;
    }
    // Reached once the rot job has ended. The notice must come before the deletion, as the owner
    // reference is dead afterwards.
    owner.NotifyDeathChainEnded();
    DeleteOwner();
}

void CGdJobChainDie::DeleteOwner() {
    // Must be set before the delete: destroying the owner stops this chain, and OnJobEnd then
    // returns early instead of finishing a chain that is being torn down. Callers must return
    // straight after this method.
    m_OwnerDeleted = 1;
    // Deletes the job manager and this chain with it.
    delete &GetOwner();
}

// --- critical hit ---

CGdJobChainCriticalHit::CGdJobChainCriticalHit(CGdFigure& owner) : CGdJobChainHold(CHAIN_CRITICAL_HIT, owner) {}

CGdJobChainCriticalHit::CGdJobChainCriticalHit(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                               CGdListenerLoadSaveLoad* links)
    : CGdJobChainHold(CHAIN_CRITICAL_HIT, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    if (ReadDeathChainVersion(in) != kVersion) {
        throw std::runtime_error("CGdJobChainCriticalHit::CGdJobChainCriticalHit: savefile: wrong version!");
    }
    in >> m_EndStep;
}

void CGdJobChainCriticalHit::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdJobChainCriticalHit #\n";
    out << "Crc: " << ChainCrcOf(*this) << "\n";
    CGdJobChain::DebugDump(out);
    out << "EndStep: " << m_EndStep << "\n";
    out << "# \\CGdJobChainCriticalHit #\n";
}

void CGdJobChainCriticalHit::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    checksum << m_EndStep;
}

void CGdJobChainCriticalHit::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind == 2) out << kVersion << m_EndStep;
}

void CGdJobChainCriticalHit::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    const uint32_t ms = uint32_t(IGdJobData::Get().JobDurationGet(CGdJob::JOB_CRITICAL_HIT));
    // Ten steps make a second. Multiplying first keeps the tenths: 1550 ms gives 15500 / 1000 = 15
    // steps, the rest is dropped, and less than 100 ms gives 0 steps. EndStep must be set before
    // Hold, which hands it to the new job.
    m_EndStep = Now() + ms * 10u / 1000u;
    Hold();
}

std::unique_ptr<CGdJob> CGdJobChainCriticalHit::NewHoldJob() {
    // Passes the end step and not a length, so a job made after an interruption still ends at the
    // original step.
    return std::make_unique<CGdJobCriticalHit>(*this, m_EndStep);
}
