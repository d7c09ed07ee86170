/*
 * Holds the state a clan's AI parts share, and saves, loads, checksums and prints it. Construction
 * fills in the race's defaults before a record is read, so whatever the record lacks keeps a
 * usable value. Save and Load must agree field by field, with older versions handled by branches
 * in Load. Crc and Dump cover a different selection of members than Save does. The shortage
 * queries work on the same GoodsShortage map and may erase entries from it.
 */
#include "AiBlackboard.h"

#include "AiRaceTables.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdTriggerManager.h"
#include "ResBuildingRTS.h"
#include "ResBuildingUpgrade.h"
#include "ResMain.h"
#include "ResUnitRTS.h"
#include "ResUnitUpgrade.h"

namespace {

// A good missing from the sums starts at 0, so repeated calls accumulate.
void AiBlackboardAddGoods(CAiBlackboard::IntMap& sums, const CAiBlackboard::IntMap& goods) {
    for (const auto& [good, amount] : goods) sums[good] += amount;
}

// u32 count, then (key, value) pairs; a repeated key keeps the first value.
void AiBlackboardReadIntMap(CBaseStreamInput& in, CAiBlackboard::IntMap& map) {
    // The second argument matches the bytes one entry takes in the stream, here two 4-byte
    // integers; keep it in step with the layout when that changes.
    const uint32_t count = BaseReadCount(in, 8);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        int32_t value = 0;
        in >> key >> value;
        map.emplace(key, value);
    }
}

// The map iterates in ascending key order, so equal contents are written as equal bytes.
void AiBlackboardWriteIntMap(CBaseStreamOutput& out, const CAiBlackboard::IntMap& map) {
    out << uint32_t(map.size());
    for (const auto& [key, value] : map) out << key << value;
}

// Sections of older records nothing reads any more: a u32 count of (u32, u32) pairs.
void AiBlackboardSkipPairs(CBaseStreamInput& in) {
    // The pairs have to be consumed although they are dropped, because the sections after them are
    // read from the same stream.
    const uint32_t count = BaseReadCount(in, 8);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t skipped[2];
        in >> skipped[0] >> skipped[1];
    }
}

void AiBlackboardReadIds(CBaseStreamInput& in, std::vector<uint32_t>& ids) {
    const uint32_t count = BaseReadCount(in, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        in >> id;
        ids.push_back(id);
    }
}

void AiBlackboardWriteIds(CBaseStreamOutput& out, const std::vector<uint32_t>& ids) {
    out << uint32_t(ids.size());
    for (uint32_t id : ids) out << id;
}

constexpr uint8_t kAiResourceBuildingRecordVersion = 1;

}  // namespace

std::string AiRaceName(uint32_t race) {
    switch (race) {
        case 1:
            return "Realm";
        case 2:
            return "Clan";
        case 3:
            return "Pact";
        case 5:
            return "Undead";
        case 6:
            return "Beast";
        case 8:
            return "Zirazod";
        case 9:
            return "Demonic";
        default:
            return {};
    }
}

CAiBlackboard::CAiBlackboard(const CGdEntityRef& clan, uint32_t race) : m_Clan(clan), m_Race(race) {
    InitDefaults(race);
}

// Delegating first sets the defaults, which stay in force if Load meets a version it does not
// read. The group numbers and good ranks are not in the record at all, so they come from the race
// every time.
CAiBlackboard::CAiBlackboard(CBaseStreamInput& in, const CGdEntityRef& clan, uint32_t race)
    : CAiBlackboard(clan, race) {
    Load(in);
}

void CAiBlackboard::InitDefaults(uint32_t race) {
    // Flags 0 to 10 exist from the start, and flag 3 alone begins raised.
    for (int32_t flag = 0; flag <= 10; ++flag) m_Junctions[flag] = flag == 3 ? 1 : 0;
    m_RelativeNumberGroups = {{4, 10}, {1, 8}};
    m_RanksGood = {{1, 4}, {2, 1}};
    // The Undead and the Beasts have no third group kind and no third good.
    if (race != 5 && race != 6) {
        m_RelativeNumberGroups[5] = 1;
        m_RanksGood[3] = 5;
    }
}

void CAiBlackboard::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version < 2 || version > kVersion) return;
    in >> Starttime >> TryToBuild;
    // Versions 2 and 3 have no list of places to attack, so AttackThere stays empty for them.
    if (version >= 4) {
        const uint32_t places = BaseReadCount(in, 8);
        for (uint32_t i = 0; i < places; ++i) {
            float x = 0.0f;
            float z = 0.0f;
            in >> x >> z;
            AttackThere.emplace_back(x, z);
        }
    }
    // The saved flags replace the defaults; otherwise flags 0 to 10 would never come back from a save.
    m_Junctions.clear();
    AiBlackboardReadIntMap(in, m_Junctions);
    // Only version 2 has two dropped lists between the junctions and the goods books.
    if (version == 2) {
        AiBlackboardSkipPairs(in);
        AiBlackboardSkipPairs(in);
    }
    AiBlackboardReadIntMap(in, m_GoodsUsedUnits);
    AiBlackboardReadIntMap(in, m_GoodsUsedBuilding);
    AiBlackboardReadIntMap(in, ConstructionRecords);
    // An entry takes 12 bytes: the good, its state and the step, 4 each.
    const uint32_t shortages = BaseReadCount(in, 12);
    for (uint32_t i = 0; i < shortages; ++i) {
        int32_t good = 0;
        ShortageState state;
        in >> good >> state.State >> state.Step;
        GoodsShortage.emplace(good, state);
    }
    // Versions 2 to 4 end with four numbers and a pair list where version 5 has the resource
    // buildings, so ResourceBuildings stays empty after loading them.
    if (version < 5) {
        uint32_t skipped[4];
        in >> skipped[0] >> skipped[1] >> skipped[2] >> skipped[3];
        AiBlackboardSkipPairs(in);
        return;
    }
    // 5 is the least a record can take: a 4-byte building id and its version byte.
    const uint32_t buildings = BaseReadCount(in, 5);
    for (uint32_t i = 0; i < buildings; ++i) {
        uint32_t building = 0;
        uint8_t recordVersion = 0;
        in >> building >> recordVersion;
        ResourceBuildingRecord record;
        if (recordVersion == kAiResourceBuildingRecordVersion) {
            AiBlackboardReadIds(in, record.Groups);
            AiBlackboardReadIds(in, record.Resources);
        }
        ResourceBuildings.emplace(building, std::move(record));
    }
}

// Writes the version 5 layout in the order Load reads it; a change here needs a new kVersion and a
// branch in Load. GoodsDemand, Friends, PossibleUnits and the base resource counts are not written
// and are empty after a load.
void CAiBlackboard::Save(CBaseStreamOutput& out) const {
    out << kVersion << Starttime << TryToBuild;
    out << uint32_t(AttackThere.size());
    for (const auto& [x, z] : AttackThere) out << x << z;
    AiBlackboardWriteIntMap(out, m_Junctions);
    AiBlackboardWriteIntMap(out, m_GoodsUsedUnits);
    AiBlackboardWriteIntMap(out, m_GoodsUsedBuilding);
    AiBlackboardWriteIntMap(out, ConstructionRecords);
    out << uint32_t(GoodsShortage.size());
    for (const auto& [good, state] : GoodsShortage) out << good << state.State << state.Step;
    out << uint32_t(ResourceBuildings.size());
    for (const auto& [building, record] : ResourceBuildings) {
        out << building << kAiResourceBuildingRecordVersion;
        AiBlackboardWriteIds(out, record.Groups);
        AiBlackboardWriteIds(out, record.Resources);
    }
}

// Unlike Save this includes the group numbers, good ranks, possible units and friends, but leaves
// out the construction records, shortages and resource buildings. The maps and the set are
// ordered, so the insertion order of their entries does not affect the result.
void CAiBlackboard::Crc(CBaseStreamOutput& checksum) const {
    checksum << Starttime << TryToBuild;
    for (const auto& [x, z] : AttackThere) checksum << x << z;
    for (const IntMap* map :
         {&m_Junctions, &m_RelativeNumberGroups, &m_RanksGood, &m_GoodsUsedUnits, &m_GoodsUsedBuilding})
        for (const auto& [key, value] : *map) checksum << key << value;
    for (const auto& [unit, where] : PossibleUnits)
        checksum << unit << where.Building << uint32_t(where.BuildingType);
    for (const CGdEntityRef& friendRef : Friends) checksum << friendRef.ID << friendRef.Category;
}

void CAiBlackboard::Dump(CBaseStreamTextOutput& out) const {
    // The checksum object is itself an output stream, so Crc can write straight into it.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiBlackboard #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiBlackboard #\n";
    out << "Starttime: " << unsigned(Starttime) << "\n";
    out << "TryToBuild: " << TryToBuild << "\n";
    for (const auto& [x, z] : AttackThere) out << "AttackThere x: " << x << " y: " << z << "\n";
    const auto dumpMap = [&out](const char* label, const char* middle, const IntMap& map) {
        for (const auto& [key, value] : map) out << label << key << middle << value << "\n";
    };
    dumpMap("m_mJunctions: ", " Value: ", m_Junctions);
    dumpMap("m_mRelativeNumberGroups: ", " Value: ", m_RelativeNumberGroups);
    dumpMap("m_mRanksGood: ", " Value: ", m_RanksGood);
    dumpMap("m_mGoodsUsedUnits Good: ", " Amount: ", m_GoodsUsedUnits);
    dumpMap("m_mGoodsUsedBuilding Good: ", " Amount: ", m_GoodsUsedBuilding);
    // The labels do not match the values: "Good" is followed by the unit, "Entity" by the id of
    // its building and "Amount" by the building type.
    for (const auto& [unit, where] : PossibleUnits)
        out << "m_mPossibleUnits Good: " << unit << " Entity: " << unsigned(where.Building)
            << " Amount: " << unsigned(where.BuildingType) << "\n";
    for (const CGdEntityRef& friendRef : Friends)
        out << "m_mMyFriends Id: " << unsigned(friendRef.ID) << " Category: " << unsigned(friendRef.Category)
            << "\n";
}

// Not const, because operator[] inserts an unset flag with 0; that entry then appears in Save, Crc
// and Dump as well.
int32_t CAiBlackboard::TestFlag(int32_t flag) {
    return m_Junctions[flag];
}

void CAiBlackboard::AddGoodsUsedUnits(const IntMap& goods) {
    AiBlackboardAddGoods(m_GoodsUsedUnits, goods);
}

void CAiBlackboard::AddGoodsUsedBuilding(const IntMap& goods) {
    AiBlackboardAddGoods(m_GoodsUsedBuilding, goods);
}

int32_t CAiBlackboard::CheckGoodShortage(int32_t good) {
    return CheckGoodShortage(good, CGdTriggerManager::GetInstance().GetStep());
}

int32_t CAiBlackboard::CheckGoodShortage(int32_t good, uint32_t now) {
    auto it = GoodsShortage.find(good);
    if (it == GoodsShortage.end()) return 1;
    if (it->second.State == 1) return 0;
    if (it->second.State != 2) return 1;
    // The first test guards the unsigned subtraction: with Step 1000 and now 900 the difference
    // would wrap to a huge number and end the shortage at once. With Step 1000 the good stays
    // short through step 1599, and at 1600 the entry is erased.
    if (now >= it->second.Step && now - it->second.Step >= kShortageSteps) {
        GoodsShortage.erase(it);
        return 1;
    }
    return 0;
}

int32_t CAiBlackboard::IsGoodAvailable(int32_t good, bool erase, uint32_t now) {
    auto it = GoodsShortage.find(good);
    if (it == GoodsShortage.end()) return 1;
    if (it->second.State == 1) return 0;
    if (it->second.State != 2) return 1;
    // With Step 1000 this returns 0 through step 2199 and 1 from 2200. If CheckGoodShortage has
    // already erased the entry after its shorter wait, the lookup above finds nothing and returns
    // 1 sooner.
    if (now - it->second.Step < kAvailableAgainSteps) return 0;
    if (erase) GoodsShortage.erase(it);
    return 1;
}

void AiAddCosts(uint32_t id, uint32_t kind, std::map<int32_t, int32_t>& goods) {
    const CResMain& db = CResMain::GetInstance();
    const CResCostList* costs = nullptr;
    // Generic because the four tables hold different record types that share GetCosts(). The
    // pointer refers into the database, so nothing is copied, and null stands for an id the table
    // lacks.
    const auto find = [id](const auto& table) -> const CResCostList* {
        const auto it = table.find(id);
        return it == table.end() ? nullptr : &it->second.GetCosts();
    };
    switch (kind) {
        case 1:
            costs = find(db.GetUnitsRTS());
            break;
        case 2:
            costs = find(db.GetBuildingsRTS());
            break;
        case 3:
            costs = find(db.GetBuildingUpgrades());
            break;
        case 4:
            costs = find(db.GetUnitUpgrades());
            break;
        default:
            break;
    }
    if (!costs) return;
    // Amounts are added to what the map already holds, so a caller can total several records by
    // passing the same map.
    for (const SResCost& cost : costs->GetEntries()) goods[int32_t(cost.kind)] += int32_t(cost.amount);
}

// The answer depends on the clan's race: the type is compared with that race's silver, lenya,
// stone and population buildings, so another race's counterpart is recognised only if it shares
// the type number.
bool CAiBlackboard::IsResourceBuilding(uint16_t buildingType) const {
    return buildingType == AiRaceSilverBuildingType(m_Race) ||
           buildingType == AiRaceLenyaBuildingType(m_Race) ||
           buildingType == AiRaceStoneBuildingType(m_Race) ||
           buildingType == AiRacePopulationBuildingType(m_Race);
}

bool CAiBlackboard::IsDefenseBuilding(uint16_t buildingType) const {
    return buildingType == AiRaceDefenseBuildingType(m_Race);
}
