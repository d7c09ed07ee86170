#pragma once

#include <cstdint>

#include "GdPlayerListener.h"
#include "LogCmdServices.h"

class CGdMain;
class CGdPlayer;
class CLogTriggerBase;

// The local side of the command path: watches the player whose commands it would send (the producer of
// commands is not part of this system, so nothing sets a player in the editor). Forgets the player when
// it is destroyed. Single-threaded.
class CLogCmdSender : public ILogCmdSender, public CGdPlayerListener {
public:
    CLogCmdSender(CLogTriggerBase* trigger, CGdMain* gameData);
    // Stops listening to a player it still has.
    ~CLogCmdSender() override;
    CLogCmdSender(const CLogCmdSender&) = delete;
    CLogCmdSender& operator=(const CLogCmdSender&) = delete;

    // Watches `player` (may be null) instead of the one before.
    void SetPlayer(CGdPlayer* player);
    CGdPlayer* GetPlayer() const { return m_Player; }
    CLogTriggerBase* GetTrigger() const { return m_Trigger; }
    CGdMain* GetGameData() const { return m_GameData; }
    uint32_t GetGlobalPlayer() const override;

    void OnPlayerDestroy(CGdPlayer* player) override;

private:
    CGdPlayer* m_Player = nullptr;
    CLogTriggerBase* m_Trigger;
    CGdMain* m_GameData;
};
