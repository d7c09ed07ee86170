#pragma once

#include <cstdint>
#include <memory>
#include <span>

class CBaseStreamInput;
class CScriptCondition;

// A load constructor of a condition class by the type id that its record follows; the condition factory
// gathers these tables.
struct SScriptConditionLoader {
    std::uint32_t typeId;
    std::unique_ptr<CScriptCondition> (*load)(CBaseStreamInput& in);
};

// The range conditions, by ascending type id.
std::span<const SScriptConditionLoader> ScriptConditionRangeLoaders();
// The entity, quest and game-state conditions, by ascending type id.
std::span<const SScriptConditionLoader> ScriptConditionStateLoaders();
// The conditions on variables, players and entities (with the Lua test), by ascending type id.
std::span<const SScriptConditionLoader> ScriptConditionValueLoaders();
// The tutorial conditions, by ascending type id.
std::span<const SScriptConditionLoader> ScriptConditionTutorialLoaders();

// The condition of `typeId` read from `in` through `loaders`; null for an id none of them has.
std::unique_ptr<CScriptCondition> ScriptConditionLoad(std::span<const SScriptConditionLoader> loaders,
                                                      std::uint32_t typeId, CBaseStreamInput& in);
