#pragma once

#include <cstdint>
#include <string>

#include "ResBase.h"
#include "ResLocaStrings.h"
#include "ResModelList.h"
#include "ResSharedFields.h"
#include "ResSpellManager.h"
#include "ResUnitID.h"

class CBaseStreamInput;

// Collision radius of a size class: 1 → 0.6, 2 → 1.2, 3 → 1.6, 4 → 2.4, 5 → 4.0, any other → 1.0.
float UnitSizeToRadius(uint8_t sizeClass);

// What every unit record carries: key, texts, hit points, mana, armour, size, models, spells, abilities.
// Value type owned by the database tables; copies are deep.
class CResUnitBase : public CResBase, public CResUnitID, public CResLocaStrings {
public:
    CResUnitBase() = default;
    // Reads the key and the version-1 base part. Throws std::runtime_error
    // "CResUnitBase::CResUnitBase: wrong file version! (Version: N)" for another version, the sub-lists'
    // errors and the stream's error on truncated data.
    explicit CResUnitBase(CBaseStreamInput& in);

    const CResModelList& GetModelList() const override { return m_Models; }

    uint16_t GetHealth() const { return m_Health; }
    uint16_t GetMana() const { return m_Mana; }
    uint16_t GetArmor() const { return m_Armor; }
    float GetScale() const { return m_Scale; }
    uint8_t GetRace() const { return m_Race; }
    uint8_t GetFlags() const { return m_Flags; }
    // For a copy made to create one figure differently (the avatar's female bit 0x1).
    void SetFlags(uint8_t flags) { m_Flags = flags; }
    float GetHeight() const { return float(m_Height); }
    uint8_t GetSizeClass() const { return m_SizeClass; }
    float GetRadius() const { return UnitSizeToRadius(m_SizeClass); }
    uint16_t GetAngle() const { return m_Angle; }
    uint32_t GetWord() const { return m_Word; }
    // Set by the RTS part (1, 2, 3 or 8); 0 for the other kinds.
    uint32_t GetFaction() const { return m_Faction; }
    const std::string& GetAnimationSet() const { return m_AnimationSet; }
    const std::string& GetSoundSet() const { return m_SoundSet; }
    const std::string& GetEditorName() const { return m_EditorName; }
    const std::string& GetString4() const { return m_String4; }
    const std::string& GetEditorGroup() const { return m_EditorGroup; }
    const std::string& GetEditorSubgroup() const { return m_EditorSubgroup; }
    const std::string& GetString7() const { return m_String7; }
    const CResSpellManager& GetSpellManager() const { return m_Spells; }
    const CResAbilityList& GetAbilities() const { return m_Abilities; }

protected:
    uint32_t m_Faction = 0;
    float m_Scale = 0.0f;

private:
    uint16_t m_Health = 0;
    uint16_t m_Mana = 0;
    uint16_t m_Armor = 0;
    uint8_t m_Race = 0;
    uint8_t m_Flags = 0;
    uint16_t m_Height = 0;
    uint8_t m_SizeClass = 0;
    uint16_t m_Angle = 0;
    uint32_t m_Word = 0;
    std::string m_AnimationSet;
    std::string m_SoundSet;
    std::string m_EditorName;
    std::string m_String4;
    std::string m_EditorGroup;
    std::string m_EditorSubgroup;
    std::string m_String7;
    CResModelList m_Models;
    CResSpellManager m_Spells;
    CResAbilityList m_Abilities;
};
