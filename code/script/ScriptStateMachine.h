#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CBaseStreamInput;
class CBaseStreamOutput;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// One state of a script state machine. A state without transitions is final: the machine that stands in it
// has finished. Record: u8 version 0 (not checked), name, u32 machine id, u32 id, u32 log flag, u16
// transition count and the transitions.
class CScriptState {
public:
    CScriptState(uint32_t machineId, uint32_t id, const std::string& name, int32_t logFlag);
    // Throws std::runtime_error for a record that holds transitions (not readable yet), the stream's error on
    // short data.
    CScriptState(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;
    // One pass over the transitions; returns whether one fired.
    int Update();

    uint32_t GetId() const { return m_Id; }
    uint32_t GetMachineId() const { return m_MachineId; }
    const std::string& GetName() const { return m_Name; }
    size_t GetTransitionCount() const { return 0; }

    // The process-wide state counter: the id the next state gets. Neither saved nor reset per map.
    static uint32_t& NextId();

private:
    int32_t m_LogFlag = 0;
    std::string m_Name;
    uint32_t m_Id = 0;
    uint32_t m_MachineId = 0;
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

    // A new state under the next state id; the first one added becomes the current state.
    CScriptState* AddState(const std::string& name);
    // Current state := the state stored under `id` (none when there is no such state).
    void SetState(uint32_t id);
    // Updates the current state, if any.
    void Update();
    // Standing in a state without transitions. A machine without a current state has not finished.
    bool IsFinished() const;

    uint32_t GetId() const { return m_Id; }
    const std::string& GetName() const { return m_Name; }
    CScriptState* GetCurrentState() const { return m_CurrentState; }

private:
    uint32_t m_Id = 0;
    std::string m_Name;
    std::map<uint32_t, std::unique_ptr<CScriptState>> m_States;
    int32_t m_LogFlag = 0;
    uint32_t m_CurrentStateId = 0;
    CScriptState* m_CurrentState = nullptr;
};
