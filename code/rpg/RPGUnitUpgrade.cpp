/*
 * Records unlocked unit upgrades and building plans in one list per faction. Adding looks up the
 * unit or building in the CResMain database, turns its faction into a list index through
 * UpgradeFactionList, and appends the entry unless that list already has it. Saving, loading,
 * checksums and dumps walk the lists in index order, so the order of ERPGFactionList is part of
 * the record format.
 */
#include "RPGUnitUpgrade.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "RPGRecord.h"
#include "ResMain.h"

namespace {
std::optional<ERPGFactionList> UpgradeFactionList(uint32_t faction, bool withDemon) {
    switch (faction) {
        case 1: return RPG_REALM;
        case 2: return RPG_CLAN;
        case 3: return RPG_PACT;
        case 8: return RPG_ZIRAZOD;
        // Unit upgrades pass false here because they have four lists, indexes 0 to 3, and
        // RPG_DEMON is index 4; building plans have the fifth list and pass true.
        case 9: return withDemon ? std::optional<ERPGFactionList>(RPG_DEMON) : std::nullopt;
        default: return std::nullopt;
    }
}

// Indexed by ERPGFactionList, so the order must match that enum. Unit upgrades use the first four
// names, building plans all five.
const char* const kUpgradeListNames[] = {"Realm", "Clan", "Pact", "Zirazod", "Demon"};
}  // namespace

bool CRPGUnitUpgrade::AddUpgrade(uint32_t upgrade) {
    const CResMain& db = CResMain::GetInstance();
    // The existence checks come before the matching lookups, first for the upgrade and then for
    // the unit it names.
    if (!db.UnitUpgradeExists(upgrade)) return false;
    const uint32_t unit = db.UnitUpgradeGet(upgrade).GetUnit();
    if (!db.UnitRTSExists(unit)) return false;
    const std::optional<ERPGFactionList> list = UpgradeFactionList(db.UnitGetRTS(unit).GetFaction(), false);
    if (!list) return false;
    List& ids = m_Lists[*list];
    // A linear search keeps the list free of repeats while preserving the order in which upgrades
    // were obtained.
    if (std::find(ids.begin(), ids.end(), upgrade) != ids.end()) return false;
    ids.push_back(upgrade);
    return true;
}

void CRPGUnitUpgrade::Save(CBaseStreamOutput& out) const {
    out << uint8_t(1);
    for (const List& ids : m_Lists) {
        out << uint16_t(ids.size());
        for (uint32_t id : ids) out << id;
    }
}

void CRPGUnitUpgrade::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) throw std::runtime_error("CRPGUnitUpgrade::Load: wrong version!");
    // Filled completely before m_Lists is touched, so a stream error halfway through changes
    // nothing.
    std::array<List, kLists> read;
    for (List& ids : read) {
        uint16_t count = 0;
        in >> count;
        for (uint16_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            in >> id;
            ids.push_back(id);
        }
    }
    for (uint32_t i = 0; i < kLists; ++i) m_Lists[i].insert(m_Lists[i].end(), read[i].begin(), read[i].end());
}

void CRPGUnitUpgrade::Crc(CBaseStreamOutput& out) const {
    for (const List& ids : m_Lists) {
        // The count is fed as 32 bits here but saved as 16, so the feed is not simply the record
        // without its version.
        out << uint32_t(ids.size());
        for (uint32_t id : ids) out << id;
    }
}

void CRPGUnitUpgrade::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGUnitUpgrade", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    for (uint32_t i = 0; i < kLists; ++i) {
        out << "UpgradeSize" << kUpgradeListNames[i] << ": " << unsigned(m_Lists[i].size()) << "\n";
        for (size_t slot = 0; slot < m_Lists[i].size(); ++slot)
            out << "Upgrade (Slot, Upgrade): " << unsigned(slot) << ", " << unsigned(m_Lists[i][slot]) << "\n";
    }
    RpgDumpFooter(out, "CRPGUnitUpgrade");
}

bool CRPGBuildingPlan::AddPlan(uint32_t building, uint32_t upgrade) {
    const CResMain& db = CResMain::GetInstance();
    // A building given directly decides the faction; with 0 the upgrade's building does. For (0,
    // 7) the database is asked which building upgrade 7 belongs to.
    const uint32_t owner = building != 0 ? building : db.BuildingUpgradeGet(upgrade).GetBuilding();
    const std::optional<ERPGFactionList> list = UpgradeFactionList(db.BuildingGetRTS(owner).GetFaction(), true);
    if (!list) return false;
    // The pair is stored as passed in. The owner found above serves only to choose the list, so
    // (0, 7) stays (0, 7).
    const SPlan plan{building, upgrade};
    List& plans = m_Lists[*list];
    if (std::find(plans.begin(), plans.end(), plan) != plans.end()) return false;
    plans.push_back(plan);
    return true;
}

void CRPGBuildingPlan::Save(CBaseStreamOutput& out) const {
    out << uint8_t(2);
    for (const List& plans : m_Lists) {
        out << uint16_t(plans.size());
        for (const SPlan& plan : plans) out << plan.Building << plan.Upgrade;
    }
}

void CRPGBuildingPlan::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) throw std::runtime_error("CRPGBuildingPlan::Load: wrong version!");
    // A version 1 record ends after the Pact list. Reading further would take bytes that belong to
    // whatever follows it.
    const uint32_t lists = version == 2 ? kLists : 3;
    std::array<List, kLists> read;
    for (uint32_t i = 0; i < lists; ++i) {
        uint16_t count = 0;
        in >> count;
        for (uint16_t n = 0; n < count; ++n) {
            SPlan plan;
            in >> plan.Building >> plan.Upgrade;
            read[i].push_back(plan);
        }
    }
    // Runs over all five lists for either version; after a version 1 record the last two are empty
    // and add nothing.
    for (uint32_t i = 0; i < kLists; ++i) m_Lists[i].insert(m_Lists[i].end(), read[i].begin(), read[i].end());
}

void CRPGBuildingPlan::Crc(CBaseStreamOutput& out) const {
    for (const List& plans : m_Lists) {
        out << uint32_t(plans.size());
        for (const SPlan& plan : plans) out << plan.Building << plan.Upgrade;
    }
}

void CRPGBuildingPlan::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGBuildingPlan", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    for (uint32_t i = 0; i < kLists; ++i) {
        out << "PlanSize" << kUpgradeListNames[i] << ": " << unsigned(m_Lists[i].size()) << "\n";
        for (size_t slot = 0; slot < m_Lists[i].size(); ++slot)
            out << "Plan (Slot, Building, Upgrade): " << unsigned(slot) << ", "
                << unsigned(m_Lists[i][slot].Building) << ", " << unsigned(m_Lists[i][slot].Upgrade) << "\n";
    }
    RpgDumpFooter(out, "CRPGBuildingPlan");
}
