/*
 * Holds a figure's job chains in order and runs the front one while the others wait. An ordinary
 * order goes through AddJobChain, which drops the waiting chains, appends the new one and has the
 * front end. When a chain ends, OnJobChainFinished deletes it and starts or resumes the next, with
 * an idle chain when none is left. SetJobChain instead interrupts the front, which waits behind
 * the new chain and resumes later. The list owns its chains, so a call into the front can come
 * back here and change the list.
 */
#include "GdJobManager.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobChainBuildHouse.h"
#include "GdJobChainCollectResource.h"
#include "GdJobsGoto.h"

CGdJobManager::CGdJobManager(CGdFigure* owner) : m_Owner(owner) {}

CGdJobManager::~CGdJobManager() {
    // Set before any chain is stopped, as a Stop can come back through OnJobChainFinished, which
    // reads it.
    m_Destroying = true;
    RemoveQueuedJobChains();
    // A Stop that finishes the front chain may put a fresh idle chain in its place; that one goes too.
    while (!m_JobChains.empty()) {
        m_JobChains.front()->Stop();
        // Stop may already have removed the last chain through OnJobChainFinished, and front()
        // needs a list that is not empty.
        if (m_JobChains.empty()) break;
        // Moved out before the erase, so the chain's destructor runs when the list no longer holds
        // it.
        std::unique_ptr<CGdJobChain> front = std::move(m_JobChains.front());
        m_JobChains.erase(m_JobChains.begin());
    }
}

// False means there is no chain at all. A chain between two jobs still gives true, with only its
// type filled in.
bool CGdJobManager::GetCurrentJob(SCurrentJob& out) const {
    const CGdJobChain* chain = GetCurrentJobChain();
    if (!chain) return false;
    out = SCurrentJob{};
    out.ChainType = uint16_t(chain->GetType());
    if (const CGdJob* job = chain->GetCurrentJob()) {
        out.HasJob = true;
        out.JobType = uint32_t(job->GetType());
        out.JobState = job->GetState();
    }
    return true;
}

void CGdJobManager::StartIdleChain() {
    AddJobChain(CGdJobChain::Create(CGdJobChain::CHAIN_IDLE, *m_Owner), 0);
    // AddJobChain does not start a chain that is alone, so it is started here. The list must be
    // empty before the call: otherwise the front is the old chain, which would be started a second
    // time.
    m_JobChains.front()->Start(*this);
}

bool CGdJobManager::CanReplaceCurrentChain() const {
    const CGdJobChain* chain = GetCurrentJobChain();
    return chain && chain->IsInterruptible();
}

void CGdJobManager::SetCriticalHitChain() {
    SetJobChain(CGdJobChain::Create(CGdJobChain::CHAIN_CRITICAL_HIT, *m_Owner));
}

void CGdJobManager::AddDieChain() {
    AddJobChain(CGdJobChain::Create(CGdJobChain::CHAIN_DIE, *m_Owner), 1);
}

void CGdJobManager::AddIdleChain() {
    AddJobChain(CGdJobChain::Create(CGdJobChain::CHAIN_IDLE, *m_Owner), 0);
}

void CGdJobManager::AddGotoChain(float x, float z) {
    AddJobChain(std::make_unique<CGdJobChainGoto>(*m_Owner, CMatVector2(x, z), nullptr, 6, 0, 0u, 0u), 0);
}

void CGdJobManager::AddGotoEntityChain(uint32_t targetId, float minDistance, float maxDistance, uint32_t walkMode,
                                       uint32_t flag1, uint32_t flag2) {
    const float range[2] = {minDistance, maxDistance};
    AddJobChain(std::make_unique<CGdJobChainGoto>(*m_Owner, targetId, range, int32_t(walkMode), int32_t(flag1), flag2),
                0);
}

void CGdJobManager::AddCollectResourceChain(float x, float z, uint32_t resourceKind) {
    AddJobChain(std::make_unique<CGdJobChainCollectResource>(*m_Owner, CMatVector2(x, z), resourceKind), 0);
}

void CGdJobManager::AddBuildHouseChain(CGdBuilding& building) {
    AddJobChain(std::make_unique<CGdJobChainBuildHouse>(*m_Owner, building.GetID()), 0);
}

void CGdJobManager::SetIdleChain() {
    SetJobChain(CGdJobChain::Create(CGdJobChain::CHAIN_IDLE, *m_Owner));
}

bool CGdJobManager::IsCurrentJobMovable() const {
    const CGdJobChain* chain = GetCurrentJobChain();
    const CGdJob* job = chain ? chain->GetCurrentJob() : nullptr;
    // A figure without a chain, or with a chain between jobs, counts as movable.
    return !job || job->IsInterruptible();
}

bool CGdJobManager::IsCurrentJobChainAttack() const {
    const CGdJobChain* chain = GetCurrentJobChain();
    if (!chain) return false;
    switch (chain->GetType()) {
        case CGdJobChain::CHAIN_ATTACK_MELEE:
        case CGdJobChain::CHAIN_ATTACK_RANGED:
        case CGdJobChain::CHAIN_CAST_SPELL:
        case CGdJobChain::CHAIN_ROD:
            return true;
        default:
            return false;
    }
}

bool CGdJobManager::IsFighting() const {
    return IsCurrentJobChainAttack();
}

// Needs a list that is not empty. A chain that SetJobChain pushed back has already started and
// picks up its work; a queued one starts for the first time.
void CGdJobManager::StartFront() {
    CGdJobChain& front = *m_JobChains.front();
    if (front.IsFlagSet(CGdJobChain::FLAG_STARTED)) {
        front.Resume();
    } else {
        front.Start(*this);
    }
}

void CGdJobManager::SetJobChain(std::unique_ptr<CGdJobChain> chain) {
    // Interrupted while still at the front; OnJobChainFinished leaves a front chain with the
    // interrupted flag in the list, so an end reported now does not remove it.
    if (!m_JobChains.empty()) m_JobChains.front()->Interrupt();
    m_JobChains.insert(m_JobChains.begin(), std::move(chain));
    m_JobChains.front()->Start(*this);
}

// The new chain runs when the front ends. With a walk in front and a loot chain waiting, adding an
// idle chain leaves walk and idle: the loot chain is deleted and the walk told to end. `hard`
// picks Stop, as for dying; 0 picks the milder RequestStop.
void CGdJobManager::AddJobChain(std::unique_ptr<CGdJobChain> chain, int hard) {
    RemoveQueuedJobChains();
    m_JobChains.push_back(std::move(chain));
    if (m_JobChains.size() <= 1) return;
    if (hard != 0) {
        m_JobChains.front()->Stop();
    } else {
        m_JobChains.front()->RequestStop();
    }
}

// The new chain goes ahead of those already waiting, and they are kept: A, B with X inserted
// becomes A, X, B, and A is stopped so that X comes next.
void CGdJobManager::InsertJobChain(std::unique_ptr<CGdJobChain> chain) {
    // Alone in the list the chain would be stopped before it ever ran: start it instead.
    if (m_JobChains.empty()) {
        AppendJobChain(std::move(chain));
        return;
    }
    m_JobChains.insert(m_JobChains.begin() + 1, std::move(chain));
    m_JobChains.front()->Stop();
}

// Takes the same place as InsertJobChain but leaves the front alone, so the chain waits until the
// front ends by itself.
void CGdJobManager::QueueJobChain(std::unique_ptr<CGdJobChain> chain) {
    // On an empty list the chain would be dropped; it runs as an appended one instead.
    if (m_JobChains.empty()) {
        AppendJobChain(std::move(chain));
        return;
    }
    m_JobChains.insert(m_JobChains.begin() + 1, std::move(chain));
}

void CGdJobManager::AppendJobChain(std::unique_ptr<CGdJobChain> chain) {
    m_JobChains.push_back(std::move(chain));
    if (m_JobChains.size() == 1) StartFront();
}

void CGdJobManager::RequestStopCurrentJobChain() {
    if (!m_JobChains.empty()) m_JobChains.front()->RequestStop();
}

void CGdJobManager::CancelCurrentJobChain() {
    // The waiting chains go first, so that the end of the cancelled one finds none of them to
    // start and leads to a fresh idle chain.
    RemoveQueuedJobChains();
    if (!m_JobChains.empty()) m_JobChains.front()->Cancel();
}

void CGdJobManager::RemoveQueuedJobChains() {
    while (m_JobChains.size() > 1) {
        // Taken out of the list before it is destroyed, so a destructor that reaches the manager
        // finds the list whole.
        std::unique_ptr<CGdJobChain> chain = std::move(m_JobChains[1]);
        m_JobChains.erase(m_JobChains.begin() + 1);
    }
}

// Deletes `chain` within the call, so a chain that reports its end here must not touch its own
// members afterwards. A chain the list does not hold is ignored.
void CGdJobManager::OnJobChainFinished(int, CGdJobChain* chain) {
    size_t index = 0;
    while (index < m_JobChains.size() && m_JobChains[index].get() != chain) ++index;
    if (index == m_JobChains.size()) return;
    if (index == 0 && chain->IsFlagSet(CGdJobChain::FLAG_INTERRUPTED)) return;
    std::unique_ptr<CGdJobChain> finished = std::move(m_JobChains[index]);
    m_JobChains.erase(m_JobChains.begin() + std::ptrdiff_t(index));
    // Destroyed before the next chain starts, so what its destructor gives up, such as a worker's
    // reservations, is free again by then.
    finished.reset();
    // A waiting chain that ends is just removed; the front keeps running.
    if (index != 0) return;
    if (m_JobChains.empty()) {
        // A chain stopped by the destructor is not replaced: it would only be deleted again.
        if (m_Destroying) return;
        m_JobChains.push_back(CGdJobChain::Create(CGdJobChain::CHAIN_IDLE, *m_Owner));
    }
    StartFront();
}

void CGdJobManager::Crc(CBaseStreamOutput& checksum) const {
    for (const auto& chain : m_JobChains) chain->Crc(checksum);
}

void CGdJobManager::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    // Kind 1 holds no chains, and Load skips it likewise; the two must stay alike or the stream
    // falls out of step.
    if (fileKind == 1) return;
    out << kSaveVersion << uint16_t(m_JobChains.size());
    for (const auto& chain : m_JobChains) chain->Save(out, 2, links);
}

void CGdJobManager::Load(CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links) {
    if (fileKind == 1) return;
    uint8_t version = 0;
    in >> version;
    // Reading on past an unknown block would leave the rest of the figure out of step.
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdJobManager::Load: wrong version! (Version: " + std::to_string(version) +
                                 ")\n");
    }
    uint16_t count = 0;
    in >> count;
    // Collected aside: chains of a failed load are deleted as they are, not stopped.
    std::vector<std::unique_ptr<CGdJobChain>> chains;
    for (uint16_t i = 0; i < count; ++i) {
        std::unique_ptr<CGdJobChain> chain = CGdJobChain::CreateFromStream(*m_Owner, in, 2, links);
        // A loaded chain does not pass through Start, which otherwise hands it the manager, so it
        // gets the manager here.
        chain->SetJobManager(this);
        chains.push_back(std::move(chain));
    }
    // Reached only when the whole block was read, in the saved order. Nothing is started here.
    for (auto& chain : chains) m_JobChains.push_back(std::move(chain));
}

void CGdJobManager::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdJobManager #\n";
    out << "vJobChain size: " << uint32_t(m_JobChains.size()) << "\n";
    for (const auto& chain : m_JobChains) chain->DebugDump(out);
    if (m_Owner) out << "Owner: id, category: " << m_Owner->GetID() << ", " << m_Owner->GetCategory() << "\n";
    out << "# \\CGdJobManager #\n";
}
