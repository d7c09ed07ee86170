#include "ScriptActionLoaders.h"

#include <algorithm>

#include "ScriptActionsCamera.h"
#include "ScriptActionsDialog.h"

namespace {

template <class T>
std::unique_ptr<CScriptAction> ScriptActionLoadAs(CBaseStreamInput& in) {
    return std::make_unique<T>(in);
}

template <class T>
constexpr SScriptActionLoader ScriptActionLoaderOf() {
    return {T::kType, &ScriptActionLoadAs<T>};
}

constexpr SScriptActionLoader kScriptActionCameraDialogLoaders[] = {
    ScriptActionLoaderOf<CScriptActionSetStillCamera>(),
    ScriptActionLoaderOf<CScriptActionStopStillCamera>(),
    ScriptActionLoaderOf<CScriptActionCutSceneBegin>(),
    ScriptActionLoaderOf<CScriptActionCutSceneEnd>(),
    ScriptActionLoaderOf<CScriptActionCutSceneSay>(),
    ScriptActionLoaderOf<CScriptActionCutSceneOutCry>(),
    ScriptActionLoaderOf<CScriptActionSetDialog>(),
    ScriptActionLoaderOf<CScriptActionSay>(),
    ScriptActionLoaderOf<CScriptActionChoice>(),
    ScriptActionLoaderOf<CScriptActionDialogRequestEnd>(),
    ScriptActionLoaderOf<CScriptActionRequestDialogBegin>(),
    ScriptActionLoaderOf<CScriptActionShowChoices>(),
    ScriptActionLoaderOf<CScriptActionDialogEnable>(),
    ScriptActionLoaderOf<CScriptActionAddCameraTake>(),
    ScriptActionLoaderOf<CScriptActionCameraTrackBegin>(),
    ScriptActionLoaderOf<CScriptActionCameraTrackEnd>(),
    ScriptActionLoaderOf<CScriptActionSetCurrentTake>(),
    ScriptActionLoaderOf<CScriptActionSetCamera>(),
    ScriptActionLoaderOf<CScriptActionThirdPersonFigureLookAtDirection>(),
    ScriptActionLoaderOf<CScriptActionFadeIn>(),
};

}  // namespace

std::span<const SScriptActionLoader> ScriptActionCameraDialogLoaders() {
    return kScriptActionCameraDialogLoaders;
}

std::unique_ptr<CScriptAction> ScriptActionLoad(std::span<const SScriptActionLoader> loaders,
                                                std::uint32_t typeId, CBaseStreamInput& in) {
    const auto found =
        std::find_if(loaders.begin(), loaders.end(),
                     [typeId](const SScriptActionLoader& loader) { return loader.typeId == typeId; });
    return found == loaders.end() ? nullptr : found->load(in);
}
