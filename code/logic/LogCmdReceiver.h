#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LogCmdReceiverGroup.h"
#include "LogCmdServices.h"

class CBaseStreamInput;
class CGdEntity;
class CGdFigure;
class CGdMain;
class CGdPlayerBase;
class IGdRPGData;

// The command ids of the command stream (a u32 id, then the command's parameters, little-endian, no
// padding); 4020, 4055 and 4056 are not assigned.
enum ELogCmd : uint32_t {
    LOG_CMD_FIRST = 4001,
    LOG_CMD_LAST = 4069,
};

// Carries out a step's commands on the game data: reads each command's parameters in its fixed layout and
// calls one game-data operation (the jobs executors through IGdJobs, the RPG data of the player, the
// script host, the aspects and players of this library). Owns the group registry the group commands
// address. Runs between steps on the game data's thread.
class CLogCmdReceiver : public ILogCmdReceiver {
public:
    // `gameData` (not owned, may be null in tests) receives the dump-request flag of command 4026.
    explicit CLogCmdReceiver(CGdMain* gameData);
    ~CLogCmdReceiver() override;

    // Reads the parameters of command `id` from `stream` and executes it. An unknown id reads nothing and
    // answers id − 4001 (unsigned); a known one answers 0. A missing entity ends the command quietly after
    // all its parameters were read; a stream that ends inside the parameters throws the stream's error.
    uint32_t DispatchCommand(uint32_t id, CBaseStreamInput& stream) override;

    CLogCmdReceiverGroup& GetGroups() { return m_Groups; }

private:
    using IdList = CLogCmdReceiverGroup::IdList;
    // The script value-modify action's "set" operation.
    static constexpr uint32_t kModifySet = 4;

    // The step the game data stands at (0 without a step clock), for the log lines.
    static uint32_t CurrentStep();

    // The registered player (category 7 or 11) with this entity id, or null.
    static CGdPlayerBase* FindPlayer(uint32_t id);
    static CGdEntity* FindEntity(uint32_t id);
    static IGdRPGData* RPGDataOf(uint32_t playerId);
    // The group of the player's global player number; the registry reports a missing one.
    const IdList& PlayerGroup(const CGdPlayerBase& player, uint16_t group) const;

    void ActivateCheat(uint32_t player, uint8_t cheat, uint8_t flag, float x, float y, uint32_t amount);
    void ScriptCheat(uint32_t player, uint8_t cheat, uint32_t value, const std::string& text1,
                     const std::string& text2);
    void DesyncDump(uint16_t mask);
    void PartyFollow(uint32_t player, uint32_t target);

    CGdMain* m_GameData;
    CLogCmdReceiverGroup m_Groups;
};
