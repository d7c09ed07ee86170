/*
 * Pairs condition type ids with functions that build the matching condition from a stream, in four
 * constant tables. A row is made from the class alone, so the id and the constructor in it cannot
 * belong to different classes. The accessors hand the tables out as spans, and ScriptConditionLoad
 * searches the one span it is given, so the choice of group lies with its caller. The dialog
 * conditions are in none of the tables: their load constructors also take a save-game link
 * listener, for which the load signature has no parameter.
 */
#include "ScriptConditionLoaders.h"

#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptConditionsTutorial.h"
#include "ScriptConditionsValue.h"
#include "ScriptLoaderTable.h"

namespace {

// The call picks T's constructor from a stream, which reads the fields of the record itself; for
// CScriptConditionUpdateInterval these are the base record, a version byte and the steps.
// Returning a pointer to the base class gives every instantiation the one signature that
// SScriptConditionLoader::load needs. A class whose load constructor takes more arguments does not
// compile here.
template <class T>
std::unique_ptr<CScriptCondition> ScriptConditionLoadAs(CBaseStreamInput& in) {
    return std::make_unique<T>(in);
}

// The address of an instantiated function is a constant expression, so the tables are filled at
// compile time and are ready before any static object is constructed at run time. T::kTypeId must
// be a constant expression too.
template <class T>
constexpr SScriptConditionLoader ScriptConditionLoaderOf() {
    return {T::kTypeId, &ScriptConditionLoadAs<T>};
}

// The rows have to follow the ids of their classes, which cannot be seen here: look up kTypeId
// before placing a new row. CScriptConditionUpdateInterval tests no place, but it belongs to this
// table all the same.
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

constexpr SScriptConditionLoader kScriptConditionValueLoaders[] = {
    ScriptConditionLoaderOf<CScriptConditionValue>(),
    ScriptConditionLoaderOf<CScriptConditionTimeElapsed>(),
    ScriptConditionLoaderOf<CScriptConditionHasManaHealth>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerBuildingCount>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerFigureCount>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerUnitExists>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerHasMoney>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerHasGood>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerBuildingExists>(),
    ScriptConditionLoaderOf<CScriptConditionFigureSpellActive>(),
    ScriptConditionLoaderOf<CScriptConditionPlayerHasItem>(),
    ScriptConditionLoaderOf<CScriptConditionLeverState>(),
    ScriptConditionLoaderOf<CScriptConditionTagExists>(),
    ScriptConditionLoaderOf<CScriptConditionHeroHasItemEquipped>(),
    ScriptConditionLoaderOf<CScriptConditionTestLuaFunction>(),
};

constexpr SScriptConditionLoader kScriptConditionTutorialLoaders[] = {
    ScriptConditionLoaderOf<CScriptConditionTutorialFigureSelected>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialGroupContainsUnits>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialUnitAmountSelected>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialEquipmentDialogVisible>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialQuestbookDialogVisible>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialAvatarHasMinLevel>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialAvatarHasSkill>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialAvatarHasItemEquipped>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialAvatarIsCastingSpell>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialFigureIsFollowing>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialRallyPointInRange>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialIsTextOnScreen>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialIsTextFinished>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialIsLootDialogVisible>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialIsCameraActive>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialInventoryPageSelected>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialSpellMemorized>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialGetSkillPointsLeft>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialGetBuildingTypeSelected>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialGetBuildHouseMouseToolActive>(),
    ScriptConditionLoaderOf<CScriptConditionTutorialStateSet>(),
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. The arrays have
// static storage, so a caller may keep the span as long as it likes.
std::span<const SScriptConditionLoader> ScriptConditionValueLoaders() {
    return kScriptConditionValueLoaders;
}

std::span<const SScriptConditionLoader> ScriptConditionTutorialLoaders() {
    return kScriptConditionTutorialLoaders;
}

std::span<const SScriptConditionLoader> ScriptConditionRangeLoaders() {
    return kScriptConditionRangeLoaders;
}

std::span<const SScriptConditionLoader> ScriptConditionStateLoaders() {
    return kScriptConditionStateLoaders;
}

// The id only chooses the row; the shown load constructors pass their own kTypeId to the base
// class. Ownership of the new condition goes to the caller.
std::unique_ptr<CScriptCondition> ScriptConditionLoad(std::span<const SScriptConditionLoader> loaders,
                                                      std::uint32_t typeId, CBaseStreamInput& in) {
    return ScriptLoadByTypeId(loaders, typeId, in);
}
