// The database's look-ups: typed getters with their critical-error texts, presence tests and the tuning
// values with built-in defaults.
#include "BaseAssert.h"
#include "BaseStringConversion.h"
#include "ResMain.h"

namespace {
// Reported as the source file of each failed look-up here. Like the line numbers handed to Get, it
// is a fixed literal, so moving code about does not change the position a report shows.
constexpr const char* kSource = ".\\ResMain.cpp";

// What a getter hands out after a failed look-up was reported and the user went on: one default record
// per kind, never a dangling reference.
template <typename Record>
const Record& Fallback() {
    // Built on the first miss for its type and kept until the program ends, so the reference stays
    // valid however long a caller holds it. All misses of one record type share this object:
    // XPTableGet and XPTableGetMaxLevel return the same default entry.
    static const Record record{};
    return record;
}

// Searches with find rather than operator[], so a miss never adds a record to the table. The key's
// type comes from the table alone, and the caller's id is converted to it. A hit returns a
// reference to the table's own record, not a copy.
template <typename Table>
const typename Table::mapped_type& Get(const Table& table, typename Table::key_type key, int line,
                                       const char* format) {
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    // The format must hold exactly one %u; the cast makes a key of a narrower type fit it too. The
    // fallback is reached only if this call returns.
    AssertFailedMsg(kSource, line, "", format, unsigned(key));
    return Fallback<typename Table::mapped_type>();
}
}  // namespace

const CResBuildingNPC& CResMain::BuildingGetNPC(uint32_t id) const {
    return Get(m_BuildingsNPC, id, 77, "CResMain::BuildingGetNPC: illegal request (Building: %u)");
}

const CResBuildingRTS& CResMain::BuildingGetRTS(uint32_t id) const {
    return Get(m_BuildingsRTS, id, 89, "CResMain::BuildingGetRTS: illegal request (Building: %u)");
}

const CResBuildingUpgrade& CResMain::BuildingUpgradeGet(uint32_t id) const {
    return Get(m_BuildingUpgrades, id, 101, "CResMain::BuildingUpgradeGet: illegal request (ID: %u)");
}

const CResHead& CResMain::HeadGet(uint32_t id) const {
    return Get(m_Heads, id, 448, "CResMain::HeadGet: illegal request (Item: %u)");
}

const CResItemEquipment& CResMain::ItemEquipmentGet(uint32_t id) const {
    return Get(m_ItemsEquipment, id, 460, "CResMain::ItemEquipmentGet: illegal request (Item: %u)");
}

const CResItemGenericBase& CResMain::ItemGenericBaseGet(uint32_t id) const {
    return Get(m_ItemsGenericBase, id, 477, "CResMain::ItemGenericBaseGet: illegal request (Item: %u)");
}

const CResItemGenericPrefix& CResMain::ItemGenericPrefixGet(uint32_t id) const {
    return Get(m_ItemsGenericPrefix, id, 713, "CResMain::ItemGenericPrefixGet: illegal request (Item: %u)");
}

const CResItemGenericSuffix& CResMain::ItemGenericSuffixGet(uint32_t id) const {
    return Get(m_ItemsGenericSuffix, id, 784, "CResMain::ItemGenericSuffixGet: illegal request (Item: %u)");
}

const CResItemMisc& CResMain::ItemMiscGet(uint32_t id) const {
    return Get(m_ItemsMisc, id, 850, "CResMain::ItemMiscGet: illegal request (Item: %u)");
}

const CResItemSet& CResMain::ItemSetGet(uint32_t id) const {
    return Get(m_ItemSets, id, 867, "CResMain::ItemSetGet: illegal request (Item: %u)");
}

const CResObject& CResMain::ObjectGet(uint32_t id) const {
    return Get(m_Objects, id, 885, "CResMain::ObjectGet: illegal request (Object: %u)");
}

const CResQuest& CResMain::QuestGet(uint32_t id) const {
    return Get(m_Quests, id, 924, "CResMain::QuestGet: illegal request (Quest: %u)");
}

// Resolves in two steps, tag to id in m_QuestTags and id to record in m_Quests. Each step reports
// its own text, so a report tells an unknown tag from a tag whose id has no quest.
const CResQuest& CResMain::QuestGet(const std::string& tag) const {
    // Tags are looked up in upper case, so "Intro" and "INTRO" find the same quest. The local copy
    // also keeps the text alive for the report below.
    const std::string upper = ToUpper(tag);
    auto it = m_QuestTags.find(upper);
    if (it == m_QuestTags.end()) {
        AssertFailedMsg(kSource, 931, "", "CResMain::QuestGet:[Tag] illegal request (QuestTag: %s)",
                        upper.c_str());
        return Fallback<CResQuest>();
    }
    return Get(m_Quests, it->second, 934, "CResMain::QuestGet:[Tag] illegal request (Quest: %u)");
}

// Answers for the tag table alone and reports nothing. True does not promise that m_Quests holds
// the id behind the tag.
bool CResMain::QuestTagExists(const std::string& tag) const {
    return m_QuestTags.count(ToUpper(tag)) != 0;
}

const CResRace& CResMain::RaceGet(uint8_t id) const {
    return Get(m_Races, id, 955, "CResMain::RaceGet: illegal request (Race: %u)");
}

const CResResource& CResMain::ResourceGet(uint32_t id) const {
    return Get(m_Resources, id, 1009, "CResMain::ResourceGet: illegal request (Object: %u)");
}

const CResSkill& CResMain::SkillGet(uint32_t id) const {
    return Get(m_Skills, id, 1021, "CResMain::SkillGet: illegal request (Skill: %u)");
}

const CResSpell& CResMain::SpellGet(uint32_t id) const {
    return Get(m_Spells, id, 1048, "CResMain::SpellGet: illegal request (Spell: %u)");
}

const CResUnitAvatar& CResMain::UnitGetAvatar(uint32_t number) const {
    return Get(m_UnitsAvatar, number, 1107, "CResMain::UnitGetAvatar: illegal unit request (Unit: %u)");
}

const CResUnitHero& CResMain::UnitGetHero(uint32_t number) const {
    return Get(m_UnitsHero, number, 1114, "CResMain::UnitGetHero: illegal unit request (Unit: %u)");
}

const CResUnitNPC& CResMain::UnitGetNPC(uint32_t number) const {
    return Get(m_UnitsNPC, number, 1123, "CResMain::UnitGetNPC: illegal unit request (Unit: %u)");
}

const CResUnitRTS& CResMain::UnitGetRTS(uint32_t number) const {
    return Get(m_UnitsRTS, number, 1143, "CResMain::UnitGetRTS: illegal unit request (Unit: %u)");
}

const CResUnitUpgrade& CResMain::UnitUpgradeGet(uint32_t id) const {
    return Get(m_UnitUpgrades, id, 1158, "CResMain::UnitUpgradeGet: illegal unit request (Upgrade: %u)");
}

const CResXPEntry& CResMain::XPTableGet(uint16_t level) const {
    return Get(m_XPTable, level, 1193, "CResMain::XPTableGet: illegal request (XPTable: %u)");
}

// Takes the last entry of the table, so it relies on the keys being kept in ascending order. With
// levels 1, 2 and 30 it returns the entry of 30; gaps do not matter.
const CResXPEntry& CResMain::XPTableGetMaxLevel() const {
    // An empty table has no last element to dereference, so this test must come first.
    if (m_XPTable.empty()) {
        AssertFailedMsg(kSource, 1199, "", "CResMain::XPTableGetMaxLevel: size == 0");
        return Fallback<CResXPEntry>();
    }
    return m_XPTable.rbegin()->second;
}

// Scans all skills in table order and stops at the first whose spell manager has the spell, so the
// cost grows with the table. A result of 0 means that no skill has it.
uint32_t CResMain::SkillGetBySpell(uint32_t spell) const {
    for (const auto& [id, skill] : m_Skills)
        if (skill.GetSpellManager().HasSpell(spell)) return id;
    return 0;
}

// An unknown walk type is an ordinary case here and is not reported. A hit overwrites the whole of
// `out`; a miss sets only walk and run, and the acceleration stays as the caller passed it.
void CResMain::WalkSpeedGet(uint32_t walkType, SWalkSpeed& out) const {
    auto it = m_WalkSpeeds.find(walkType);
    if (it != m_WalkSpeeds.end()) {
        out = it->second;
        return;
    }
    out.walk = 2.0f;
    out.run = 2.0f;
}

// Only the low 16 bits select the job: 0x10005 is looked up as 5. An unknown job gives 0 without a
// report.
int32_t CResMain::JobDurationGet(uint32_t jobType) const {
    auto it = m_JobDurations.find(jobType & 0xFFFFu);
    return it != m_JobDurations.end() ? it->second : 0;
}
