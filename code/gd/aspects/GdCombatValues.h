#pragma once

#include <cstdint>
#include <string>

class CBaseStreamOutput;
class CBaseStreamTextOutput;

// The tuning values that every combat aspect shares: sight, hearing and chase distances, the longest paths
// walked to a target and the rank factors of attacks and spells. Read from the parameter file the first
// time a combat aspect is created (and again once the last one is gone, see ForgetLoaded); the defaults
// hold until then and for every value the file leaves out. One instance for the process.
class CGdCombatValues {
public:
    static constexpr const char* kPath = "base\\data\\AI\\AiCombatValues.xml";
    static constexpr int kFloatCount = 18;
    // The keys of the float values in reading, checksum and dump order.
    static const char* const kFloatKeys[kFloatCount];

    enum EAvatarThirdPerson : uint32_t {
        NoMoveIntoFight = 0,
        SameAsIso = 1,
        RestrictedAttackRadius = 2,
        RestrictedWalkRadius = 3,
    };

    // AttributeFlags bits of a combat aspect's owner that the derived values read.
    enum EOwnerFlags : uint32_t {
        OWNER_HUMAN_PLAYER = 0x4,
        OWNER_AI_PLAYER = 0x8,
        OWNER_CATAPULT = 0x400,
        OWNER_FIGURE = 0x1000,
        OWNER_BUILDING = 0x2000,
        OWNER_SPELL_BUILDING = 0x4000,
    };

    static CGdCombatValues& Get();

    // Reads the parameter file when it has not been tried yet (the loaded flag is set before the file is
    // opened, so a missing or broken file is not tried again). Starting at the root element's first child,
    // each float key is read from the node at hand (0 when the attribute is missing or empty), the cursor
    // then moving on to the next sibling when there is one; AvatarThirdPerson comes from the node reached
    // last. Values read before a file-system error stay. Never throws.
    void LoadCombatValues();
    // After the last combat aspect is gone: the next one reads the file again.
    void ForgetLoaded() { m_Loaded = 0; }
    // Back to the defaults, not loaded.
    void Reset() { *this = CGdCombatValues(); }
    bool IsLoaded() const { return m_Loaded != 0; }

    float GetValue(int index) const { return m_Floats[index]; }
    void SetValue(int index, float value) { m_Floats[index] = value; }
    float GetStickinessTarget() const { return m_Floats[0]; }
    float GetBasepointDistancePlayer() const { return m_Floats[1]; }
    float GetBasepointDistanceCreep() const { return m_Floats[2]; }
    float GetMaxPathlengthPlayer() const { return m_Floats[3]; }
    float GetMaxPathlengthAi() const { return m_Floats[4]; }
    float GetMaxPathlengthCreep() const { return m_Floats[5]; }
    float GetMaxDistanceThirdPersonAvatar() const { return m_Floats[6]; }
    float GetHearrange() const { return m_Floats[7]; }
    float GetVisrangeUnit() const { return m_Floats[8]; }
    float GetVisrangeTower() const { return m_Floats[9]; }
    float GetVisrangeCatapult() const { return m_Floats[10]; }
    float GetRankFactorMelee() const { return m_Floats[11]; }
    float GetRankFactorRanged() const { return m_Floats[12]; }
    float GetRankFactorStaff() const { return m_Floats[13]; }
    float GetRankFactorPositiveSpell() const { return m_Floats[14]; }
    float GetRankFactorNegativeSpell() const { return m_Floats[15]; }
    float GetRankFactorAgainstBuildingNotCatapult() const { return m_Floats[16]; }
    float GetRankFactorCatapultAgainstUnit() const { return m_Floats[17]; }
    uint32_t GetAvatarThirdPerson() const { return m_AvatarThirdPerson; }

    // The mode named by the text, exactly as written; any other text is NoMoveIntoFight.
    static uint32_t ParseAvatarThirdPerson(const std::string& text);

    // Derived from the owner's AttributeFlags (EOwnerFlags). The sensing distance takes the sensing byte of
    // the owner's race record, which the caller looks up.
    float GetSightRange(uint32_t ownerFlags) const;
    float GetBasepointDistanceSquared(uint32_t ownerFlags) const;
    float GetMaxPathlength(uint32_t ownerFlags) const;
    float GetSensingDistanceSquared(uint32_t ownerFlags, uint8_t raceSensing) const;

    // The loaded flag, the eighteen floats and AvatarThirdPerson, 4 bytes each.
    void Crc(CBaseStreamOutput& checksum) const;
    // One line each: "kGdCombatValueLoaded: ", then "kGdCombatValue" + key + ": " + value per value.
    void DebugDump(CBaseStreamTextOutput& out) const;

private:
    int32_t m_Loaded = 0;
    float m_Floats[kFloatCount] = {0.1f,  35.0f, 60.0f, 35.0f, 80.0f, 80.0f, 4.0f,  5.0f, 20.0f,
                                   25.0f, 35.0f, 0.25f, 0.5f,  1.0f,  1.0f,  0.25f, 0.5f, 0.5f};
    uint32_t m_AvatarThirdPerson = NoMoveIntoFight;
};
