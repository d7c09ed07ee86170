/*
 * Steps an open map forward and writes it out as chunks. Update takes steps from the trigger,
 * feeds their commands to the receiver and then advances the game data. The game data must exist
 * before CreateCommandPath runs, because the receiver and the sender are both built on it.
 */
#include "LogTypeBase.h"

#include <string>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "BaseTimer.h"
#include "CnkFileOutput.h"
#include "GdMain.h"
#include "LogCmdReceiver.h"
#include "LogCmdSender.h"
#include "LogCmdServices.h"
#include "LogGroups.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"
#include "LogTriggerBase.h"

namespace {
// The float 0.1 as the pump compares it.
constexpr double kTimeSlice = double(0.1f);
}  // namespace

CLogTypeBase::CLogTypeBase(CLogTriggerBase* trigger) : m_Trigger(trigger) {}

// Members would otherwise die in reverse order of declaration, map information first. The resets
// put the sender and receiver, which were created on the game data, ahead of it.
CLogTypeBase::~CLogTypeBase() {
    m_CmdSender.reset();
    m_CmdReceiver.reset();
    m_Groups.reset();
    m_GameData.reset();
    m_TeamSetups.reset();
    m_MapInfo.reset();
}

void CLogTypeBase::CreateCommandPath() {
    m_CmdReceiver = ILogCmdReceiver::Create(*m_GameData);
    std::unique_ptr<CLogCmdSender> sender = ILogCmdSender::Create(m_Trigger, *m_GameData);
    // The groups get a plain pointer to the sender. Moving the unique_ptr afterwards changes the
    // owner, not the object's address.
    m_Groups = ILogGroups::Create(sender.get());
    m_CmdSender = std::move(sender);
}

void CLogTypeBase::SetCmdReceiver(std::unique_ptr<ILogCmdReceiver> receiver) {
    m_CmdReceiver = std::move(receiver);
}

void CLogTypeBase::Update() {
    bool again = true;
    while (again) {
        SLogStepInfo info;
        m_Trigger->GetStep(info);
        if (info.ready) {
            // Each dispatch must consume exactly its command's parameters, or the next id is read
            // from the wrong place. A ready step without a stream still runs.
            while (info.stream && !info.stream->IsEof()) {
                uint32_t id = 0;
                *info.stream >> id;
                m_CmdReceiver->DispatchCommand(id, *info.stream);
            }
            m_GameData->DoStep(m_Trigger->GetCurrentStep());
        }
        if (m_TimeLimited) {
            CBaseTimer& timer = CBaseTimer::GetInstance();
            timer.Update();
            const float total = timer.GetTotalTime();
            // With a last return at 2.00, a total of 2.05 polls again and 2.11 returns.
            if (double(total) - m_LastReturnTime > kTimeSlice) {
                m_LastReturnTime = total;
                return;
            }
            // Skips the test of info.more, so this mode keeps polling even when the trigger has no
            // more steps.
            continue;
        }
        again = info.more != 0;
    }
}

void CLogTypeBase::SaveMap(CCnkFileOutput& writer, int mode) {
    if (mode == 2) {
        if (CBaseMemoryStreamOutput* out =
                writer.BeginChunk(kPlayerChunk, 0, 1, CCnkFileOutput::kMapChunkCapacity)) {
            *out << m_CmdSender->GetGlobalPlayer();
            m_Trigger->SaveState(*out);
            writer.EndChunk();
        }
    }
    if (mode == 1 || mode == 2) {
        m_TeamSetups->Save(writer);
        m_MapInfo->Save(writer);
    }
    m_GameData->Save(writer, mode);
    // Checked once at the end, which also covers a player chunk that could not be begun and was
    // skipped above.
    if (!writer.IsOk()) {
        throw CFsException(8, "", "CLogTypeBase::SaveMap: chunk writer failed (Error: " +
                                      std::to_string(writer.GetError()) + ")");
    }
}
