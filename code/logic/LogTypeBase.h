#pragma once

#include <cstdint>
#include <memory>

class CCnkFileOutput;
class CGdMain;
class CGdPlayer;
class CLogMapInfo;
class CLogTeamSetupList;
class CLogTriggerBase;
class ILogCmdReceiver;
class ILogCmdSender;
class ILogGroups;

// The owner of one open map: the game data root, the command path, the team setups and the map
// information, driven by a step source (the trigger, not owned: the creator keeps it alive as long as the
// logic type and releases it afterwards). Update is the step pump, called once per drawn frame.
// Single-threaded (the GUI thread).
class CLogTypeBase {
public:
    static constexpr uint16_t kPlayerChunk = 9009;

    explicit CLogTypeBase(CLogTriggerBase* trigger);
    // Deletes the sender, the receiver, the groups, the game data (tearing the world down), the team setups
    // and the map information, in this order.
    virtual ~CLogTypeBase() = 0;
    CLogTypeBase(const CLogTypeBase&) = delete;
    CLogTypeBase& operator=(const CLogTypeBase&) = delete;

    // The step pump: polls the trigger; for each ready step dispatches its commands (u32 id each, the
    // parameters read by the receiver) and runs the step. Default mode: polls while the trigger says more;
    // time-limited mode: polls until more than 0.1 s of frame-timer time passed since it last returned.
    virtual void Update();
    virtual bool IsEditor() const { return false; }
    // The player whose view the visuals show (fog of war, team relations); none in the editor's types.
    virtual CGdPlayer* GetLocalPlayer() const { return nullptr; }

    // Mode 2: chunk 9009 (player number and trigger state); modes 1 and 2: chunks 9000 and 9010; then the
    // game data's chunks (any mode). Throws CFsException (code 8) when the writer ends in its error state
    // (a chunk was lost), and the file's write errors: the file must then not replace a map.
    void SaveMap(CCnkFileOutput& writer, int mode);

    CLogTriggerBase* GetTrigger() const { return m_Trigger; }
    CGdMain& GetGameData() const { return *m_GameData; }
    CLogTeamSetupList& GetTeamSetups() const { return *m_TeamSetups; }
    CLogMapInfo& GetMapInfo() const { return *m_MapInfo; }

    // Nothing in the editor sets it; the game's own logic types do.
    void SetTimeLimited(bool on) { m_TimeLimited = on; }
    // Replaces the command receiver (a test's recording one).
    void SetCmdReceiver(std::unique_ptr<ILogCmdReceiver> receiver);
    ILogCmdReceiver& GetCmdReceiver() const { return *m_CmdReceiver; }
    ILogCmdSender& GetCmdSender() const { return *m_CmdSender; }
    ILogGroups& GetGroups() const { return *m_Groups; }

protected:
    // The derived constructors build the members in their order.
    void CreateCommandPath();

    CLogTriggerBase* m_Trigger;
    std::unique_ptr<ILogCmdSender> m_CmdSender;
    std::unique_ptr<ILogCmdReceiver> m_CmdReceiver;
    std::unique_ptr<ILogGroups> m_Groups;
    std::unique_ptr<CGdMain> m_GameData;
    std::unique_ptr<CLogTeamSetupList> m_TeamSetups;
    std::unique_ptr<CLogMapInfo> m_MapInfo;
    bool m_TimeLimited = false;
    double m_LastReturnTime = 0.0;
};
