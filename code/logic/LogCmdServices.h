#pragma once

#include <cstdint>
#include <memory>

class CBaseStreamInput;
class CGdMain;
class CLogTriggerBase;

// The command path of a logic type: the receiver that dispatches a step's commands into the game data, the
// sender that queues the local player's commands, and the player groups. Their classes (`CLogCmdReceiver`,
// `CLogCmdSender`, `CLogGroups`) come with the command stream; until then Create answers with stand-ins:
// the receiver reads nothing and does nothing, the sender has no player, the groups hold nothing. The
// editor's pump never dispatches, so the editor does not tell them apart.

class ILogCmdReceiver {
public:
    virtual ~ILogCmdReceiver() = default;
    // `CLogCmdReceiver::DispatchCommand`: reads the command's parameters from `stream` and carries it out.
    virtual void DispatchCommand(uint32_t id, CBaseStreamInput& stream) = 0;
    static std::unique_ptr<ILogCmdReceiver> Create(CGdMain& gameData);
};

class ILogCmdSender {
public:
    virtual ~ILogCmdSender() = default;
    // The global player number of the sender's player (`CGdPlayerBase::GetGlobalPlayer`); 0 without one.
    virtual uint32_t GetGlobalPlayer() const = 0;
    static std::unique_ptr<ILogCmdSender> Create(CLogTriggerBase* trigger, CGdMain& gameData);
};

class ILogGroups {
public:
    virtual ~ILogGroups() = default;
    static std::unique_ptr<ILogGroups> Create(ILogCmdSender& sender);
};
