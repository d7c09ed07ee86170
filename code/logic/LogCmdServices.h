#pragma once

#include <cstdint>
#include <memory>

class CBaseStreamInput;
class CGdMain;
class CLogCmdReceiver;
class CLogCmdSender;
class CLogGroups;
class CLogTriggerBase;

// The command path of a logic type, as the logic type holds it: the receiver that dispatches a step's
// commands into the game data (`CLogCmdReceiver`), the sender that watches the local player
// (`CLogCmdSender`) and the player groups (`CLogGroups`). Tests may put in a receiver of their own
// (CLogTypeBase::SetCmdReceiver). The editor's pump never dispatches.

class ILogCmdReceiver {
public:
    virtual ~ILogCmdReceiver() = default;
    // `CLogCmdReceiver::DispatchCommand`: reads the command's parameters from `stream` and carries it out;
    // the result is not used by the pump.
    virtual uint32_t DispatchCommand(uint32_t id, CBaseStreamInput& stream) = 0;
    static std::unique_ptr<CLogCmdReceiver> Create(CGdMain& gameData);
};

class ILogCmdSender {
public:
    virtual ~ILogCmdSender() = default;
    // The global player number of the sender's player (`CGdPlayerBase::GetGlobalPlayer`); 0 without one.
    virtual uint32_t GetGlobalPlayer() const = 0;
    static std::unique_ptr<CLogCmdSender> Create(CLogTriggerBase* trigger, CGdMain& gameData);
};

class ILogGroups {
public:
    virtual ~ILogGroups() = default;
    static std::unique_ptr<CLogGroups> Create(CLogCmdSender* sender);
};
