#pragma once

#include <cstdint>
#include <memory>
#include <span>

class CBaseStreamInput;
class CScriptAction;

// A load constructor of an action class by the type id that its record follows; the action factory gathers
// these tables.
struct SScriptActionLoader {
    std::uint32_t typeId;
    std::unique_ptr<CScriptAction> (*load)(CBaseStreamInput& in);
};

// The camera, cut-scene and dialog actions, by ascending type id.
std::span<const SScriptActionLoader> ScriptActionCameraDialogLoaders();

// The tutorial, user-interface, effect, sound and visual actions, by ascending type id.
std::span<const SScriptActionLoader> ScriptActionPresentationLoaders();

// The spawn actions, by ascending type id.
std::span<const SScriptActionLoader> ScriptActionSpawnLoaders();

// The variable, time-stamp, health, player, team, loot and visual-timer actions, by ascending type id.
std::span<const SScriptActionLoader> ScriptActionValueLoaders();
// The AI, player and team actions, by ascending type id.
std::span<const SScriptActionLoader> ScriptActionAiPlayerLoaders();
// The figure, combat and command actions, by ascending type id.
std::span<const SScriptActionLoader> ScriptActionFigureCommandLoaders();
// The world-object and entity actions, by ascending type id.
std::span<const SScriptActionLoader> ScriptActionWorldLoaders();

// The action of `typeId` read from `in` through `loaders`; null for an id none of them has.
std::unique_ptr<CScriptAction> ScriptActionLoad(std::span<const SScriptActionLoader> loaders,
                                                std::uint32_t typeId, CBaseStreamInput& in);
