#include "ScriptConditionLoaders.h"

#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptLoaderTable.h"

namespace {

template <class T>
std::unique_ptr<CScriptCondition> ScriptConditionLoadAs(CBaseStreamInput& in) {
    return std::make_unique<T>(in);
}

template <class T>
constexpr SScriptConditionLoader ScriptConditionLoaderOf() {
    return {T::kTypeId, &ScriptConditionLoadAs<T>};
}

constexpr SScriptConditionLoader kScriptConditionRangeLoaders[] = {
    ScriptConditionLoaderOf<CScriptConditionScriptTagInCircleRange>(),
    ScriptConditionLoaderOf<CScriptConditionScriptTagInRectRange>(),
    ScriptConditionLoaderOf<CScriptConditionAnyFigureInCircleRange>(),
    ScriptConditionLoaderOf<CScriptConditionRaceInCircleRange>(),
    ScriptConditionLoaderOf<CScriptConditionTeamInCircleRange>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerInCircleRange>(),
    ScriptConditionLoaderOf<CScriptConditionUnitInCircleRange>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerBuildingInCircleRange>(),
    ScriptConditionLoaderOf<CScriptConditionUpdateInterval>(),
};

constexpr SScriptConditionLoader kScriptConditionStateLoaders[] = {
    ScriptConditionLoaderOf<CScriptConditionScriptTagAlive>(),
    ScriptConditionLoaderOf<CScriptConditionScriptTagAvatarAlive>(),
    ScriptConditionLoaderOf<CScriptConditionFigureHasJob>(),
    ScriptConditionLoaderOf<CScriptConditionScriptTagHasHate>(),
    ScriptConditionLoaderOf<CScriptConditionScriptTagIsFighting>(),
    ScriptConditionLoaderOf<CScriptConditionCutSceneSayEnded>(),
    ScriptConditionLoaderOf<CScriptConditionQuestState>(),
    ScriptConditionLoaderOf<CScriptConditionVisualTimerActive>(),
    ScriptConditionLoaderOf<CScriptConditionIsDaytimeBetween>(),
    ScriptConditionLoaderOf<CScriptConditionAvatarIsFemale>(),
    ScriptConditionLoaderOf<CScriptConditionWorkerHaveJob>(),
    ScriptConditionLoaderOf<CScriptConditionUserQuestionBox>(),
    ScriptConditionLoaderOf<CScriptConditionFigureIsFlying>(),
    ScriptConditionLoaderOf<CScriptConditionHeroHasAbility>(),
    ScriptConditionLoaderOf<CScriptConditionIsSurianWithAvatar>(),
    ScriptConditionLoaderOf<CScriptConditionIsGameUnblocked>(),
};

}  // namespace

std::span<const SScriptConditionLoader> ScriptConditionRangeLoaders() {
    return kScriptConditionRangeLoaders;
}

std::span<const SScriptConditionLoader> ScriptConditionStateLoaders() {
    return kScriptConditionStateLoaders;
}

std::unique_ptr<CScriptCondition> ScriptConditionLoad(std::span<const SScriptConditionLoader> loaders,
                                                      std::uint32_t typeId, CBaseStreamInput& in) {
    return ScriptLoadByTypeId(loaders, typeId, in);
}
