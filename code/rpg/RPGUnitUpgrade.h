#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// What a player has unlocked for the real-time-strategy game, per faction: Realm (faction 1), Clan (2),
// Pact (3), Zirazod (8) and, for building plans only, Demon (9). Other factions are stored nowhere.
enum ERPGFactionList : uint32_t { RPG_REALM, RPG_CLAN, RPG_PACT, RPG_ZIRAZOD, RPG_DEMON };

// Unit-upgrade ids per faction, in the order obtained, each once per list.
// Record: u8 version 1, then for Realm, Clan, Pact, Zirazod u16 count and the u32 ids.
class CRPGUnitUpgrade {
public:
    static constexpr uint32_t kLists = 4;
    using List = std::vector<uint32_t>;

    // Files the upgrade under the faction of the RTS unit it upgrades, unless that list holds it; true when
    // added. An upgrade or unit the database does not know adds nothing.
    bool AddUpgrade(uint32_t upgrade);
    const List& GetList(ERPGFactionList list) const { return m_Lists[list]; }

    void Save(CBaseStreamOutput& out) const;
    // Throws std::runtime_error "CRPGUnitUpgrade::Load: wrong version!" for a version other than 1, the
    // stream's error on truncated data; nothing changes then. Read ids are appended.
    void Load(CBaseStreamInput& in);
    // Per list u32 count and the ids.
    void Crc(CBaseStreamOutput& out) const;
    void Dump(CBaseStreamTextOutput& out) const;

    bool operator==(const CRPGUnitUpgrade&) const = default;

private:
    std::array<List, kLists> m_Lists;
};

// Buildings and building upgrades that may be built, per faction: (building, 0) for a building, (0, upgrade)
// for a building upgrade; each pair once per list.
// Record: u8 version 2, then for Realm, Clan, Pact, Zirazod, Demon u16 count and the (u32, u32) pairs;
// version 1 has the first three lists only.
class CRPGBuildingPlan {
public:
    static constexpr uint32_t kLists = 5;
    struct SPlan {
        uint32_t Building = 0;
        uint32_t Upgrade = 0;
        bool operator==(const SPlan&) const = default;
    };
    using List = std::vector<SPlan>;

    // Files the pair under the faction of the building (the upgrade's building when `building` is 0), unless
    // that list holds it; true when added.
    bool AddPlan(uint32_t building, uint32_t upgrade);
    const List& GetList(ERPGFactionList list) const { return m_Lists[list]; }

    void Save(CBaseStreamOutput& out) const;
    // Throws std::runtime_error "CRPGBuildingPlan::Load: wrong version!" for a version other than 1 and 2, the
    // stream's error on truncated data; nothing changes then. Read plans are appended.
    void Load(CBaseStreamInput& in);
    // Per list u32 count and the pairs.
    void Crc(CBaseStreamOutput& out) const;
    void Dump(CBaseStreamTextOutput& out) const;

    bool operator==(const CRPGBuildingPlan&) const = default;

private:
    std::array<List, kLists> m_Lists;
};
