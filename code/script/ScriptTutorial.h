/*
 * Puts an abstract class between the script system and the user interface: int32_t or uint32_t
 * queries on one side, void orders on the other. It holds no state, and players, figures and
 * states are passed as strings rather than as object pointers.
 */
#pragma once

#include <cstdint>
#include <string>

// The forward declaration is enough because the position goes by reference; code that reads its
// members needs MatVector3.h.
struct CMatVector3;

// What tutorial conditions ask of the game's user interface and what tutorial actions order it to do. The
// script host holds one (not owned); this system attaches none, so the host answers 0 and drops the orders.
class IScriptTutorial {
public:
    virtual ~IScriptTutorial() = default;

    // A 0 from any query looks the same to the caller as the host's answer with nothing attached.
    virtual int32_t TutorialFigureSelected(const std::string& tag) = 0;
    virtual int32_t TutorialGroupContainsUnits(uint8_t group, int32_t unit, int32_t amount) = 0;
    virtual int32_t TutorialUnitAmountSelected(int32_t amount) = 0;
    // A wider integer passed as uint8_t is reduced modulo 256, so 256 arrives as 0.
    virtual int32_t TutorialEquipmentDialogVisible(uint8_t dialog) = 0;
    virtual int32_t TutorialQuestbookDialogVisible(uint8_t dialog) = 0;
    virtual int32_t TutorialAvatarHasMinLevel(const std::string& playerTag, uint16_t level) = 0;
    virtual int32_t TutorialAvatarHasSkill(const std::string& playerTag, int32_t skill) = 0;
    virtual int32_t TutorialAvatarHasItemEquipped(const std::string& playerTag, int32_t item) = 0;
    virtual int32_t TutorialAvatarIsCastingSpell(const std::string& playerTag, int32_t spell) = 0;
    virtual int32_t TutorialFigureIsFollowing(const std::string& followerTag,
                                              const std::string& targetTag) = 0;
    virtual int32_t TutorialRallyPointInRange(const std::string& playerTag, uint8_t buildingType,
                                              const CMatVector3& position, float range) = 0;
    virtual int32_t TutorialIsTextOnScreen(int32_t textId) = 0;
    virtual int32_t TutorialIsTextFinished(int32_t textId) = 0;
    virtual int32_t TutorialIsLootDialogVisible() = 0;
    virtual int32_t TutorialIsCameraActive(int32_t cameraId) = 0;
    virtual int32_t TutorialInventoryPageSelected(uint8_t page) = 0;
    virtual int32_t TutorialSpellMemorized(const std::string& playerTag, uint8_t first, uint8_t second) = 0;
    // The one query with an unsigned result, so a negative value cannot be used as an error mark.
    virtual uint32_t TutorialGetSkillPointsLeft(const std::string& playerTag, uint8_t selector) = 0;
    virtual int32_t TutorialGetBuildingTypeSelected(uint16_t buildingType) = 0;
    virtual int32_t TutorialGetBuildHouseMouseToolActive(uint16_t toolValue) = 0;
    virtual int32_t TutorialStateSet(const std::string& stateName) = 0;
    // Orders return nothing, so the caller cannot learn whether one was dropped. The texts are
    // references; an implementation that needs them after the call must copy them.
    virtual void TutorialSay(int32_t textId, const std::string& first, const std::string& second,
                             uint8_t flag, int32_t value) = 0;
    virtual void TutorialSetSolved(int32_t value) = 0;
    virtual void ItemDeleteButtonEnable(int32_t enable) = 0;
    virtual void SetTutorialState(const std::string& state) = 0;
    virtual void ResetTutorialState(const std::string& state) = 0;
    // The marker's four values are screen measures of the interface's own; fractions are kept.
    virtual void TutorialSetUIMarker(float a, float b, float c, float d, const std::string& text) = 0;
    // Takes no argument, so it cannot say which marker is meant if an implementation keeps
    // several.
    virtual void TutorialResetUIMarker() = 0;
};
