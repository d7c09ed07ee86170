#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptLuaKept.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CScriptAction;
class CScriptCondition;
class CScriptStateMachine;

// What one session of "ScriptLog.txt" takes: a line is cut after kScriptLogLineBytes (marked "..."), and once
// the session's lines come near kScriptLogSessionBytes one closing line says the rest is left out.
inline constexpr std::size_t kScriptLogLineBytes = 1024;
inline constexpr std::size_t kScriptLogSessionBytes = std::size_t(8) << 20;

// Appends the line to "ScriptLog.txt" in the diagnostics folder; a log that cannot be written is skipped.
void ScriptLogWriteLine(const std::string& line);
// Whether the session's log takes no further line.
bool ScriptLogIsFull();
// A new session: the host deleted the log.
void ScriptLogStartSession();
// Between these the lines are kept and written at the end in one go (the host's step); they nest.
void ScriptLogBeginBatch();
void ScriptLogEndBatch();

// The save game counts machines, states, transitions, actions, conditions, script variables and unit
// information entries in 16 bits: none of them grows past this.
inline constexpr std::size_t kScriptSavedCountLimit = 0xFFFF;

// A way out of a state: when all its conditions hold (tested in order, the first false one ends the test) the
// machine enters the target state and the actions run in order. A self transition leads back into its own
// state and resets nothing.
// Record: u8 version 0 (not checked), name, u32 id, u32 target state id, u32 machine id, u32 self flag,
// u16 action count and per action its type id and record, u16 condition count and per condition its type id
// and record, log name, u32 log flag.
class CScriptTransition {
public:
    CScriptTransition(const std::string& name, uint32_t machineId, uint32_t sourceStateId, uint32_t targetStateId,
                      int32_t logFlag);
    // Throws the stream's error on short data and std::runtime_error "…CreateFromStream: unhandled type id
    // (Type: t)\n" for a stored action or condition that builds nothing (records carry no length, so nothing
    // after it could be read).
    CScriptTransition(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    ~CScriptTransition();
    CScriptTransition(const CScriptTransition&) = delete;
    CScriptTransition& operator=(const CScriptTransition&) = delete;

    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;
    // The record's fields without version bytes; actions and conditions by their own feeds.
    void Crc(CBaseStreamOutput& out) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

    // Stamps the action with this transition's machine id.
    void AddAction(std::unique_ptr<CScriptAction> action);
    void AddCondition(std::unique_ptr<CScriptCondition> condition);
    // Tests the conditions and, when all hold, fires into `machine`; 1 when it fired. A target state the
    // machine does not hold is never entered: the transition does not fire. A condition's Lua function may
    // add conditions or actions while the test runs.
    int CheckAndFire(CScriptStateMachine& machine);
    // Every condition: value 0, and a delayed one evaluates on its next update.
    void Reset();
    // Appends "[step] machine transition" to ScriptLog.txt in the diagnostics folder.
    void WriteLog() const;
    // Returns the bytes copied: an unchanged log name is not copied again.
    std::size_t SetLog(int32_t flag, const std::string& logName);

    const std::string& GetName() const { return m_Name; }
    uint32_t GetId() const { return m_Id; }
    uint32_t GetTargetStateId() const { return m_TargetStateId; }
    uint32_t GetMachineId() const { return m_MachineId; }
    bool IsSelfTransition() const { return m_SelfTransition != 0; }
    int32_t GetLogFlag() const { return m_LogFlag; }
    const std::string& GetLogName() const { return m_LogName; }
    const std::vector<std::unique_ptr<CScriptAction>>& GetActions() const { return m_Actions; }
    const std::vector<std::unique_ptr<CScriptCondition>>& GetConditions() const { return m_Conditions; }

    // The process-wide transition counter: the id the next transition gets (from 1). Neither saved nor reset
    // per map; a save game's load raises it above the ids it brought.
    static uint32_t& NextId();
    // What this object keeps for the script that made it, counted against that script's memory cap.
    CScriptLuaKept& KeptForScripts() { return m_KeptForScripts; }
    // What Lua's handles to this object read to know that it still exists.
    CScriptLuaLife& LifeForScripts() { return m_LifeForScripts; }

private:
    CScriptLuaKept m_KeptForScripts;
    CScriptLuaLife m_LifeForScripts;
    int32_t m_SelfTransition = 0;
    int32_t m_LogFlag = 0;
    std::string m_Name;
    std::string m_LogName;
    uint32_t m_Id = 0;
    uint32_t m_TargetStateId = 0;
    uint32_t m_MachineId = 0;
    std::vector<std::unique_ptr<CScriptAction>> m_Actions;
    std::vector<std::unique_ptr<CScriptCondition>> m_Conditions;
    // A missing target is reported once per transition, not every step its conditions hold.
    bool m_MissingTargetReported = false;
};

// One state of a script state machine. A state without transitions is final: the machine that stands in it
// has finished. Record: u8 version 0 (not checked), name, u32 machine id, u32 id, u32 log flag, u16
// transition count and the transitions.
class CScriptState {
public:
    CScriptState(uint32_t machineId, uint32_t id, const std::string& name, int32_t logFlag);
    // Throws what the transitions' loader throws.
    CScriptState(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    ~CScriptState();
    CScriptState(const CScriptState&) = delete;
    CScriptState& operator=(const CScriptState&) = delete;

    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;
    void Crc(CBaseStreamOutput& out) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

    // A transition from this state to `target` with this state's machine id and log flag.
    CScriptTransition* AddTransition(const std::string& name, const CScriptState& target);
    // One pass: every self transition (each may fire), then the others until the first fires, which resets
    // this state's transitions. Returns 1 when the machine left the state.
    int Update(CScriptStateMachine& machine);
    void ResetTransitions();
    // Returns the bytes of log names copied.
    std::size_t SetLog(int32_t flag, const std::string& logName);

    uint32_t GetId() const { return m_Id; }
    uint32_t GetMachineId() const { return m_MachineId; }
    const std::string& GetName() const { return m_Name; }
    size_t GetTransitionCount() const { return m_Transitions.size(); }
    const std::vector<std::unique_ptr<CScriptTransition>>& GetTransitions() const { return m_Transitions; }

    // The process-wide state counter: the id the next state gets (from 0). Neither saved nor reset per map;
    // a save game's load raises it above the ids it brought.
    static uint32_t& NextId();
    // What this object keeps for the script that made it, counted against that script's memory cap.
    CScriptLuaKept& KeptForScripts() { return m_KeptForScripts; }
    // What Lua's handles to this object read to know that it still exists.
    CScriptLuaLife& LifeForScripts() { return m_LifeForScripts; }

private:
    CScriptLuaKept m_KeptForScripts;
    CScriptLuaLife m_LifeForScripts;
    int32_t m_LogFlag = 0;
    std::string m_Name;
    uint32_t m_Id = 0;
    uint32_t m_MachineId = 0;
    std::vector<std::unique_ptr<CScriptTransition>> m_Transitions;
};

// A state machine of the level scripts, owned by the script host under its name. Each step the host updates
// it; standing in a final state it has finished and the host deletes it.
// Record: u8 version 0 (not checked), u32 id, name, u16 state count, the states by ascending id, u32 current
// state id, u32 log flag.
class CScriptStateMachine {
public:
    CScriptStateMachine(const std::string& name, uint32_t id, int32_t logFlag);
    CScriptStateMachine(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    ~CScriptStateMachine();
    CScriptStateMachine(const CScriptStateMachine&) = delete;
    CScriptStateMachine& operator=(const CScriptStateMachine&) = delete;

    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;
    void Crc(CBaseStreamOutput& out) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

    // A new state under the next state id; the first one added becomes the current state. Null (the state
    // made but not kept) when the machine already holds that id.
    CScriptState* AddState(const std::string& name);
    // Sets the log flag, and every state's transitions log under the machine's name. Returns the bytes of
    // log names copied (only names that differ are).
    std::size_t Log(int32_t flag);
    // Current state := the state stored under `id` (none when there is no such state).
    void SetState(uint32_t id);
    // Updates the current state, if any.
    void Update();
    // Standing in a state without transitions. A machine without a current state has not finished.
    bool IsFinished() const;
    bool HasState(uint32_t id) const { return m_States.count(id) != 0; }

    uint32_t GetId() const { return m_Id; }
    const std::string& GetName() const { return m_Name; }
    int32_t GetLogFlag() const { return m_LogFlag; }
    uint32_t GetCurrentStateId() const { return m_CurrentStateId; }
    CScriptState* GetCurrentState() const { return m_CurrentState; }
    const std::map<uint32_t, std::unique_ptr<CScriptState>>& GetStates() const { return m_States; }
    // What this object keeps for the script that made it, counted against that script's memory cap.
    CScriptLuaKept& KeptForScripts() { return m_KeptForScripts; }
    // What Lua's handles to this object read to know that it still exists.
    CScriptLuaLife& LifeForScripts() { return m_LifeForScripts; }

private:
    CScriptLuaKept m_KeptForScripts;
    CScriptLuaLife m_LifeForScripts;
    int32_t m_LogFlag = 0;
    uint32_t m_Id = 0;
    std::string m_Name;
    std::map<uint32_t, std::unique_ptr<CScriptState>> m_States;
    uint32_t m_CurrentStateId = 0;
    CScriptState* m_CurrentState = nullptr;
};
