#pragma once

#include <cstdint>
#include <memory>

#include "ScriptLuaKept.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdListenerLoadSaveSave;

// Action type ids below this have a description name (some of them an empty one).
inline constexpr std::uint32_t kScriptActionNamedTypes = 153;

// The name an action's description starts with; "" for an id without one. Text only: nothing looks a type up
// by its name.
const char* ScriptActionTypeName(std::uint32_t typeId);

// Base of every script action: a type id fixed by each derived constructor and the id of the state machine
// whose transition holds it (stamped when the transition takes the action over). The plain base does nothing
// when executed; Lua builds it as `CScriptAction(typeId)`.
class CScriptAction {
public:
    explicit CScriptAction(std::uint32_t typeId) : m_TypeId(typeId) {}
    // Reads the base record; the type id in front of it was read by whoever picked the class. The version
    // byte is read without a check.
    CScriptAction(std::uint32_t typeId, CBaseStreamInput& in);
    virtual ~CScriptAction();
    CScriptAction(const CScriptAction&) = delete;
    CScriptAction& operator=(const CScriptAction&) = delete;

    // The type name; derived actions append their parameters.
    virtual void WriteDescription(CBaseStreamTextOutput& out) const;
    virtual void Execute() {}
    // Type id and state machine id, 4 bytes each; derived actions append their fields.
    virtual void Crc(CBaseStreamOutput& out) const;
    // Version byte 0 and the state machine id; derived actions append their record. `links` is not used here.
    virtual void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;

    // The transition's framing of an action: its type id (4 bytes), then its record; a plain CScriptAction
    // behind its marker (ScriptFactory.h) first.
    void SaveStored(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;

    // The action factory: reads the 4-byte type id and builds the class registered for it
    // (ScriptFactory.h), which reads the rest; the marker, then the id, builds a bare action. Null, after
    // exactly those 4 bytes, for an id without a class; the id read is left in `typeId`.
    static std::unique_ptr<CScriptAction> CreateFromStream(CBaseStreamInput& in, std::uint32_t& typeId);

    std::uint32_t GetTypeId() const { return m_TypeId; }
    std::uint32_t GetStateMachineId() const { return m_StateMachineId; }
    void SetStateMachineId(std::uint32_t stateMachineId) { m_StateMachineId = stateMachineId; }
    // Set when Lua hands the action to a transition: a second owner would delete it again.
    bool IsAdopted() const { return m_Adopted; }
    void MarkAdopted() { m_Adopted = true; }
    // What this object keeps for the script that made it, counted against that script's memory cap.
    CScriptLuaKept& KeptForScripts() { return m_KeptForScripts; }
    // What Lua's handles to this object read to know that it still exists.
    CScriptLuaLife& LifeForScripts() { return m_LifeForScripts; }

private:
    CScriptLuaKept m_KeptForScripts;
    CScriptLuaLife m_LifeForScripts;
    std::uint32_t m_TypeId;
    // 0 until a transition takes the action over.
    std::uint32_t m_StateMachineId = 0;
    bool m_Adopted = false;
};
