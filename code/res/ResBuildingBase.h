#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MatMatrix43.h"
#include "ResBase.h"
#include "ResLocaStrings.h"
#include "ResModelList.h"
#include "ResSharedFields.h"
#include "ResSpellManager.h"

class CBaseStreamInput;

// What RTS and NPC buildings share: key, texts, hit points, armour, models, spells, abilities, and the
// locators (work and attack positions and other named points) found in the main model's ".drs" file on
// first use. Value type owned by the database tables; copies are deep and include loaded locators.
class CResBuildingBase : public CResBase, public CResLocaStrings {
public:
    // Locator kinds the system asks for.
    enum ELocatorKind : uint32_t {
        LOCATOR_UNIT_EXIT = 1,
        LOCATOR_RALLY_POINT = 3,
        LOCATOR_WORK = 4,
        LOCATOR_ATTACK_RANGED = 7,
        LOCATOR_FLAME = 8,
        LOCATOR_ANCHOR = 10,
    };
    using CTransformList = std::vector<CMatMatrix43>;

    CResBuildingBase() = default;
    // Reads a version-6 base part. Throws std::runtime_error
    // "CResBuildingBase::CResBuildingBase: unhandled version (Version: N)" for another version, the
    // sub-lists' errors and the stream's error on truncated data.
    explicit CResBuildingBase(CBaseStreamInput& in);

    const CResModelList& GetModelList() const override { return m_Models; }

    uint16_t GetID() const { return m_ID; }
    uint8_t GetEntityByte() const { return m_EntityByte; }
    float GetHealth() const { return float(m_Health); }
    float GetArmor() const { return float(m_Armor); }
    uint16_t GetWord1() const { return m_Word1; }
    uint32_t GetWord2() const { return m_Word2; }
    float GetHealthBarScale() const { return m_HealthBarScale; }
    float GetSelectionRadius() const { return m_SelectionRadius; }
    uint8_t GetByte1() const { return m_Byte1; }
    const std::string& GetEditorName() const { return m_EditorName; }
    const std::string& GetString2() const { return m_String2; }
    const std::string& GetEditorGroup() const { return m_EditorGroup; }
    const std::string& GetEditorSubgroup() const { return m_EditorSubgroup; }
    const CResSpellManager& GetSpellManager() const { return m_Spells; }
    const CResAbilityList& GetAbilities() const { return m_Abilities; }

    // Reads the locators once: the main model's name + ".drs" through the file system, its chunk-tree entry
    // "CGdLocatorList" (version 2 only). A missing name, file, entry or another version, and a damaged file,
    // leave the table empty; the file is not read again either way. GUI thread only.
    void LoadLocators() const;
    bool AreLocatorsLoaded() const { return m_LocatorsLoaded; }

    // The locators of one kind, in file order (a copy; empty when there are none).
    CTransformList GetLocators(uint32_t kind) const;
    // The first locator of the kind, or the identity when there is none.
    CMatMatrix43 GetUnitExitTransform() const { return GetFirstLocator(LOCATOR_UNIT_EXIT); }
    CMatMatrix43 GetRallyPointTransform() const { return GetFirstLocator(LOCATOR_RALLY_POINT); }
    CMatMatrix43 GetAnchorTransform() const { return GetFirstLocator(LOCATOR_ANCHOR); }
    // The locators of the kind. A kind the building lacks is reported as a critical error
    // ("...: locator not found (BuildingType: id)"); if the report returns, the list is empty.
    const CTransformList& GetWorkPositions() const;
    const CTransformList& GetAttackPositionsRanged() const;
    const CTransformList& GetFlamePositions() const;

private:
    CMatMatrix43 GetFirstLocator(uint32_t kind) const;
    const CTransformList& GetLocatorList(uint32_t kind, int line, const char* message) const;

    uint16_t m_ID = 0;
    uint8_t m_EntityByte = 0;
    uint16_t m_Health = 0;
    uint16_t m_Armor = 0;
    uint16_t m_Word1 = 0;
    uint32_t m_Word2 = 0;
    float m_HealthBarScale = 0.0f;
    float m_SelectionRadius = 0.0f;
    uint8_t m_Byte1 = 0;
    std::string m_String2;
    std::string m_EditorName;
    std::string m_EditorGroup;
    std::string m_EditorSubgroup;
    CResSpellManager m_Spells;
    CResModelList m_Models;
    CResAbilityList m_Abilities;
    // Loaded on first use by the const getters: a cache of the mesh file, not part of the record's value.
    mutable bool m_LocatorsLoaded = false;
    mutable std::map<uint32_t, CTransformList> m_Locators;
};
