#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CBaseStreamInput;
class CGdListenerLoadSaveLoad;
class CScriptAction;
class CScriptCondition;

// The registration tables behind CScriptAction::CreateFromStream and CScriptCondition::CreateFromStream: one
// load constructor per type id, registered by each class when it is built. The composites NOT, AND and OR and
// the families' loader tables (ScriptConditionLoaders.h, ScriptActionLoaders.h) are there from the start; a
// loader registered here for an id comes before the tables'.

// Reads the record behind the type id (the id was read already).
using FScriptConditionLoad = std::unique_ptr<CScriptCondition> (*)(std::uint32_t typeId, CBaseStreamInput& in,
                                                                   CGdListenerLoadSaveLoad* links);
using FScriptActionLoad = std::unique_ptr<CScriptAction> (*)(CBaseStreamInput& in);

// Ids 0 to 66 can hold a condition class, ids 0 to 163 an action class except 52, 92, 93, 94, 147, 148, 149 and
// 155. Registering returns the loader the id had (null for none), so a scope can put it back; an id that can
// hold no class throws std::logic_error.
FScriptConditionLoad ScriptConditionRegisterLoader(std::uint32_t typeId, FScriptConditionLoad load);
FScriptActionLoad ScriptActionRegisterLoader(std::uint32_t typeId, FScriptActionLoad load);
bool ScriptActionIdCanHoldClass(std::uint32_t typeId);

// Type ids no class carries. A condition or action of no class of its own (what Lua's constructors of the bases
// make) is stored under one of these, then its own type id, then its record, so that it reads back as what it
// was rather than as the class that owns its id. Save games from before hold such an item under its own id
// (ScriptStoredForms.h).
inline constexpr std::uint32_t kScriptStoredBare = 0xFFFFFFFFu;         // a CScriptCondition or CScriptAction
inline constexpr std::uint32_t kScriptStoredBareDelayed = 0xFFFFFFFEu;  // a CScriptDelayedCondition

// What a load does when a factory built nothing: the rest of the records cannot be read in step.
[[noreturn]] void ScriptConditionThrowUnhandled(std::uint32_t typeId);
[[noreturn]] void ScriptActionThrowUnhandled(std::uint32_t typeId);
