/*
 * Declares script conditions that each put one question about the tutorial user interface to the
 * script host. The shared base holds the single Update; a concrete class supplies Ask for its
 * question and PutFields to write its operands. Each concrete class can be built from script
 * arguments or from a stream, and the base needs a type id and a tracking flag either way. The
 * operands a stream constructor reads have to match, in order and width, what PutFields writes, so
 * the two are changed together.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "MatVector3.h"
#include "ScriptCondition.h"

// A forward declaration is enough because the host appears here only as a reference parameter;
// code that calls into the host needs the full type.
class CScriptMain;

// Conditions that ask the script host's tutorial interface about the user interface; without an interface
// every answer is 0. Their value is the host's answer. Members that keep their previous value as made or
// loaded report an edge on every true update. Load constructors read what follows the type id.
class CScriptTutorialCondition : public CScriptFieldCondition {
public:
    // The concrete classes leave Update alone and differ only in Ask, so a change to how the
    // answer is recorded here reaches the whole family at once.
    void Update() override;

protected:
    // Protected, since only derived classes pass a type id and flag. The flag is an argument and
    // not an operand: it belongs to the kind of condition, not to one script call.
    CScriptTutorialCondition(std::uint32_t typeId, bool tracksPrevious)
        : CScriptFieldCondition(typeId), m_TracksPrevious(tracksPrevious) {}
    // The base part takes its share of the stream first, because C++ runs base constructors before
    // a derived constructor's body. The flag again comes from the derived class, so this
    // constructor expects no byte for it in the record.
    CScriptTutorialCondition(std::uint32_t typeId, bool tracksPrevious, CBaseStreamInput& in)
        : CScriptFieldCondition(typeId, in), m_TracksPrevious(tracksPrevious) {}
    // Const, so an answer cannot alter the condition's own fields. The result is an integer rather
    // than a bool: the host may answer with something other than 0 or 1, and callers should test
    // for nonzero.
    virtual std::int32_t Ask(CScriptMain& host) const = 0;

private:
    // Set once at construction and private, so a derived class can choose it only through the
    // constructor argument.
    bool m_TracksPrevious;
};

class CScriptConditionTutorialFigureSelected : public CScriptTutorialCondition {
public:
    // The id identifies the class in a saved record, so changing a number changes what existing
    // records mean. The ids here are not contiguous: no class in this header uses 45, 48, 49 or
    // 51.
    static constexpr std::uint32_t kTypeId = 34;
    // Explicit, so that a plain string is not silently converted into a condition.
    explicit CScriptConditionTutorialFigureSelected(std::string tag);
    explicit CScriptConditionTutorialFigureSelected(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    // Private although the base declares it protected: the virtual call from the base still
    // reaches it, while outside code holding this class has to go through Update.
    std::int32_t Ask(CScriptMain& host) const override;
    // Writes the operands that the stream constructor reads back. A field added to one has to be
    // added to the other at the same position, or whatever follows in the stream is misread.
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_Tag;
};

class CScriptConditionTutorialGroupContainsUnits : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 35;
    // All three arguments are integers that convert into each other, so swapped arguments compile.
    // The group keeps 8 bits: 256 arrives as 0 and 257 as 1.
    CScriptConditionTutorialGroupContainsUnits(std::uint8_t group, std::int32_t unit, std::int32_t amount);
    explicit CScriptConditionTutorialGroupContainsUnits(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    // The initializers give the fields defined values in any constructor that does not list them,
    // such as one that reads them from a stream in its body.
    std::uint8_t m_Group = 0;
    std::int32_t m_Unit = 0;
    std::int32_t m_Amount = 0;
};

class CScriptConditionTutorialUnitAmountSelected : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 36;
    explicit CScriptConditionTutorialUnitAmountSelected(std::int32_t amount);
    explicit CScriptConditionTutorialUnitAmountSelected(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    // Signed, so a negative amount given by a script stays negative and does not turn into a large
    // count.
    std::int32_t m_Amount = 0;
};

class CScriptConditionTutorialEquipmentDialogVisible : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 37;
    explicit CScriptConditionTutorialEquipmentDialogVisible(std::uint8_t dialog);
    explicit CScriptConditionTutorialEquipmentDialogVisible(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    // One byte, so dialog numbers run from 0 to 255.
    std::uint8_t m_Dialog = 0;
};

// Has the same operand shape as the equipment dialog condition, one 8-bit number. The type id is
// what keeps the two apart.
class CScriptConditionTutorialQuestbookDialogVisible : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 38;
    explicit CScriptConditionTutorialQuestbookDialogVisible(std::uint8_t dialog);
    explicit CScriptConditionTutorialQuestbookDialogVisible(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::uint8_t m_Dialog = 0;
};

// The level keeps its low 16 bits.
class CScriptConditionTutorialAvatarHasMinLevel : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 39;
    // The narrowing happens as the argument is passed, before any code of this class runs: 65536
    // arrives as 0 and 65537 as 1.
    CScriptConditionTutorialAvatarHasMinLevel(std::string playerTag, std::uint16_t level);
    explicit CScriptConditionTutorialAvatarHasMinLevel(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint16_t m_Level = 0;
};

class CScriptConditionTutorialAvatarHasSkill : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 40;
    CScriptConditionTutorialAvatarHasSkill(std::string playerTag, std::int32_t skill);
    explicit CScriptConditionTutorialAvatarHasSkill(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    // Kept as a signed 32-bit number, like the item and spell operands of the next two conditions.
    std::int32_t m_Skill = 0;
};

class CScriptConditionTutorialAvatarHasItemEquipped : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 41;
    CScriptConditionTutorialAvatarHasItemEquipped(std::string playerTag, std::int32_t item);
    explicit CScriptConditionTutorialAvatarHasItemEquipped(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::int32_t m_Item = 0;
};

class CScriptConditionTutorialAvatarIsCastingSpell : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 42;
    CScriptConditionTutorialAvatarIsCastingSpell(std::string playerTag, std::int32_t spell);
    explicit CScriptConditionTutorialAvatarIsCastingSpell(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::int32_t m_Spell = 0;
};

class CScriptConditionTutorialFigureIsFollowing : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 43;
    // Follower first, target second. Both are strings, so a swapped call compiles and asks the
    // question the other way round.
    CScriptConditionTutorialFigureIsFollowing(std::string followerTag, std::string targetTag);
    explicit CScriptConditionTutorialFigureIsFollowing(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_FollowerTag;
    std::string m_TargetTag;
};

// Its stream constructor reads the record its Save writes (the game's had none).
class CScriptConditionTutorialRallyPointInRange : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 44;
    // The coordinates come as three separate floats and are held as one vector. The range follows
    // them directly and is a float too, so a coordinate left out or put in the wrong place is easy
    // to miss.
    CScriptConditionTutorialRallyPointInRange(std::string playerTag, std::uint8_t buildingType, float x,
                                              float y, float z, float range);
    explicit CScriptConditionTutorialRallyPointInRange(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint8_t m_BuildingType = 0;
    // Held by value, which is why the vector header is included and not just forward declared.
    CMatVector3 m_Position;
    float m_Range = 0.0f;
};

class CScriptConditionTutorialIsTextOnScreen : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 46;
    explicit CScriptConditionTutorialIsTextOnScreen(std::int32_t textId);
    explicit CScriptConditionTutorialIsTextOnScreen(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::int32_t m_TextId = 0;
};

class CScriptConditionTutorialIsTextFinished : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 47;
    explicit CScriptConditionTutorialIsTextFinished(std::int32_t textId);
    explicit CScriptConditionTutorialIsTextFinished(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::int32_t m_TextId = 0;
};

// From here on the conditions declare no WriteDescription of their own, so the text written for
// them is whatever the base classes provide.
class CScriptConditionTutorialIsLootDialogVisible : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 50;
    // No operands, so the type id and the flag are all there is to set. The false is the
    // tracksPrevious argument.
    CScriptConditionTutorialIsLootDialogVisible() : CScriptTutorialCondition(kTypeId, false) {}
    explicit CScriptConditionTutorialIsLootDialogVisible(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
};

class CScriptConditionTutorialIsCameraActive : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 52;
    explicit CScriptConditionTutorialIsCameraActive(std::int32_t cameraId);
    explicit CScriptConditionTutorialIsCameraActive(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::int32_t m_CameraId = 0;
};

class CScriptConditionTutorialInventoryPageSelected : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 53;
    explicit CScriptConditionTutorialInventoryPageSelected(std::uint8_t page);
    explicit CScriptConditionTutorialInventoryPageSelected(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::uint8_t m_Page = 0;
};

class CScriptConditionTutorialSpellMemorized : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 54;
    // The two selectors are both 8-bit numbers next to each other; their order matters and the
    // compiler will not notice a swap.
    CScriptConditionTutorialSpellMemorized(std::string playerTag, std::uint8_t first, std::uint8_t second);
    explicit CScriptConditionTutorialSpellMemorized(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint8_t m_First = 0;
    std::uint8_t m_Second = 0;
};

// True when the interface's points are at least the minimum.
class CScriptConditionTutorialGetSkillPointsLeft : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 55;
    CScriptConditionTutorialGetSkillPointsLeft(std::string playerTag, std::uint8_t selector,
                                               std::uint32_t minimum);
    explicit CScriptConditionTutorialGetSkillPointsLeft(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint8_t m_Selector = 0;
    // Unsigned, so a script value of -1 becomes 4294967295, a minimum that is practically out of
    // reach.
    std::uint32_t m_Minimum = 0;
};

class CScriptConditionTutorialGetBuildingTypeSelected : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 56;
    explicit CScriptConditionTutorialGetBuildingTypeSelected(std::uint16_t buildingType);
    explicit CScriptConditionTutorialGetBuildingTypeSelected(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    // 16 bits wide here but 8 bits in the rally point condition, so a building type above 255 fits
    // only this one.
    std::uint16_t m_BuildingType = 0;
};

class CScriptConditionTutorialGetBuildHouseMouseToolActive : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 57;
    explicit CScriptConditionTutorialGetBuildHouseMouseToolActive(std::uint16_t toolValue);
    explicit CScriptConditionTutorialGetBuildHouseMouseToolActive(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    // Values above 65535 lose their high bits when passed in: 65537 arrives as 1.
    std::uint16_t m_ToolValue = 0;
};

class CScriptConditionTutorialStateSet : public CScriptTutorialCondition {
public:
    static constexpr std::uint32_t kTypeId = 58;
    // The state is chosen by name, not by number, so the string has to match the name the host
    // knows.
    explicit CScriptConditionTutorialStateSet(std::string stateName);
    explicit CScriptConditionTutorialStateSet(CBaseStreamInput& in);

private:
    std::int32_t Ask(CScriptMain& host) const override;
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_StateName;
};
