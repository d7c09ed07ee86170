/*
 * Binds the script host, its state machines and the base conditions to Lua through luabind, and
 * wraps the calls scripts make on them. A wrapper turns its pointer into a live object with
 * ScriptLuaLive before using it; those that add something check counts and memory next and change
 * the host last. What the host then keeps is charged to a CScriptLuaKept holder. Objects the host
 * owns reach Lua as handles, while actions and conditions a script builds stay Lua's until a
 * transition takes them. Register opens the libraries, runs the registration groups in order and
 * finally publishes the host as ScriptMain.
 */
#include "ScriptLuaPackage.h"

#include <luabind/object.hpp>
#include <stdexcept>
#include <string>

#include "ScriptAction.h"
#include "ScriptCondition.h"
#include "ScriptConditionsDialog.h"
#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptConditionsValue.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaCounts.h"
#include "ScriptLuaHost.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

namespace {

// --- first group: state machines and the host ---

// The object is taken from Lua (argument 2) only once everything is checked: a refusal leaves it with Lua.
void ScriptLuaTransitionAddAction(lua_State* lua, CScriptTransition* transition, CScriptAction* action) {
    // The host may have deleted the transition while Lua still held its handle, so the pointer is
    // not used before ScriptLuaLive has checked it; the steps below work on the reference it
    // returns.
    CScriptTransition& live = ScriptLuaLive(lua, transition);
    ScriptLuaCheckActionCount(live);
    // luabind passes nil as a null pointer, so a script can get here without an action, and the
    // IsAdopted call below would dereference it.
    if (!action) throw std::invalid_argument("CScriptTransition::AddAction: no action");
    // A second owner would delete it a second time.
    if (action->IsAdopted())
        throw std::invalid_argument("CScriptTransition::AddAction: the action has an owner");
    // The action changes hands in three steps: Lua gives up its object at index 2 (index 1 is the
    // transition the method was called on), the mark makes a second AddAction with the same action
    // fail at the check above, and the unique_ptr passes it on. Without the first step both Lua's
    // collector and the transition would delete the action.
    ScriptLuaTakeOver(lua, 2);
    action->MarkAdopted();
    // The transition owns the action from this line on, so the mark has to be set before it and
    // `action` must not be used after it.
    live.AddAction(std::unique_ptr<CScriptAction>(action));
}

// Follows the same order as ScriptLuaTransitionAddAction: live check, count, null, owner, and only
// then the handover. The adopted mark sits on the condition and not on the transition, so a
// condition given to one transition is refused by every other one as well.
void ScriptLuaTransitionAddCondition(lua_State* lua, CScriptTransition* transition,
                                     CScriptCondition* condition) {
    CScriptTransition& live = ScriptLuaLive(lua, transition);
    ScriptLuaCheckConditionCount(live);
    if (!condition) throw std::invalid_argument("CScriptTransition::AddCondition: no condition");
    if (condition->IsAdopted()) throw std::invalid_argument("CScriptTransition::AddCondition: the condition has an owner");
    ScriptLuaTakeOver(lua, 2);
    condition->MarkAdopted();
    live.AddCondition(std::unique_ptr<CScriptCondition>(condition));
}

// Answers Lua's tostring. luabind turns the returned std::string into a Lua string, so the text a
// script holds stays valid after the transition is deleted.
std::string ScriptLuaTransitionToString(lua_State* lua, const CScriptTransition* transition) {
    return ScriptLuaLive(lua, transition).GetName();
}

// Texts arrive as SScriptLuaText (bounded before they are copied); what the host keeps of them counts against
// the calling state's memory cap for as long as the host keeps it.

// What an entry in a tree map of the host costs besides its key and value (the node, its links, the
// allocator's share).
constexpr std::size_t kScriptLuaMapEntryBytes = 96;

// What `make` returns keeps `bytes` for the scripts; the room is checked first, so a refusal makes nothing.
template <class F>
auto ScriptLuaMakeKept(lua_State* lua, std::size_t bytes, F make) {
    // `make` is a callable so that nothing is built until the room is known; its by-reference
    // captures hold because it runs before this function returns. The bytes go into the holder
    // inside the made object and are therefore given back when that object ends, not when Lua
    // drops its handle. When `make` returns null nothing is charged and the null is passed on.
    if (!ScriptLuaHasRoom(lua, bytes)) throw CScriptLuaRefused("not enough memory");
    auto* made = make();
    if (made) made->KeptForScripts().Add(ScriptLuaBudgetOf(lua), bytes);
    return made;
}

// Machines, states and transitions reach Lua as handles: the host deletes them whatever Lua holds.
TScriptLuaHandle<CScriptTransition> ScriptLuaStateAddTransition(lua_State* lua, CScriptState* state,
                                                                const SScriptLuaText& name,
                                                                const CScriptState* target) {
    CScriptState& live = ScriptLuaLive(lua, state);
    ScriptLuaCheckTransitionCount(live);
    // The lambda below dereferences the target, so a missing one has to be refused here, before
    // any memory is charged or the state has changed.
    if (!target) throw std::invalid_argument("CScriptState::AddTransition: no target state");
    // A name of 12 bytes is charged as sizeof(CScriptTransition) + 12. No kScriptLuaMapEntryBytes
    // is added here, unlike for states and machines. The braces wrap the returned pointer in the
    // handle type.
    return {ScriptLuaMakeKept(lua, sizeof(CScriptTransition) + name.text.size(),
                              [&] { return live.AddTransition(name.text, *target); })};
}

// The charge covers the map entry, the state and one copy of its name: with a name of 10 bytes
// that is 96 + sizeof(CScriptState) + 10.
TScriptLuaHandle<CScriptState> ScriptLuaMachineAddState(lua_State* lua, CScriptStateMachine* machine,
                                                        const SScriptLuaText& name) {
    CScriptStateMachine& live = ScriptLuaLive(lua, machine);
    ScriptLuaCheckStateCount(live);
    // Its entry in the machine's map of states.
    return {ScriptLuaMakeKept(lua, kScriptLuaMapEntryBytes + sizeof(CScriptState) + name.text.size(),
                              [&] { return live.AddState(name.text); })};
}

std::string ScriptLuaStateToString(lua_State* lua, const CScriptState* state) {
    return ScriptLuaLive(lua, state).GetName();
}

const char* ScriptLuaMachineToString(lua_State* lua, const CScriptStateMachine* machine) {
    // Only the check matters here and its result is dropped: for a machine the host has deleted,
    // tostring fails instead of answering "ok".
    ScriptLuaLive(lua, machine);
    return "ok";
}

// Logging copies the machine's name into each of its transitions whose log name differs (a new one has none);
// every transition visited and every byte compared or copied is work of the call.
void ScriptLuaMachineLog(lua_State* lua, CScriptStateMachine* machine, int flag) {
    // The pass over the states comes before the logging because it sizes the charge: it counts all
    // transitions, and apart from them those with an empty log name, which are about to receive a
    // copy of the machine's name. With 3 states of 4 transitions each, 5 of them unnamed, it ends
    // with 12 and 5.
    CScriptStateMachine& live = ScriptLuaLive(lua, machine);
    std::size_t transitions = 0;
    std::size_t unnamed = 0;
    for (const auto& [id, state] : live.GetStates()) {
        transitions += state->GetTransitionCount();
        for (const auto& transition : state->GetTransitions()) unnamed += transition->GetLogName().empty() ? 1 : 0;
    }
    // Charged before Log makes the copies. A transition that already has a log name adds nothing,
    // so logging the same machine again does not charge its name twice. With 5 unnamed transitions
    // and a machine name of 20 bytes this is 100 bytes.
    ScriptLuaKeep(lua, live.KeptForScripts(), unnamed * live.GetName().size());
    const std::size_t copied = live.Log(flag);
    // Counted after the call because `copied` is known only then. For 12 transitions, a name of 20
    // bytes and 100 copied, the work is 12 + 240 / 64 + 100 / 8 = 12 + 3 + 12 = 27; the integer
    // divisions round down.
    ScriptLuaCountWork(lua, transitions + (transitions * live.GetName().size()) / 64 + copied / 8);
}

// In this and the following host functions that use both names, `live` is the unchecked pointer
// from Lua and `host` the checked reference, the other way round from the machine and state
// functions above, where `live` is the checked one.
TScriptLuaHandle<CScriptStateMachine> ScriptLuaHostCreateStateMachine(lua_State* lua, CScriptMain* live,
                                                                      const SScriptLuaText& name,
                                                                      int logFlag) {
    CScriptMain& host = ScriptLuaLive(lua, live);
    // The check gets the name as well as the host and runs before the charge. A name of 8 bytes is
    // then charged as 2 * 96 + sizeof(CScriptStateMachine) + 2 * 8, that is 208 bytes on top of
    // the object.
    ScriptLuaCheckMachineCount(host, name.text);
    // The host's map holds the name as its key and the machine its own; its index by id a second entry.
    return {ScriptLuaMakeKept(lua, 2 * kScriptLuaMapEntryBytes + sizeof(CScriptStateMachine) + 2 * name.text.size(),
                              [&] { return host.CreateStateMachine(name.text, logFlag); })};
}

// A new variable stays with the host's script data as long as the host lives: the host holds its count, so a
// host the script made gives it back when Lua collects it.
void ScriptLuaHostAddVariable(lua_State* lua, CScriptMain* live, const SScriptLuaText& name, int type,
                              int value, const SScriptLuaText& text) {
    CScriptMain& host = ScriptLuaLive(lua, live);
    ScriptLuaCheckVariableCount(host, name.text);
    // The lookup has to come before host.AddVariable, since afterwards the name would be found and
    // a new variable would go uncharged. A variable that already exists is passed on without
    // another charge, so a script that sets it in a loop does not use up its cap.
    if (!host.GetScriptData().GetVariable(name.text))
        ScriptLuaKeep(lua, host.KeptForScripts(), ScriptVariableBytes(name.text.size(), text.text.size()));
    // The cast keeps the low eight bits of `type`, so 257 arrives as 1. Both the number and the
    // text are handed over whatever the type is; the two functions below fill the one they do not
    // use with an empty text or 0.
    host.AddVariable(name.text, uint8_t(type), value, text.text);
}

// Goes through ScriptLuaHostAddVariable so that the live check, the count and the charge stay in
// one place; the empty text adds no text bytes to the charge.
void ScriptLuaHostAddIntVariable(lua_State* lua, CScriptMain* host, const SScriptLuaText& name, int value) {
    ScriptLuaHostAddVariable(lua, host, name, CRPGScriptVariable::TYPE_INTEGER, value, {});
}

// The counterpart for texts: the number is 0, and the size of the text enters the charge when the
// variable is new.
void ScriptLuaHostAddStringVariable(lua_State* lua, CScriptMain* host, const SScriptLuaText& name,
                                    const SScriptLuaText& text) {
    ScriptLuaHostAddVariable(lua, host, name, CRPGScriptVariable::TYPE_STRING, 0, text);
}

// The search reads every variable name of the global and the players' script data: its bytes are the work.
// Each script data keeps a copy of the mask until the next call replaces it: those count against the cap (the
// names a mask selects count with each variable, ScriptVariableBytes).
void ScriptLuaHostAddVariableMask(lua_State* lua, CScriptMain* live, const SScriptLuaText& mask) {
    CScriptMain& host = ScriptLuaLive(lua, live);
    CScriptLuaKept& masks = host.KeptForMasks();
    // The cost is one copy of the mask for each script data: a mask of 12 bytes with 5 script data
    // makes 60.
    const std::size_t bytes = mask.text.size() * host.CountScriptData();
    // The bytes of the former mask are about to be given back, so only the growth needs room: from
    // 40 to 60 bytes it asks for 20. The comparison in front also keeps the unsigned subtraction
    // from wrapping round when the new mask is shorter.
    if (bytes > masks.GetBytes() && !ScriptLuaHasRoom(lua, bytes - masks.GetBytes()))
        throw CScriptLuaRefused("not enough memory");
    // GiveBack followed by Add replaces the count instead of adding to it. It stands after the
    // room check, so a refused call leaves both the old mask and its count in place.
    masks.GiveBack();
    masks.Add(ScriptLuaBudgetOf(lua), bytes);
    // The mask is applied in the middle of this line: AddVariableMask returns the amount it has
    // read, and an eighth of that is counted as work once the search is done.
    ScriptLuaCountWork(lua, host.AddVariableMask(mask.text) / 8);
}
// There is no GiveBack here, because the script data keep their copies of the mask until the next
// AddVariableMask, which settles the count.
void ScriptLuaHostClearVariableMask(lua_State* lua, CScriptMain* host) {
    ScriptLuaLive(lua, host).ClearVariableMask();
}
// From here to ScriptLuaHostIsSurianWithAvatar the functions only check the host and forward the
// call, without charging memory or counting work. A new one needs the same ScriptLuaLive call in
// front, and its own entry in ScriptLuaHostDeclare before scripts can call it.
void ScriptLuaHostShowMessage(lua_State* lua, CScriptMain* host, const SScriptLuaText& text) {
    ScriptLuaLive(lua, host).ShowMessage(text.text);
}
int ScriptLuaHostAvatarIsFemale(lua_State* lua, CScriptMain* host, const SScriptLuaText& tag) {
    return ScriptLuaLive(lua, host).AvatarIsFemale(tag.text);
}
std::string ScriptLuaHostBuildDiagFilename(lua_State* lua, CScriptMain* host, const SScriptLuaText& name) {
    return ScriptLuaLive(lua, host).BuildDiagFilename(name.text);
}
float ScriptLuaHostGetEntityX(lua_State* lua, CScriptMain* host, const SScriptLuaText& tag) {
    return ScriptLuaLive(lua, host).GetEntityX(tag.text);
}
float ScriptLuaHostGetEntityY(lua_State* lua, CScriptMain* host, const SScriptLuaText& tag) {
    return ScriptLuaLive(lua, host).GetEntityY(tag.text);
}
float ScriptLuaHostGetEntityDirection(lua_State* lua, CScriptMain* host, const SScriptLuaText& tag) {
    return ScriptLuaLive(lua, host).GetEntityDirection(tag.text);
}
uint16_t ScriptLuaHostGetEntityLevel(lua_State* lua, CScriptMain* host, const SScriptLuaText& tag) {
    return ScriptLuaLive(lua, host).GetEntityLevel(tag.text);
}
// The limits arrive as double, the form of a Lua number. C++ leaves a direct cast undefined when
// the value does not fit uint32_t, so each limit goes through ScriptLuaToInteger first and is cast
// after that.
uint32_t ScriptLuaHostGdRandom(lua_State* lua, CScriptMain* host, double minimum, double maximum) {
    return ScriptLuaLive(lua, host).GdRandom(uint32_t(ScriptLuaToInteger(minimum)),
                                             uint32_t(ScriptLuaToInteger(maximum)));
}
int32_t ScriptLuaHostIsSurianWithAvatar(lua_State* lua, CScriptMain* host) {
    return ScriptLuaLive(lua, host).IsSurianWithAvatar();
}

// --- second group: the condition classes of the first registration part ---

const char* ScriptLuaConditionToString(lua_State* lua, const CScriptCondition* condition) {
    // Conditions bound with CScriptCondition as base inherit this through luabind, so it answers
    // for them too unless they define their own. The check makes tostring fail on a condition that
    // went away with its transition.
    ScriptLuaLive(lua, condition);
    return "ok";
}

// Lua keeps its objects of conditions handed to a transition: the condition may be gone.
void ScriptLuaConditionModeTypeSet(lua_State* lua, CScriptCondition* condition, int mode) {
    ScriptLuaLive(lua, condition).ModeTypeSet(mode);
}

// The Lua name comes from the row, so the table in RegisterBaseConditions alone decides it. Unlike
// ScriptLuaHostDeclare this does not call ScriptLuaAddConstants; its row lists no constants.
luabind::scope ScriptLuaConditionDeclare(const SScriptLuaClassRow& row) {
    return luabind::class_<CScriptCondition>(row.luaName)
        .def("ModeTypeSet", &ScriptLuaConditionModeTypeSet)
        .def("__tostring", &ScriptLuaConditionToString);
}

void ScriptLuaDelayedSetInterval(lua_State* lua, CScriptDelayedCondition* condition, double interval) {
    // The template argument is given so that the check is made on the base class. Its result is a
    // CScriptCondition, which is why the next line goes through the derived pointer, valid once
    // the check has passed.
    ScriptLuaLive<CScriptCondition>(lua, condition);
    condition->SetUpdateInterval(uint32_t(ScriptLuaToInteger(interval)));
}

// luabind has to know the base class before a class that names it in `bases`, so the row of
// CScriptCondition must stay ahead of this one. Range conditions bound with
// CScriptDelayedCondition as base get SetUpdateInterval from here.
luabind::scope ScriptLuaDelayedDeclare(const SScriptLuaClassRow& row) {
    return luabind::class_<CScriptDelayedCondition, luabind::bases<CScriptCondition>>(row.luaName)
        .def("SetUpdateInterval", &ScriptLuaDelayedSetInterval);
}

// Declared ahead because RegisterMachineClasses puts its address into a table, while the body
// stands further down in a second unnamed namespace; within one source file both are the same
// namespace.
luabind::scope ScriptLuaHostDeclare(const SScriptLuaClassRow& row);

// Lua's CScriptMain(): a host of the script's own, which leaves the script logs to the map's host.
void* ScriptLuaMakeScriptHost(lua_State*, int) {
    // The pointer travels as void*, so the compiler cannot check its type. The row that lists this
    // function must pair it with ScriptLuaAdopt<CScriptMain>, the same class as is built here.
    return new CScriptMain(CScriptMain::SMadeByScript{});
}

}  // namespace

// The three classes below get no constructor, so scripts obtain such objects only from the calls
// that return handles: CreateStateMachine, then AddState, then AddTransition. CScriptMain is
// different, as scripts may build one, and so it goes through a row with an overload.
void CScriptLuaPackage::RegisterMachineClasses(lua_State* state) {
    luabind::module(state)[luabind::class_<CScriptTransition>("CScriptTransition")
                               .def("AddAction", &ScriptLuaTransitionAddAction)
                               .def("AddCondition", &ScriptLuaTransitionAddCondition)
                               .def("__tostring", &ScriptLuaTransitionToString)];
    luabind::module(state)[luabind::class_<CScriptState>("CScriptState")
                               .def("AddTransition", &ScriptLuaStateAddTransition)
                               .def("__tostring", &ScriptLuaStateToString)];
    luabind::module(state)[luabind::class_<CScriptStateMachine>("CScriptStateMachine")
                               .def("__tostring", &ScriptLuaMachineToString)
                               .def("AddState", &ScriptLuaMachineAddState)
                               .def("Log", &ScriptLuaMachineLog)];
    // The call receives nothing but the class name, so it has to follow the registrations above. A
    // further handle class registered here needs its name in this list too.
    for (const char* name : {"CScriptTransition", "CScriptState", "CScriptStateMachine"})
        ScriptLuaRefuseOperators(state, name);
    // The constructor makes a second host owned by Lua (with a Lua state of its own, counted against the
    // maker's cap); the scripts use the global ScriptMain.
    static const std::vector<SScriptLuaClassRow> rows = {
        {"CScriptMain", &ScriptLuaHostDeclare, &ScriptLuaAdopt<CScriptMain>,
         {SScriptLuaOverload{{}, &ScriptLuaMakeScriptHost}},
         {{"Plattform", 0}, {"Figure", 1}, {"Building", 2}, {"Object", 3}}}};
    // The table is static: it is built on the first call and shared by every state registered
    // later, so a row must not hold anything that belongs to one state.
    ScriptLuaCommitGroup(state, rows);
}

// Sums what a host costs: the object itself, the memory its own Lua state uses now and what is
// kept for that state's scripts. With 40000 bytes in use and 500 kept it returns
// sizeof(CScriptMain) + 40500. The figure holds for the moment of the call and changes as the
// inner state runs.
std::size_t ScriptLuaObjectBytes(const CScriptMain& host) {
    // The cast is needed because GetLuaState cannot be called on a const host; the state is only
    // asked for two numbers here.
    auto& lua = const_cast<CScriptMain&>(host).GetLuaState();
    return sizeof(CScriptMain) + lua.GetMemoryInUse() + lua.GetKeptForScripts();
}

namespace {
// No constructor is defined here, since the row's overload ScriptLuaMakeScriptHost supplies it.
// The class is held in a variable because the constants have to be added to it as well before it
// is returned as a scope.
luabind::scope ScriptLuaHostDeclare(const SScriptLuaClassRow& row) {
    luabind::class_<CScriptMain> host(row.luaName);
    host.def("CreateStateMachine", &ScriptLuaHostCreateStateMachine)
        .def("AddVariable", &ScriptLuaHostAddVariable)
        .def("AddIntVariable", &ScriptLuaHostAddIntVariable)
        .def("AddStringVariable", &ScriptLuaHostAddStringVariable)
        .def("AddVariableMask", &ScriptLuaHostAddVariableMask)
        .def("ClearVariableMask", &ScriptLuaHostClearVariableMask)
        .def("ShowMessage", &ScriptLuaHostShowMessage)
        .def("AvatarIsFemale", &ScriptLuaHostAvatarIsFemale)
        .def("BuildDiagFilename", &ScriptLuaHostBuildDiagFilename)
        .def("GdRandom", &ScriptLuaHostGdRandom)
        .def("GetEntityX", &ScriptLuaHostGetEntityX)
        .def("GetEntityY", &ScriptLuaHostGetEntityY)
        .def("GetEntityDirection", &ScriptLuaHostGetEntityDirection)
        .def("GetEntityLevel", &ScriptLuaHostGetEntityLevel)
        .def("IsSurianWithAvatar", &ScriptLuaHostIsSurianWithAvatar);
    // Adds the names from the row, so scripts can write CScriptMain.Figure for 1.
    ScriptLuaAddConstants(host, row);
    return host;
}
}  // namespace

void CScriptLuaPackage::RegisterBaseConditions(lua_State* state) {
    using enum EScriptLuaArg;
    // The order of the rows matters: CScriptCondition comes first and CScriptDelayedCondition
    // before the range conditions that name it as base. Each constructor lists its argument kinds,
    // and their number alone does not always tell overloads apart.
    // CScriptConditionUnitInCircleRange has two with five arguments, (Integer, Integer, Float,
    // Float, Float) and (Text, Integer, Integer, Float, Text), which differ by kind from the first
    // argument on. When adding an overload, compare it with those of the same length.
    static const std::vector<SScriptLuaClassRow> rows = {
        {"CScriptCondition", &ScriptLuaConditionDeclare, &ScriptLuaAdopt<CScriptCondition>,
         {ScriptLuaConstructor<CScriptCondition, Integer>()}, {}},
        {"CScriptConditionNOT", &ScriptLuaDeclare<CScriptConditionNOT, CScriptCondition>,
         &ScriptLuaAdopt<CScriptConditionNOT>, {ScriptLuaConstructor<CScriptConditionNOT, Condition>()}, {}},
        ScriptLuaClass<CScriptConditionAND, CScriptCondition>(
            "CScriptConditionAND", {ScriptLuaConstructor<CScriptConditionAND, Condition, Condition>()}),
        ScriptLuaClass<CScriptConditionOR, CScriptCondition>(
            "CScriptConditionOR", {ScriptLuaConstructor<CScriptConditionOR, Condition, Condition>()}),
        {"CScriptDelayedCondition", &ScriptLuaDelayedDeclare, &ScriptLuaAdopt<CScriptDelayedCondition>,
         {ScriptLuaConstructor<CScriptDelayedCondition, Integer>()}, {}},
        ScriptLuaClass<CScriptConditionScriptTagInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionScriptTagInCircleRange",
            {ScriptLuaConstructor<CScriptConditionScriptTagInCircleRange, Text, Text>(),
             ScriptLuaConstructor<CScriptConditionScriptTagInCircleRange, Text, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionScriptTagInCircleRange, Text, Text, Float>()}),
        ScriptLuaClass<CScriptConditionAnyFigureInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionAnyFigureInCircleRange",
            {ScriptLuaConstructor<CScriptConditionAnyFigureInCircleRange, Float, Float, Float>()}),
        ScriptLuaClass<CScriptConditionScriptTagInRectRange, CScriptDelayedCondition>(
            "CScriptConditionScriptTagInRectRange",
            {ScriptLuaConstructor<CScriptConditionScriptTagInRectRange, Text, Float, Float, Float, Float>()}),
        ScriptLuaClass<CScriptConditionRaceInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionRaceInCircleRange",
            {ScriptLuaConstructor<CScriptConditionRaceInCircleRange, Byte, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionRaceInCircleRange, Byte, Float, Text>()}),
        ScriptLuaClass<CScriptConditionTeamInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionTeamInCircleRange",
            {ScriptLuaConstructor<CScriptConditionTeamInCircleRange, Text, Float, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptConditionTeamInCircleRange, Text, Float, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionValue, CScriptCondition>(
            "CScriptConditionValue",
            {ScriptLuaConstructor<CScriptConditionValue, Text, Text, Integer, Byte>(),
             ScriptLuaConstructor<CScriptConditionValue, Text, Text, Text, Text, Byte>()},
            {{"More", CScriptConditionValue::More},
             {"Less", CScriptConditionValue::Less},
             {"Equal", CScriptConditionValue::Equal}}),
        ScriptLuaClass<CScriptConditionTimeElapsed, CScriptCondition>(
            "CScriptConditionTimeElapsed", {ScriptLuaConstructor<CScriptConditionTimeElapsed, Text, Integer>(),
                                            ScriptLuaConstructor<CScriptConditionTimeElapsed, Text, Integer, Text>()}),
        ScriptLuaClass<CScriptConditionScriptTagAlive, CScriptCondition>(
            "CScriptConditionScriptTagAlive", {ScriptLuaConstructor<CScriptConditionScriptTagAlive, Text>()}),
        ScriptLuaClass<CScriptConditionScriptTagAvatarAlive, CScriptCondition>(
            "CScriptConditionScriptTagAvatarAlive",
            {ScriptLuaConstructor<CScriptConditionScriptTagAvatarAlive, Text>()}),
        ScriptLuaClass<CScriptConditionFigureHasJob, CScriptCondition>(
            "CScriptConditionFigureHasJob", {ScriptLuaConstructor<CScriptConditionFigureHasJob, Text, Byte>()},
            {{"Idle", CScriptConditionFigureHasJob::Idle}, {"CollectSilver", CScriptConditionFigureHasJob::CollectSilver}}),
        ScriptLuaClass<CScriptConditionScriptTagHasHate, CScriptCondition>(
            "CScriptConditionScriptTagHasHate", {ScriptLuaConstructor<CScriptConditionScriptTagHasHate, Text>()}),
        ScriptLuaClass<CScriptConditionScriptTagIsFighting, CScriptCondition>(
            "CScriptConditionScriptTagIsFighting",
            {ScriptLuaConstructor<CScriptConditionScriptTagIsFighting, Text>()}),
        ScriptLuaClass<CScriptConditionHasManaHealth, CScriptCondition>(
            "CScriptConditionHasManaHealth", {ScriptLuaConstructor<CScriptConditionHasManaHealth, Text, Byte, Byte>()},
            {{"Health", 0}, {"Mana", 1}}),
        ScriptLuaClass<CScriptConditionPlayerFigureCount, CScriptCondition>(
            "CScriptConditionPlayerFigureCount",
            {ScriptLuaConstructor<CScriptConditionPlayerFigureCount, Text, Byte>(),
             ScriptLuaConstructor<CScriptConditionPlayerFigureCount, Text, Byte, Integer>(),
             ScriptLuaConstructor<CScriptConditionPlayerFigureCount, Text, Byte, Integer, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerBuildingCount, CScriptCondition>(
            "CScriptConditionPlayerBuildingCount",
            {ScriptLuaConstructor<CScriptConditionPlayerBuildingCount, Text, Byte, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerUnitExists, CScriptCondition>(
            "CScriptConditionPlayerUnitExists",
            {ScriptLuaConstructor<CScriptConditionPlayerUnitExists, Text, Integer, Byte>()}),
        ScriptLuaClass<CScriptConditionCutSceneSayEnded, CScriptCondition>(
            "CScriptConditionCutSceneSayEnded", {ScriptLuaConstructor<CScriptConditionCutSceneSayEnded>()}),
        ScriptLuaClass<CScriptConditionQuestState, CScriptCondition>(
            "CScriptConditionQuestState", {ScriptLuaConstructor<CScriptConditionQuestState, Text, Text, Byte>()},
            {{"None", CScriptConditionQuestState::None},
             {"InProgress", CScriptConditionQuestState::InProgress},
             {"StateSolved", CScriptConditionQuestState::StateSolved},
             {"SolveInActive", CScriptConditionQuestState::SolveInActive},
             {"Known", CScriptConditionQuestState::Known}}),
        ScriptLuaClass<CScriptConditionPlayerInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionPlayerInCircleRange",
            {ScriptLuaConstructor<CScriptConditionPlayerInCircleRange, Text, Float, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptConditionPlayerInCircleRange, Text, Float, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionUnitInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionUnitInCircleRange",
            {ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Integer, Integer, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Text, Integer, Integer, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Integer, Integer, Float, Text>(),
             ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Text, Integer, Integer, Float, Text>()}),
        ScriptLuaClass<CScriptConditionPlayerHasMoney, CScriptCondition>(
            "CScriptConditionPlayerHasMoney", {ScriptLuaConstructor<CScriptConditionPlayerHasMoney, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerHasGood, CScriptCondition>(
            "CScriptConditionPlayerHasGood",
            {ScriptLuaConstructor<CScriptConditionPlayerHasGood, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerBuildingExists, CScriptCondition>(
            "CScriptConditionPlayerBuildingExists",
            {ScriptLuaConstructor<CScriptConditionPlayerBuildingExists, Text, Integer, Integer, Byte, Integer>(),
             ScriptLuaConstructor<CScriptConditionPlayerBuildingExists, Text, Integer, Integer, Integer, Byte,
                                  Integer>()}),
        ScriptLuaClass<CScriptConditionFigureSpellActive, CScriptCondition>(
            "CScriptConditionFigureSpellActive",
            {ScriptLuaConstructor<CScriptConditionFigureSpellActive, Text, Integer>()},
            {{"Heal", 2}, {"Pain", 11}, {"Flash", 13}, {"Meditate", 16}, {"AreaShield", 19}, {"DivineBolt", 21},
             {"Benefaction", 23}, {"FireBall", 25}, {"LifeTap", 33}, {"Hallow", 34}, {"Shock", 35}, {"FireDOT", 36}}),
        ScriptLuaClass<CScriptConditionVisualTimerActive, CScriptCondition>(
            "CScriptConditionVisualTimerActive", {ScriptLuaConstructor<CScriptConditionVisualTimerActive>()}),
        ScriptLuaClass<CScriptConditionPlayerHasItem, CScriptCondition>(
            "CScriptConditionPlayerHasItem",
            {ScriptLuaConstructor<CScriptConditionPlayerHasItem, Text, Integer, Integer, Word, Integer, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerBuildingInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionPlayerBuildingInCircleRange",
            {ScriptLuaConstructor<CScriptConditionPlayerBuildingInCircleRange, Text, Integer, Integer, Float, Float,
                                  Float>(),
             ScriptLuaConstructor<CScriptConditionPlayerBuildingInCircleRange, Text, Integer, Integer, Float, Text>()}),
        ScriptLuaClass<CScriptConditionDialogSelected, CScriptCondition>(
            "CScriptConditionDialogSelected",
            {ScriptLuaConstructor<CScriptConditionDialogSelected, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionDialogStarted, CScriptCondition>(
            "CScriptConditionDialogStarted", {ScriptLuaConstructor<CScriptConditionDialogStarted, Text, Text>()}),
        ScriptLuaClass<CScriptConditionDialogStopped, CScriptCondition>(
            "CScriptConditionDialogStopped", {ScriptLuaConstructor<CScriptConditionDialogStopped, Text, Text>()}),
        ScriptLuaClass<CScriptConditionLeverState, CScriptCondition>(
            "CScriptConditionLeverState", {ScriptLuaConstructor<CScriptConditionLeverState, Text, Integer>()}),
    };
    // Registers the whole table in one go. It throws std::logic_error when one of the names is
    // already a global, so the group cannot be registered twice in the same state.
    ScriptLuaCommitGroup(state, rows);
}

void CScriptLuaPackage::Register(lua_State* state) {
    // debug and os in their safe form (traceback; the clock and the date); io, package (require, loadlib) and
    // bit32 stay closed.
    ScriptLuaOpenScriptLibraries(state);
    // The machine classes and both base conditions must be in place before the later groups and
    // before the host is pushed below, since the handle for ScriptMain needs the class CScriptMain
    // to be registered.
    RegisterMachineClasses(state);
    RegisterBaseConditions(state);
    RegisterConditions(state);
    RegisterActions1(state);
    RegisterActions2(state);
    RegisterActions3(state);
    // Not owned by Lua: the host outlives its state.
    ScriptLuaPushHandle(state, m_Host);
    // lua_setglobal pops the handle pushed above, which leaves the stack as it was. The global
    // ScriptMain is this one host, while CScriptMain is the class from which a script can build
    // others.
    lua_setglobal(state, "ScriptMain");
}

// Leaves the deletion to the static function of CScriptMain instead of deleting the host here, so
// the way a collected host ends is decided in its own class.
void ScriptLuaDeleteCollected(CScriptMain* host) {
    CScriptMain::DeleteCollected(host);
}
