/*
 * Reads the shared part of a building record from a stream and later, on the first locator query,
 * fills a per-kind table of transforms from the main model's mesh file. Each locator query goes
 * through LoadLocators first, so callers need no set-up call. The queries differ in how they treat
 * an absent kind: an empty copy, the identity, or a reported error with an empty list.
 */
#include "ResBuildingBase.h"

#include <memory>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "CnkTreeFile.h"
#include "FsFileInput.h"
#include "GdLocatorList.h"
#include "ResVersionError.h"

CResBuildingBase::CResBuildingBase(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 6)
        ResThrowVersionError("CResBuildingBase::CResBuildingBase: unhandled version (Version: ", version, false);
    in >> m_ID >> m_EntityByte >> m_Health >> m_Armor >> m_Word1 >> m_Word2 >> m_HealthBarScale >> m_SelectionRadius >>
        m_Byte1 >> m_EditorName >> m_String2 >> m_EditorGroup >> m_EditorSubgroup;
    // The stream holds these three lists back to back, so the order of the calls is part of the
    // format.
    m_Spells = CResSpellManager(in);
    m_Models.Load(in);
    m_Abilities.Load(in);
}

void CResBuildingBase::LoadLocators() const {
    if (m_LocatorsLoaded) return;
    // Set before the work, so that each early return and the catch below also count as loaded and
    // the file is not tried again.
    m_LocatorsLoaded = true;
    const std::string name = m_Models.GetModelName(1);
    if (name.empty()) return;

    // Filled locally and moved in at the end: an exception halfway through leaves m_Locators empty
    // rather than partly filled.
    std::map<uint32_t, CTransformList> locators;
    try {
        CFsFileInput file(name + ".drs");
        CCnkTreeFile tree;
        tree.ReadDirectory(file);
        CCnkTreeIterator it(tree, "CGdLocatorList", CCnkTreeIterator::WALK_SAME_NAME);
        if (!it.IsValid() || it.GetEntry().dataSize == 0) return;
        const std::unique_ptr<CBaseStreamInputSeekable> stream(it.OpenStream());
        CGdLocatorList list;
        if (!list.ReadVersion(*stream, 2)) return;
        for (const CGdLocatorList::SLocator& locator : list.GetLocators())
            locators[locator.type].push_back(locator.transform);
    } catch (const std::exception&) {
        // A missing or damaged mesh file must not abort the map load that asked for the building's
        // locators: the building goes on without them, as the mesh cache does.
        return;
    }
    m_Locators = std::move(locators);
}

CResBuildingBase::CTransformList CResBuildingBase::GetLocators(uint32_t kind) const {
    LoadLocators();
    const auto it = m_Locators.find(kind);
    return it == m_Locators.end() ? CTransformList() : it->second;
}

CMatMatrix43 CResBuildingBase::GetFirstLocator(uint32_t kind) const {
    LoadLocators();
    const auto it = m_Locators.find(kind);
    return it == m_Locators.end() || it->second.empty() ? CMatMatrix43() : it->second.front();
}

// The returned reference points into m_Locators, which is filled once, so it holds until the
// building is assigned to or destroyed.
const CResBuildingBase::CTransformList& CResBuildingBase::GetLocatorList(uint32_t kind, int line,
                                                                         const char* message) const {
    LoadLocators();
    const auto it = m_Locators.find(kind);
    if (it != m_Locators.end()) return it->second;
    AssertFailedMsg(".\\ResBuildingBase.cpp", line, "", message, unsigned(m_ID));
    // Static, because the returned reference must outlive the call.
    static const CTransformList empty;
    return empty;
}

const CResBuildingBase::CTransformList& CResBuildingBase::GetAttackPositionsRanged() const {
    return GetLocatorList(LOCATOR_ATTACK_RANGED, 130,
                          "CResBuildingBase::GetAttackPositionsRanged: locator not found (BuildingType: %u)");
}

const CResBuildingBase::CTransformList& CResBuildingBase::GetFlamePositions() const {
    return GetLocatorList(LOCATOR_FLAME, 138, "CResBuildingBase::GetFlamePositions: locator not found (BuildingType: %u)");
}

const CResBuildingBase::CTransformList& CResBuildingBase::GetWorkPositions() const {
    return GetLocatorList(LOCATOR_WORK, 146, "CResBuildingBase::GetWorkPositions: locator not found (BuildingType: %u)");
}
