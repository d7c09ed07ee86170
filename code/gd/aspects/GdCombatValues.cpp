/*
 * Holds the combat tuning numbers in one shared instance and picks the one that fits an owner's
 * flag bits. LoadCombatValues fills them from an XML file by position, and the getters return
 * whatever stands there, so loading has to come first for the file's numbers to count. The pickers
 * test the bits in a fixed order, and the first match wins when several are set.
 */
#include "GdCombatValues.h"

#include "BaseStream.h"
#include "BaseStreamException.h"
#include "BaseStreamTextOutput.h"
#include "XmlFile.h"

// A key's index is also the index of its value in m_Floats, and the sequence has to match the
// value nodes in the file, which are read one after another.
const char* const CGdCombatValues::kFloatKeys[kFloatCount] = {
    "StickinessTarget",
    "BasepointDistancePlayer",
    "BasepointDistanceCreep",
    "MaxPathlengthPlayer",
    "MaxPathlengthAi",
    "MaxPathlengthCreep",
    "MaxDistanceThirdPersonAvatar",
    "Hearrange",
    "VisrangeUnit",
    "VisrangeTower",
    "VisrangeCatapult",
    "RankFactorMelee",
    "RankFactorRanged",
    "RankFactorStaff",
    "RankFactorPositiveSpell",
    "RankFactorNegativeSpell",
    "RankFactorAgainstBuildingNotCatapult",
    "RankFactorCatapultAgainstUnit",
};

CGdCombatValues& CGdCombatValues::Get() {
    static CGdCombatValues values;
    return values;
}

uint32_t CGdCombatValues::ParseAvatarThirdPerson(const std::string& text) {
    if (text == "NoMoveIntoFight") return NoMoveIntoFight;
    if (text == "SameAsIso") return SameAsIso;
    if (text == "RestrictedAttackRadius") return RestrictedAttackRadius;
    if (text == "RestrictedWalkRadius") return RestrictedWalkRadius;
    return NoMoveIntoFight;
}

void CGdCombatValues::LoadCombatValues() {
    if (m_Loaded) return;
    // Set before reading, so a failed load is not tried again by later calls.
    m_Loaded = 1;
    try {
        CXmlFile file(kPath);
        if (!file.IsLoaded()) return;
        // Without a root element the handle stands at the document, whose first child is no value node.
        CXmlNodeHandle node(file);
        if (!node.GetNode() || !node.ToFirstChild()) return;
        for (float& value : m_Floats) {
            const int index = int(&value - m_Floats);
            float read = 0.0f;
            // A node without the key expected at its place sets the value to 0, not to what it
            // held before, and reading goes on with the next node.
            value = node.GetAttributeFloat(kFloatKeys[index], read) ? read : 0.0f;
            node.ToNextSibling();
        }
        // Expected on the node after the last float; text that matches no known name gives
        // NoMoveIntoFight.
        m_AvatarThirdPerson = ParseAvatarThirdPerson(node.GetAttribute("AvatarThirdPerson"));
    } catch (const CBaseStreamException&) {
        // A missing or unreadable file leaves the values as they are.
    }
}

float CGdCombatValues::GetSightRange(uint32_t ownerFlags) const {
    if (ownerFlags & OWNER_CATAPULT) return GetVisrangeCatapult();
    if (ownerFlags & OWNER_SPELL_BUILDING) return GetVisrangeTower();
    return GetVisrangeUnit();
}

float CGdCombatValues::GetBasepointDistanceSquared(uint32_t ownerFlags) const {
    // An AI player's owner gets the creep distance too, unless the human bit is set. A distance of
    // 12 returns 144, ready to compare with squared distances.
    const float distance =
        ownerFlags & OWNER_HUMAN_PLAYER ? GetBasepointDistancePlayer() : GetBasepointDistanceCreep();
    return distance * distance;
}

float CGdCombatValues::GetMaxPathlength(uint32_t ownerFlags) const {
    if (ownerFlags & OWNER_HUMAN_PLAYER) return GetMaxPathlengthPlayer();
    if (ownerFlags & OWNER_AI_PLAYER) return GetMaxPathlengthAi();
    return GetMaxPathlengthCreep();
}

float CGdCombatValues::GetSensingDistanceSquared(uint32_t ownerFlags, uint8_t raceSensing) const {
    const float race = float(raceSensing);
    if (ownerFlags & OWNER_FIGURE) {
        // Sight range replaces the race's value just for AI-owned figures; for others a
        // raceSensing of 12 gives 144.
        if (ownerFlags & OWNER_AI_PLAYER) {
            const float sight = GetSightRange(ownerFlags);
            return sight * sight;
        }
        return race * race;
    }
    if (ownerFlags & OWNER_BUILDING) {
        if (ownerFlags & OWNER_SPELL_BUILDING) {
            const float sight = ownerFlags & OWNER_CATAPULT ? GetVisrangeCatapult() : GetVisrangeTower();
            return sight * sight;
        }
        return race * race;
    }
    // Reached when the owner is flagged neither figure nor building: a radius of 15, squared.
    return 225.0f;
}

void CGdCombatValues::Crc(CBaseStreamOutput& checksum) const {
    // Feeding the flag makes a loaded and an unloaded instance differ in the checksum input even
    // when their values agree.
    checksum << m_Loaded;
    for (float value : m_Floats) checksum << value;
    checksum << m_AvatarThirdPerson;
}

void CGdCombatValues::DebugDump(CBaseStreamTextOutput& out) const {
    out << "kGdCombatValueLoaded: " << int(m_Loaded) << "\n";
    for (int i = 0; i < kFloatCount; ++i)
        out << "kGdCombatValue" << kFloatKeys[i] << ": " << m_Floats[i] << "\n";
    out << "kGdCombatValueAvatarThirdPerson: " << unsigned(m_AvatarThirdPerson) << "\n";
}
