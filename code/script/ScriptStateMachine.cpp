#include "ScriptStateMachine.h"

#include <stdexcept>

#include "BaseStream.h"

CScriptState::CScriptState(uint32_t machineId, uint32_t id, const std::string& name, int32_t logFlag)
    : m_LogFlag(logFlag), m_Name(name), m_Id(id), m_MachineId(machineId) {}

CScriptState::CScriptState(CBaseStreamInput& in, CGdListenerLoadSaveLoad* /*links*/) {
    uint8_t version = 0;
    uint16_t transitions = 0;
    in >> version >> m_Name >> m_MachineId >> m_Id >> m_LogFlag >> transitions;
    if (transitions != 0)
        throw std::runtime_error("CScriptState::CScriptState: transitions cannot be read (State: " + m_Name +
                                 ")");
}

void CScriptState::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* /*links*/) const {
    out << uint8_t(0) << m_Name << m_MachineId << m_Id << m_LogFlag << uint16_t(GetTransitionCount());
}

int CScriptState::Update() {
    return 0;
}

uint32_t& CScriptState::NextId() {
    static uint32_t next = 0;
    return next;
}

CScriptStateMachine::CScriptStateMachine(const std::string& name, uint32_t id, int32_t logFlag)
    : m_Id(id), m_Name(name), m_LogFlag(logFlag) {}

CScriptStateMachine::CScriptStateMachine(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    uint16_t count = 0;
    in >> version >> m_Id >> m_Name >> count;
    for (uint16_t i = 0; i < count; ++i) {
        auto state = std::make_unique<CScriptState>(in, links);
        const uint32_t id = state->GetId();
        m_States.try_emplace(id, std::move(state));
    }
    uint32_t current = 0;
    in >> current >> m_LogFlag;
    SetState(current);
}

CScriptStateMachine::~CScriptStateMachine() = default;

void CScriptStateMachine::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    out << uint8_t(0) << m_Id << m_Name << uint16_t(m_States.size());
    for (const auto& [id, state] : m_States) state->Save(out, links);
    out << m_CurrentStateId << m_LogFlag;
}

CScriptState* CScriptStateMachine::AddState(const std::string& name) {
    const uint32_t id = CScriptState::NextId()++;
    auto [it, added] = m_States.try_emplace(id, std::make_unique<CScriptState>(m_Id, id, name, m_LogFlag));
    if (!added) return nullptr;
    if (!m_CurrentState) SetState(id);
    return it->second.get();
}

void CScriptStateMachine::SetState(uint32_t id) {
    m_CurrentStateId = id;
    auto it = m_States.find(id);
    m_CurrentState = it == m_States.end() ? nullptr : it->second.get();
}

void CScriptStateMachine::Update() {
    if (m_CurrentState) m_CurrentState->Update();
}

bool CScriptStateMachine::IsFinished() const {
    return m_CurrentState && m_CurrentState->GetTransitionCount() == 0;
}
