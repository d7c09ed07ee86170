/*
 * Runs the scripts' state machines and writes ScriptLog.txt. A machine passes its update to its
 * current state, which tries its transitions; a transition whose conditions all hold switches the
 * machine and then executes its actions. The same tree of machine, states and transitions is
 * saved, loaded, checksummed and dumped, each level handing on to the next. Loading reads the
 * fields in exactly the order in which saving writes them. Log lines are cut to a fixed length,
 * counted against a session limit, and held back while a batch is open.
 */
#include "ScriptStateMachine.h"

#include <exception>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "FsFileOutput.h"
#include "FsFileSystem.h"
#include "GdTriggerManager.h"
#include "ScriptAction.h"
#include "ScriptCondition.h"
#include "ScriptFactory.h"
#include "ScriptMain.h"

namespace {

const std::string kScriptLogSpace = " ";

// Runs the object's own Crc feed through a fresh checksum, so a dump shows a value for each level
// of the tree.
uint32_t ScriptMachineCrcOf(const auto& object) {
    CBaseChecksum32 crc;
    object.Crc(crc);
    return crc.GetRegister();
}

}  // namespace

// --- transition ---

CScriptTransition::CScriptTransition(const std::string& name, uint32_t machineId, uint32_t sourceStateId,
                                     uint32_t targetStateId, int32_t logFlag)
    : m_SelfTransition(targetStateId == sourceStateId ? 1 : 0),
      m_LogFlag(logFlag),
      m_Name(name),
      m_Id(NextId()++),
      m_TargetStateId(targetStateId),
      m_MachineId(machineId) {}

// Restores what Save writes, field by field. The id comes from the stream, and the counter behind
// NextId is not moved.
CScriptTransition::CScriptTransition(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version >> m_Name >> m_Id >> m_TargetStateId >> m_MachineId >> m_SelfTransition;
    uint16_t actions = 0;
    in >> actions;
    for (uint16_t i = 0; i < actions; ++i) {
        uint32_t typeId = 0;
        std::unique_ptr<CScriptAction> action = CScriptAction::CreateFromStream(in, typeId);
        // An unknown type must end the load here: a null action in the list would be dereferenced
        // by the loops that save, dump or execute.
        if (!action) ScriptActionThrowUnhandled(typeId);
        m_Actions.push_back(std::move(action));
    }
    uint16_t conditions = 0;
    in >> conditions;
    for (uint16_t i = 0; i < conditions; ++i) {
        uint32_t typeId = 0;
        std::unique_ptr<CScriptCondition> condition = CScriptCondition::CreateFromStream(in, links, typeId);
        if (!condition) ScriptConditionThrowUnhandled(typeId);
        m_Conditions.push_back(std::move(condition));
    }
    in >> m_LogName >> m_LogFlag;
}

CScriptTransition::~CScriptTransition() = default;

// Any change in the order or width of these fields has to be made in the stream constructor too.
// The counts are written in 16 bits.
void CScriptTransition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    out << uint8_t(0) << m_Name << m_Id << m_TargetStateId << m_MachineId << m_SelfTransition;
    out << uint16_t(m_Actions.size());
    for (const auto& action : m_Actions) action->SaveStored(out, links);
    out << uint16_t(m_Conditions.size());
    for (const auto& condition : m_Conditions) condition->SaveStored(out, links);
    out << m_LogName << m_LogFlag;
}

// Feeds the same fields as Save but without the version byte, so a new save version alone does not
// change the checksum.
void CScriptTransition::Crc(CBaseStreamOutput& out) const {
    out << m_Name << m_Id << m_TargetStateId << m_MachineId << m_SelfTransition;
    out << uint16_t(m_Actions.size());
    for (const auto& action : m_Actions) action->Crc(out);  // its feed starts with its type id
    out << uint16_t(m_Conditions.size());
    for (const auto& condition : m_Conditions) condition->CrcStored(out);
    out << m_LogName << m_LogFlag;
}

void CScriptTransition::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CScriptTransition #\n" << "Crc: " << unsigned(ScriptMachineCrcOf(*this)) << "\n";
    out << "Name: " << m_Name << "\n";
    out << "Id: " << unsigned(m_Id) << "\n";
    out << "TargetStateId: " << unsigned(m_TargetStateId) << "\n";
    out << "StateMachineId: " << unsigned(m_MachineId) << "\n";
    out << "SelfTransition: " << int(m_SelfTransition) << "\n";
    out << "Actions: " << unsigned(m_Actions.size()) << "\n";
    for (const auto& action : m_Actions) {
        out << "Action: ";
        action->WriteDescription(out);
        out << "\n";
    }
    out << "Conditions: " << unsigned(m_Conditions.size()) << "\n";
    for (const auto& condition : m_Conditions) {
        out << "Condition: ";
        condition->WriteDescription(out);
        out << "\n";
    }
    out << "LogName: " << m_LogName << "\n";
    out << "Log: " << int(m_LogFlag) << "\n";
    out << "# \\CScriptTransition #\n";
}

void CScriptTransition::AddAction(std::unique_ptr<CScriptAction> action) {
    // Actions built by a script learn their machine here, before they can run. The pointer must
    // not be null.
    action->SetStateMachineId(m_MachineId);
    m_Actions.push_back(std::move(action));
}

void CScriptTransition::AddCondition(std::unique_ptr<CScriptCondition> condition) {
    m_Conditions.push_back(std::move(condition));
}

// Tests the conditions in order and stops at the first that is not true, so later ones are not
// updated in that pass. Without conditions the transition fires at once. Returns 1 if it fired,
// otherwise 0.
int CScriptTransition::CheckAndFire(CScriptStateMachine& machine) {
    bool earlierBecameTrue = false;
    // By index: a condition's Lua function may add conditions to this transition.
    for (size_t i = 0; i < m_Conditions.size(); ++i) {
        CScriptCondition* condition = m_Conditions[i].get();
        // A delayed condition is made due when one before it became true in this same pass. It
        // must happen before Update, so that the update already sees it. With a plain condition
        // first and a delayed one second, the first turning true reaches the second within one
        // call; in the reverse order it does not.
        if (earlierBecameTrue && condition->IsDelayed()) condition->MakeDue();
        condition->Update();
        if (condition->HasBecomeTrue()) earlierBecameTrue = true;
        if (!condition->IsTrue()) return 0;
    }
    // A target of another machine would leave this machine in a state it does not own.
    if (!machine.HasState(m_TargetStateId)) {
        // The conditions may hold again at the next update, so the warning is given once per
        // transition object and not at each step.
        if (!m_MissingTargetReported) {
            m_MissingTargetReported = true;
            CDbgLogger::GetInstance().LogFormat(
                CDbgLogger::LEVEL_WARN, "SCRIPT",
                "CScriptTransition::CheckAndFire: state machine %s holds no state %u (Transition: %s)",
                machine.GetName().c_str(), unsigned(m_TargetStateId), m_Name.c_str());
        }
        return 0;
    }
    // The switch comes before the actions, so they already run in the new state, and an action
    // that sets the machine's state itself has the last word.
    machine.SetState(m_TargetStateId);
    // Entering another state starts its conditions afresh. A self transition leaves them alone,
    // since a reset would discard the progress of the state's other transitions. The current state
    // cannot be null here, because HasState was tested above.
    if (!m_SelfTransition) machine.GetCurrentState()->ResetTransitions();
    for (size_t i = 0; i < m_Actions.size(); ++i) m_Actions[i]->Execute();
    if (m_LogFlag) WriteLog();
    return 1;
}

void CScriptTransition::Reset() {
    for (const auto& condition : m_Conditions) condition->Reset();
}

void CScriptTransition::WriteLog() const {
    // A full log takes nothing: the machine is not even looked up.
    if (ScriptLogIsFull()) return;
    const CScriptMain* host = CScriptMain::Get();
    // The machine is found by id and may be null, in which case its name is left out of the line.
    const CScriptStateMachine* machine = host ? host->FindStateMachine(m_MachineId) : nullptr;
    const uint32_t step = CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
    // Built no longer than the cut keeps (one byte more marks the cut): names of any length, every step.
    std::string line = "[" + std::to_string(step) + "] ";
    // Step 42, machine Guard and transition Alarm give "[42] Guard Alarm". The loop takes pointers
    // to strings, which is why the space is a string constant.
    for (const std::string* piece : {machine ? &machine->GetName() : nullptr, &kScriptLogSpace, &m_Name}) {
        // The size test also keeps the remaining length from wrapping below zero.
        if (piece && line.size() <= kScriptLogLineBytes)
            line.append(*piece, 0, kScriptLogLineBytes + 1 - line.size());
    }
    ScriptLogWriteLine(line);
}

namespace {
// Bytes written to ScriptLog.txt since the host last started it afresh.
std::size_t g_ScriptLogWritten = 0;
// Inside a step the lines wait here and go to the file in one write when the step ends: thousands of logged
// transitions would otherwise open the file thousands of times a step.
int g_ScriptLogBatches = 0;
std::string g_ScriptLogPending;

void ScriptLogAppend(const std::string& text) {
    try {
        CFsFileTextOutput log(CFsFileSystem::GetInstance().GetDiagnosticsPath("ScriptLog.txt"), true);
        log << text;
    } catch (const std::exception&) {
        // The log is a diagnosis aid: the scripts go on whether or not it can be written.
    }
}
}  // namespace

// Clears the count and the waiting lines only; the file itself is not touched here, and an open
// batch stays open.
void ScriptLogStartSession() {
    g_ScriptLogWritten = 0;
    g_ScriptLogPending.clear();
}

void ScriptLogBeginBatch() {
    ++g_ScriptLogBatches;
}

void ScriptLogEndBatch() {
    // Batches may be nested: only the outermost end writes, so each begin needs its matching end.
    if (--g_ScriptLogBatches > 0 || g_ScriptLogPending.empty()) return;
    std::string text;
    // The swap empties the waiting text before the write, so no line can be written twice.
    text.swap(g_ScriptLogPending);
    ScriptLogAppend(text);
}

bool ScriptLogIsFull() {
    return g_ScriptLogWritten >= kScriptLogSessionBytes;
}

void ScriptLogWriteLine(const std::string& line) {
    // Scripts choose what fails and how often: a line is cut, and the session's log ends at its limit with a
    // line that says so.
    if (g_ScriptLogWritten >= kScriptLogSessionBytes) return;
    // A cut line is three bytes longer than the limit because of the dots.
    std::string text = line.size() > kScriptLogLineBytes ? line.substr(0, kScriptLogLineBytes) + "..." : line;
    // The text file ends each line with two bytes.
    if (g_ScriptLogWritten + text.size() + 2 > kScriptLogSessionBytes - kScriptLogLineBytes) {
        text = "ScriptLog.txt: this session's lines reach " + std::to_string(kScriptLogSessionBytes) +
               " bytes; further lines are left out";
        // Marks the log as full, so this notice is the last line. Room for it is kept free: if the
        // session limit were 1000 and the line limit 100, then 850 bytes written plus a line of 60
        // and its ending would make 912, over 900, and the notice would take that line's place.
        g_ScriptLogWritten = kScriptLogSessionBytes;
    } else {
        g_ScriptLogWritten += text.size() + 2;
    }
    text += '\n';
    // The bytes were counted above, when the line was accepted, so waiting lines already use up
    // the limit.
    if (g_ScriptLogBatches > 0)
        g_ScriptLogPending += text;
    else
        ScriptLogAppend(text);
}

// Returns the bytes of name copied, 0 if the name was already set; the flag is taken over in both
// cases. The sum travels up through CScriptState::SetLog to CScriptStateMachine::Log.
std::size_t CScriptTransition::SetLog(int32_t flag, const std::string& logName) {
    m_LogFlag = flag;
    if (m_LogName == logName) return 0;
    m_LogName = logName;
    return logName.size();
}

// Handed out by reference, so a caller can set the counter as well as advance it.
uint32_t& CScriptTransition::NextId() {
    static uint32_t next = 1;
    return next;
}

// --- state ---

CScriptState::CScriptState(uint32_t machineId, uint32_t id, const std::string& name, int32_t logFlag)
    : m_LogFlag(logFlag), m_Name(name), m_Id(id), m_MachineId(machineId) {}

// Here the machine id comes before the state's own id, the reverse of a transition's order; Save
// writes it the same way.
CScriptState::CScriptState(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    uint16_t transitions = 0;
    in >> version >> m_Name >> m_MachineId >> m_Id >> m_LogFlag >> transitions;
    for (uint16_t i = 0; i < transitions; ++i) m_Transitions.push_back(std::make_unique<CScriptTransition>(in, links));
}

CScriptState::~CScriptState() = default;

void CScriptState::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    out << uint8_t(0) << m_Name << m_MachineId << m_Id << m_LogFlag << uint16_t(m_Transitions.size());
    for (const auto& transition : m_Transitions) transition->Save(out, links);
}

void CScriptState::Crc(CBaseStreamOutput& out) const {
    out << m_Name << m_MachineId << m_Id << m_LogFlag << uint16_t(m_Transitions.size());
    for (const auto& transition : m_Transitions) transition->Crc(out);
}

void CScriptState::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CScriptState #\n" << "Crc: " << unsigned(ScriptMachineCrcOf(*this)) << "\n";
    out << "Name: " << m_Name << "\n";
    out << "StateMachineId: " << unsigned(m_MachineId) << "\n";
    out << "Id: " << unsigned(m_Id) << "\n";
    out << "Log: " << int(m_LogFlag) << "\n";
    out << "Transitions: " << unsigned(m_Transitions.size()) << "\n";
    for (const auto& transition : m_Transitions) transition->DebugDump(out);
    out << "# \\CScriptState #\n";
}

CScriptTransition* CScriptState::AddTransition(const std::string& name, const CScriptState& target) {
    // The new transition takes over the state's log flag and stores only the target's id, not a
    // pointer to it. The returned pointer stays valid when the list grows, because the list holds
    // owning pointers.
    m_Transitions.push_back(std::make_unique<CScriptTransition>(name, m_MachineId, m_Id, target.GetId(), m_LogFlag));
    return m_Transitions.back().get();
}

// Works in two passes: first each self transition is tried, and several may fire; then the others
// are tried in order until one fires. Returns 1 if such a transition fired, 0 if none did.
int CScriptState::Update(CScriptStateMachine& machine) {
    // By index: an action may add transitions to this state.
    for (size_t i = 0; i < m_Transitions.size(); ++i) {
        if (m_Transitions[i]->IsSelfTransition()) m_Transitions[i]->CheckAndFire(machine);
    }
    for (size_t i = 0; i < m_Transitions.size(); ++i) {
        if (m_Transitions[i]->IsSelfTransition()) continue;
        if (m_Transitions[i]->CheckAndFire(machine)) {
            // Resets the state being left, so its conditions start afresh when the machine comes
            // back; CheckAndFire has already reset the state entered. Transitions after the one
            // that fired are not tried: if the second of three fires, the third is not looked at.
            ResetTransitions();
            return 1;
        }
    }
    return 0;
}

void CScriptState::ResetTransitions() {
    for (const auto& transition : m_Transitions) transition->Reset();
}

std::size_t CScriptState::SetLog(int32_t flag, const std::string& logName) {
    std::size_t copied = 0;
    for (const auto& transition : m_Transitions) copied += transition->SetLog(flag, logName);
    return copied;
}

// States count from 0 and transitions from 1, each with its own counter shared by all machines.
uint32_t& CScriptState::NextId() {
    static uint32_t next = 0;
    return next;
}

// --- machine ---

CScriptStateMachine::CScriptStateMachine(const std::string& name, uint32_t id, int32_t logFlag)
    : m_LogFlag(logFlag), m_Id(id), m_Name(name) {}

CScriptStateMachine::CScriptStateMachine(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    uint16_t count = 0;
    in >> version >> m_Id >> m_Name >> count;
    for (uint16_t i = 0; i < count; ++i) {
        auto state = std::make_unique<CScriptState>(in, links);
        const uint32_t id = state->GetId();
        // If two saved states carry the same id, the first is kept and the second is discarded.
        m_States.try_emplace(id, std::move(state));
    }
    uint32_t current = 0;
    in >> current >> m_LogFlag;
    // Must follow the loop, because SetState looks for the state among those already loaded.
    SetState(current);
}

CScriptStateMachine::~CScriptStateMachine() = default;

void CScriptStateMachine::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    out << uint8_t(0) << m_Id << m_Name << uint16_t(m_States.size());
    for (const auto& [id, state] : m_States) state->Save(out, links);
    out << m_CurrentStateId << m_LogFlag;
}

void CScriptStateMachine::Crc(CBaseStreamOutput& out) const {
    out << m_Id << m_Name << uint16_t(m_States.size());
    for (const auto& [id, state] : m_States) state->Crc(out);
    out << m_CurrentStateId << m_LogFlag;
}

void CScriptStateMachine::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CScriptStateMachine #\n" << "Crc: " << unsigned(ScriptMachineCrcOf(*this)) << "\n";
    out << "Id: " << unsigned(m_Id) << "\n";
    out << "Name: " << m_Name << "\n";
    out << "States: " << unsigned(m_States.size()) << "\n";
    for (const auto& [id, state] : m_States) state->DebugDump(out);
    out << "CurrentStateId: " << unsigned(m_CurrentStateId) << "\n";
    out << "Log: " << int(m_LogFlag) << "\n";
    out << "# \\CScriptStateMachine #\n";
}

CScriptState* CScriptStateMachine::AddState(const std::string& name) {
    const uint32_t id = CScriptState::NextId()++;
    // The empty entry reserves the id before the state is built. If the id is already taken, as a
    // loaded state may hold it, the result is null, the counter has still moved on, and the
    // existing state is untouched.
    auto [it, added] = m_States.try_emplace(id, nullptr);
    if (!added) return nullptr;
    it->second = std::make_unique<CScriptState>(m_Id, id, name, m_LogFlag);
    // The first state added becomes the starting state; later ones leave the current state alone.
    if (!m_CurrentState) SetState(id);
    return it->second.get();
}

// Sets the flag for the transitions that exist now; states added later take it from the machine.
// Returns the bytes of log names copied.
std::size_t CScriptStateMachine::Log(int32_t flag) {
    m_LogFlag = flag;
    std::size_t copied = 0;
    for (const auto& [id, state] : m_States) copied += state->SetLog(flag, m_Name);
    return copied;
}

// Only moves the pointer and resets no conditions; callers do that. An unknown id is still stored,
// and is saved as it is, but the current state becomes null and updates then do nothing.
void CScriptStateMachine::SetState(uint32_t id) {
    m_CurrentStateId = id;
    auto it = m_States.find(id);
    m_CurrentState = it == m_States.end() ? nullptr : it->second.get();
}

void CScriptStateMachine::Update() {
    if (m_CurrentState) m_CurrentState->Update(*this);
}

// A machine is finished when its current state has no transitions to leave by. Without a current
// state it is not finished, though its update does nothing either.
bool CScriptStateMachine::IsFinished() const {
    return m_CurrentState && m_CurrentState->GetTransitionCount() == 0;
}
