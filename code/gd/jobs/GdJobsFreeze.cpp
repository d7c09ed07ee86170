/*
 * Keeps a figure frozen for a set number of steps, or talking until it is stopped. The freeze only
 * supplies its end step and its job; interruption, resuming and the combat switch come from the
 * hold base. The talk has no end step, so it handles these itself and starts a fresh talk job on
 * each resume. Both write a version byte before their own fields in a save game.
 */
#include "GdJobsFreeze.h"

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdIdAdministration.h"
#include "GdJobsBasic.h"

namespace {
uint8_t ReadFreezeChainVersion(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    return version;
}
}  // namespace

// --- freeze ---

CGdJobChainFreeze::CGdJobChainFreeze(CGdFigure& owner, uint32_t duration)
    : CGdJobChainHold(CHAIN_FREEZE, owner), m_Duration(duration) {}

CGdJobChainFreeze::CGdJobChainFreeze(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                     CGdListenerLoadSaveLoad* links)
    : CGdJobChainHold(CHAIN_FREEZE, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    // Duration and EndStep follow in the order Save writes them. EndStep is stored too, so a
    // loaded freeze keeps its old end and does not start its time anew.
    if (ReadFreezeChainVersion(in) != kVersion) {
        throw std::runtime_error("CGdJobChainFreeze::CGdJobChainFreeze: savefile: wrong version!");
    }
    in >> m_Duration >> m_EndStep;
}

void CGdJobChainFreeze::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainFreeze #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    out << "Duration: " << m_Duration << "\n";
    out << "EndStep: " << m_EndStep << "\n";
    out << "# \\CGdJobChainFreeze #\n";
}

void CGdJobChainFreeze::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    checksum << m_Duration << m_EndStep;
}

void CGdJobChainFreeze::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind == 2) out << kVersion << m_Duration << m_EndStep;
}

void CGdJobChainFreeze::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    // Duration is already in steps and needs no conversion: 50 steps started at step 200 end at
    // step 250. Until Start runs, EndStep is 0.
    m_EndStep = Now() + m_Duration;
    Hold();
}

std::unique_ptr<CGdJob> CGdJobChainFreeze::NewHoldJob() {
    return std::make_unique<CGdJobFreeze>(*this, m_EndStep);
}

// --- script talk ---

CGdJobChainScriptTalk::CGdJobChainScriptTalk(CGdFigure& owner, uint32_t hideWeapon)
    : CGdJobChain(CHAIN_SCRIPT_TALK, owner), m_HideWeapon(hideWeapon) {}

CGdJobChainScriptTalk::CGdJobChainScriptTalk(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                             CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_SCRIPT_TALK, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    // Kept in a variable because the byte can be read just once but is compared with two known
    // versions.
    const uint8_t version = ReadFreezeChainVersion(in);
    if (version == kVersion) {
        in >> m_HideWeapon;
    } else if (version == 1) {
        // Nothing more is read here, since a version 1 record ends before the flag; reading on
        // would eat into the data that follows.
        m_HideWeapon = 1;
    } else {
        throw std::runtime_error("CGdJobChainScriptTalk::CGdJobChainScriptTalk: savefile: wrong version!");
    }
}

void CGdJobChainScriptTalk::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    // The current version is written even for a chain loaded from version 1, so the flag set while
    // loading is kept from then on.
    if (fileKind == 2) out << kVersion << m_HideWeapon;
}

// Shared by Start and Resume, so a resumed talk treats the weapon as the first one did.
void CGdJobChainScriptTalk::Talk() {
    SetCurrentJob(std::make_unique<CGdJobTalk>(*this, 0u, m_HideWeapon));
}

void CGdJobChainScriptTalk::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    Talk();
}

void CGdJobChainScriptTalk::Interrupt() {
    // As in the hold chain, the interruption is recorded by the base before Stop ends the talk
    // job.
    CGdJobChain::Interrupt();
    Stop();
}

void CGdJobChainScriptTalk::OnJobEnd(int) {
    DeleteCurrentJob();
    // A stop gives 2 and a talk that ended by itself gives 1. Unlike the hold chain, an
    // interruption has no result of its own here. Combat is not switched either, as the talk job
    // sees to that.
    Finish(GetCancelJobChain() == 1 ? 2 : 1);
}

void CGdJobChainScriptTalk::Resume() {
    CGdJobChain::Resume();
    const CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    // A missing administration counts as not ready, so the chain then finishes with 3 and creates
    // no new job.
    if (administration && administration->GetState() == CGdIdAdministration::STATE_READY) {
        Talk();
    } else {
        Finish(3);
    }
}
