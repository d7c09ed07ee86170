/*
 * Stands in for the tutorial interface so that a test can see what tutorial scripts ask and order.
 * Queries return fixed answers and leave no trace, while orders go through one private helper that
 * appends a line of text to a public list. A test runs its script against the object and then
 * compares that list, whose order is the order of the calls.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MatVector3.h"
#include "ScriptTestKit.h"
#include "ScriptTutorial.h"

// A tutorial interface for tests: every query answers 1 (the level query the level asked for, the skill
// points 5), every order is written down as "Name(arguments)", bytes as numbers.
class ScriptTestTutorial : public IScriptTutorial {
public:
    int32_t TutorialFigureSelected(const std::string&) override { return 1; }
    int32_t TutorialGroupContainsUnits(uint8_t, int32_t, int32_t) override { return 1; }
    int32_t TutorialUnitAmountSelected(int32_t) override { return 1; }
    int32_t TutorialEquipmentDialogVisible(uint8_t) override { return 1; }
    int32_t TutorialQuestbookDialogVisible(uint8_t) override { return 1; }
    // Echoes the level it was asked for, so asking for level 12 returns 12 and a test can tell
    // from the answer which level reached the query.
    int32_t TutorialAvatarHasMinLevel(const std::string&, uint16_t level) override { return level; }
    int32_t TutorialAvatarHasSkill(const std::string&, int32_t) override { return 1; }
    int32_t TutorialAvatarHasItemEquipped(const std::string&, int32_t) override { return 1; }
    int32_t TutorialAvatarIsCastingSpell(const std::string&, int32_t) override { return 1; }
    int32_t TutorialFigureIsFollowing(const std::string&, const std::string&) override { return 1; }
    int32_t TutorialRallyPointInRange(const std::string&, uint8_t, const CMatVector3&, float) override { return 1; }
    int32_t TutorialIsTextOnScreen(int32_t) override { return 1; }
    int32_t TutorialIsTextFinished(int32_t) override { return 1; }
    int32_t TutorialIsLootDialogVisible() override { return 1; }
    int32_t TutorialIsCameraActive(int32_t) override { return 1; }
    int32_t TutorialInventoryPageSelected(uint8_t) override { return 1; }
    int32_t TutorialSpellMemorized(const std::string&, uint8_t, uint8_t) override { return 1; }
    // Differs from the 1 of the other queries, so a result of 5 can be traced to this one.
    uint32_t TutorialGetSkillPointsLeft(const std::string&, uint8_t) override { return 5; }
    int32_t TutorialGetBuildingTypeSelected(uint16_t) override { return 1; }
    int32_t TutorialGetBuildHouseMouseToolActive(uint16_t) override { return 1; }
    int32_t TutorialStateSet(const std::string&) override { return 1; }
    void TutorialSay(int32_t textId, const std::string& first, const std::string& second, uint8_t flag,
                     int32_t value) override {
        // The cast matters because uint8_t is a character type: without it the flag would reach
        // the formatter as a character instead of a number.
        Order("TutorialSay", textId, first, second, int(flag), value);
    }
    void TutorialSetSolved(int32_t value) override { Order("TutorialSetSolved", value); }
    void ItemDeleteButtonEnable(int32_t enable) override { Order("ItemDeleteButtonEnable", enable); }
    void SetTutorialState(const std::string& state) override { Order("SetTutorialState", state); }
    void ResetTutorialState(const std::string& state) override { Order("ResetTutorialState", state); }
    void TutorialSetUIMarker(float a, float b, float c, float d, const std::string& text) override {
        Order("TutorialSetUIMarker", a, b, c, d, text);
    }
    void TutorialResetUIMarker() override { Order("TutorialResetUIMarker"); }

    // Grows with every order and is not cleared here, so a test with several steps has to clear it
    // or compare the whole sequence.
    std::vector<std::string> orders;

private:
    template <class... Args>
    void Order(const char* name, const Args&... args) {
        orders.push_back(ScriptTestCall(name, args...));
    }
};
