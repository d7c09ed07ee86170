/*
 * Builds the table that exposes a group of script condition classes to Lua and hands it to the
 * binder for one Lua state. Each row ties a C++ class and its base, CScriptCondition, to the name
 * given as a string and to a constructor described by a list of argument kinds. The table is built
 * once and shared by every call, while the commit runs on each call with the state passed in.
 * Nothing here evaluates a condition: the code only describes how the classes are bound.
 */
#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptConditionsTutorial.h"
#include "ScriptConditionsValue.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

// The conditions of type ids 34 to 66, each with one constructor and bound with the condition base.
void CScriptLuaPackage::RegisterConditions(lua_State* state) {
    using enum EScriptLuaArg;
    // Being a function-local static, the table is built on the first call and reused for every
    // later state, so a row must not depend on `state`. A row spells its class three times: as the
    // bound type, as the string and as the type its constructor makes. The compiler does not
    // compare the string with the types, so a copied row with one spelling left unchanged can
    // still compile. The kinds after the class stand for the constructor's arguments in order:
    // CScriptConditionTutorialRallyPointInRange lists Text, Byte and four Floats, six in all,
    // while an empty list, as for CScriptConditionIsGameUnblocked, means no arguments. Only
    // CScriptConditionTutorialIsCameraActive adds named numbers, Iso 0 to Track 5.
    static const std::vector<SScriptLuaClassRow> rows = {
        ScriptLuaClass<CScriptConditionTutorialFigureSelected, CScriptCondition>(
            "CScriptConditionTutorialFigureSelected", {ScriptLuaConstructor<CScriptConditionTutorialFigureSelected, Text>()}),
        ScriptLuaClass<CScriptConditionTutorialGroupContainsUnits, CScriptCondition>(
            "CScriptConditionTutorialGroupContainsUnits", {ScriptLuaConstructor<CScriptConditionTutorialGroupContainsUnits, Byte, Integer, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialUnitAmountSelected, CScriptCondition>(
            "CScriptConditionTutorialUnitAmountSelected", {ScriptLuaConstructor<CScriptConditionTutorialUnitAmountSelected, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialEquipmentDialogVisible, CScriptCondition>(
            "CScriptConditionTutorialEquipmentDialogVisible", {ScriptLuaConstructor<CScriptConditionTutorialEquipmentDialogVisible, Byte>()}),
        ScriptLuaClass<CScriptConditionTutorialQuestbookDialogVisible, CScriptCondition>(
            "CScriptConditionTutorialQuestbookDialogVisible", {ScriptLuaConstructor<CScriptConditionTutorialQuestbookDialogVisible, Byte>()}),
        ScriptLuaClass<CScriptConditionTutorialAvatarHasMinLevel, CScriptCondition>(
            "CScriptConditionTutorialAvatarHasMinLevel", {ScriptLuaConstructor<CScriptConditionTutorialAvatarHasMinLevel, Text, Word>()}),
        ScriptLuaClass<CScriptConditionTutorialAvatarHasSkill, CScriptCondition>(
            "CScriptConditionTutorialAvatarHasSkill", {ScriptLuaConstructor<CScriptConditionTutorialAvatarHasSkill, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialAvatarHasItemEquipped, CScriptCondition>(
            "CScriptConditionTutorialAvatarHasItemEquipped", {ScriptLuaConstructor<CScriptConditionTutorialAvatarHasItemEquipped, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialAvatarIsCastingSpell, CScriptCondition>(
            "CScriptConditionTutorialAvatarIsCastingSpell", {ScriptLuaConstructor<CScriptConditionTutorialAvatarIsCastingSpell, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialFigureIsFollowing, CScriptCondition>(
            "CScriptConditionTutorialFigureIsFollowing", {ScriptLuaConstructor<CScriptConditionTutorialFigureIsFollowing, Text, Text>()}),
        ScriptLuaClass<CScriptConditionTutorialRallyPointInRange, CScriptCondition>(
            "CScriptConditionTutorialRallyPointInRange", {ScriptLuaConstructor<CScriptConditionTutorialRallyPointInRange, Text, Byte, Float, Float, Float, Float>()}),
        ScriptLuaClass<CScriptConditionUpdateInterval, CScriptCondition>(
            "CScriptConditionUpdateInterval", {ScriptLuaConstructor<CScriptConditionUpdateInterval, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialIsTextOnScreen, CScriptCondition>(
            "CScriptConditionTutorialIsTextOnScreen", {ScriptLuaConstructor<CScriptConditionTutorialIsTextOnScreen, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialIsTextFinished, CScriptCondition>(
            "CScriptConditionTutorialIsTextFinished", {ScriptLuaConstructor<CScriptConditionTutorialIsTextFinished, Integer>()}),
        ScriptLuaClass<CScriptConditionIsDaytimeBetween, CScriptCondition>(
            "CScriptConditionIsDaytimeBetween", {ScriptLuaConstructor<CScriptConditionIsDaytimeBetween, Float, Float>()}),
        ScriptLuaClass<CScriptConditionAvatarIsFemale, CScriptCondition>(
            "CScriptConditionAvatarIsFemale", {ScriptLuaConstructor<CScriptConditionAvatarIsFemale, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialIsLootDialogVisible, CScriptCondition>(
            "CScriptConditionTutorialIsLootDialogVisible", {ScriptLuaConstructor<CScriptConditionTutorialIsLootDialogVisible>()}),
        ScriptLuaClass<CScriptConditionWorkerHaveJob, CScriptCondition>(
            "CScriptConditionWorkerHaveJob", {ScriptLuaConstructor<CScriptConditionWorkerHaveJob, Byte, Byte>()}),
        ScriptLuaClass<CScriptConditionTutorialIsCameraActive, CScriptCondition>(
            "CScriptConditionTutorialIsCameraActive", {ScriptLuaConstructor<CScriptConditionTutorialIsCameraActive, Integer>()},
            {{"Iso", 0}, {"Free", 1}, {"Debug", 2}, {"Still", 3}, {"ThirdPerson", 4}, {"Track", 5}}),
        ScriptLuaClass<CScriptConditionTutorialInventoryPageSelected, CScriptCondition>(
            "CScriptConditionTutorialInventoryPageSelected", {ScriptLuaConstructor<CScriptConditionTutorialInventoryPageSelected, Byte>()}),
        ScriptLuaClass<CScriptConditionTutorialSpellMemorized, CScriptCondition>(
            "CScriptConditionTutorialSpellMemorized", {ScriptLuaConstructor<CScriptConditionTutorialSpellMemorized, Text, Byte, Byte>()}),
        ScriptLuaClass<CScriptConditionTutorialGetSkillPointsLeft, CScriptCondition>(
            "CScriptConditionTutorialGetSkillPointsLeft", {ScriptLuaConstructor<CScriptConditionTutorialGetSkillPointsLeft, Text, Byte, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialGetBuildingTypeSelected, CScriptCondition>(
            "CScriptConditionTutorialGetBuildingTypeSelected", {ScriptLuaConstructor<CScriptConditionTutorialGetBuildingTypeSelected, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialGetBuildHouseMouseToolActive, CScriptCondition>(
            "CScriptConditionTutorialGetBuildHouseMouseToolActive", {ScriptLuaConstructor<CScriptConditionTutorialGetBuildHouseMouseToolActive, Integer>()}),
        ScriptLuaClass<CScriptConditionTutorialStateSet, CScriptCondition>(
            "CScriptConditionTutorialStateSet", {ScriptLuaConstructor<CScriptConditionTutorialStateSet, Text>()}),
        ScriptLuaClass<CScriptConditionTagExists, CScriptCondition>(
            "CScriptConditionTagExists", {ScriptLuaConstructor<CScriptConditionTagExists, Text>()}),
        ScriptLuaClass<CScriptConditionUserQuestionBox, CScriptCondition>(
            "CScriptConditionUserQuestionBox", {ScriptLuaConstructor<CScriptConditionUserQuestionBox, Text, Text>()}),
        ScriptLuaClass<CScriptConditionHeroHasItemEquipped, CScriptCondition>(
            "CScriptConditionHeroHasItemEquipped", {ScriptLuaConstructor<CScriptConditionHeroHasItemEquipped, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionTestLuaFunction, CScriptCondition>(
            "CScriptConditionTestLuaFunction", {ScriptLuaConstructor<CScriptConditionTestLuaFunction, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionFigureIsFlying, CScriptCondition>(
            "CScriptConditionFigureIsFlying", {ScriptLuaConstructor<CScriptConditionFigureIsFlying, Text>()}),
        ScriptLuaClass<CScriptConditionHeroHasAbility, CScriptCondition>(
            "CScriptConditionHeroHasAbility", {ScriptLuaConstructor<CScriptConditionHeroHasAbility, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionIsSurianWithAvatar, CScriptCondition>(
            "CScriptConditionIsSurianWithAvatar", {ScriptLuaConstructor<CScriptConditionIsSurianWithAvatar>()}),
        ScriptLuaClass<CScriptConditionIsGameUnblocked, CScriptCondition>(
            "CScriptConditionIsGameUnblocked", {ScriptLuaConstructor<CScriptConditionIsGameUnblocked>()}),
    };
    // This runs on every call, not just the first, because a new Lua state needs the bindings even
    // when the rows already exist. The commit comes after the whole table is complete: if building
    // a row throws, nothing from this group has been committed, and C++ tries the static's
    // initialisation again on the next call. The rows have static storage, so their addresses stay
    // valid after this function returns, until the program's static objects are destroyed. Turning
    // the table into an ordinary local would end that and rebuild all 33 rows for each state.
    ScriptLuaCommitGroup(state, rows);
}
