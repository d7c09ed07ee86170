#include "ResMain.h"

#include <iterator>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <vector>

#include "BaseAssert.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "FsFileSystem.h"
#include "ResAbilityParameterTables.h"

namespace {
struct SRoot {
    const char* folder;
    uint8_t bit;
};
constexpr SRoot kRoots[] = {{"base/data/", 1}, {"addon1/data/", 2}, {"addon2/data/", 4}, {"mod/data/", 8}};

// Runs one reading step of `fileName`; a std::runtime_error of any kind (stream, file, chunk, record) leaves
// as a std::runtime_error with the same text, naming the file and keeping the error as its nested cause.
template <typename Step>
void RunStep(const std::string& fileName, Step step) {
    try {
        step();
    } catch (const std::runtime_error& e) {
        BaseRethrowInFile(fileName, e);
    }
}

// The common table loader: when the chunk (id, 0, version) is there, read its u32 count and that many
// records; each replaces whole whatever its key held. `read(scratch, in)` builds a record in a node taken
// out of `scratch`, so that it is never moved; `stored` runs on the stored record. `orders` keeps the
// table's records in key order while they only come at its end (see CResMain::SKeyOrder).
template <typename Orders, typename Table, typename Read, typename Key, typename Stored>
void LoadTable(CCnkFileInput& file, Orders& orders, uint16_t id, uint16_t version, Table& table, Read read,
               Key key, Stored stored) {
    if (!file.HasChunk(id, 0, version)) return;
    CBaseMemoryStreamInput* in = file.OpenChunk(id, 0, version);
    if (!in) return;  // the file changed under the reader: as if the chunk were absent
    uint32_t count = 0;
    *in >> count;
    BaseRequireBytes(*in, count, 1);
    Table scratch(table.get_allocator());  // nodes move between the two: one arena
    auto& order = orders[&table];
    if (!order.broken) order.records.reserve(order.records.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        typename Table::node_type node = read(scratch, *in);
        const auto k = typename Table::key_type(key(node.mapped()));
        node.key() = k;
        // Tables are stored by ascending id: a new key goes at the end without a search, and a record is
        // linked in without first building a default one in its place.
        auto at = table.end();
        if (!table.empty() && !(std::prev(at)->first < k)) {
            at = table.lower_bound(k);
            order.broken = true;
            if (at != table.end() && at->first == k) {
                at->second = std::move(node.mapped());
                stored(at->second);
                continue;
            }
        }
        const auto inserted = table.insert(at, std::move(node));
        if (!order.broken) order.records.push_back(&*inserted);
        stored(inserted->second);
    }
    file.CloseChunk();
}

// Builds a record from the stream (and any further constructor arguments) in a node of the scratch table.
template <typename Record, typename... Extra>
auto NodeReader(Extra... extra) {
    return [extra...](auto& scratch, CBaseStreamInput& in) {
        using Table = std::remove_reference_t<decltype(scratch)>;
        static_assert(std::is_same_v<typename Table::mapped_type, Record>);
        return scratch.extract(scratch
                                   .emplace(std::piecewise_construct, std::forward_as_tuple(),
                                            std::forward_as_tuple(in, extra...))
                                   .first);
    };
}

template <typename Record>
auto Reader() {
    return NodeReader<Record>();
}

template <typename Record>
auto RootReader(uint8_t rootBit) {
    return NodeReader<Record>(rootBit);
}

constexpr auto ById = [](const auto& record) { return record.GetID(); };
// Unit records are keyed by the number of their unit id; its kind plays no part.
constexpr auto ByUnitNumber = [](const auto& unit) { return unit.GetNumber(); };
constexpr auto NothingMore = [](const auto&) {};

template <typename Orders, typename Table, typename Read>
void LoadTable(CCnkFileInput& file, Orders& orders, uint16_t id, uint16_t version, Table& table, Read read) {
    LoadTable(file, orders, id, version, table, read, ById, NothingMore);
}

template <typename Orders, typename Table>
void LoadUnits(CCnkFileInput& file, Orders& orders, uint16_t id, uint16_t version, Table& table) {
    LoadTable(file, orders, id, version, table, Reader<typename Table::mapped_type>(), ByUnitNumber,
              NothingMore);
}
}  // namespace

CResMain::CResMain() : m_AbilityParameters(std::make_unique<CResAbilityParameterTables>()) { Load("./"); }

CResMain::~CResMain() = default;

void CResMain::Load(const std::string& prefix) {
    // The key orders point into the tables: they live for this load only.
    struct SForget {
        TKeyOrders& orders;
        ~SForget() { orders.clear(); }
    } forget{m_KeyOrders};
    m_KeyOrders.clear();
    CFsFileSystem& fs = CFsFileSystem::GetInstance();
    for (const SRoot& root : kRoots) {
        const std::string folder = prefix + root.folder;

        // Files are named for messages as the user knows them, below the game folder.
        const std::string shownFolder = prefix == "./" ? std::string(root.folder) : folder;
        if (fs.FileExists(folder + "GameData.cff")) {
            RunStep(shownFolder + "GameData.cff", [&] { LoadGameData(prefix, root.folder, root.bit); });
            CollectBuildingUpgrades();
            CreateUnitUpgradeLinks();
        }

        // The selection file is read anew for the test and for the opening.
        if (fs.FileExists(folder + GetLanguage() + ".cff")) {
            const std::string language = GetLanguage();
            const std::string path = folder + language + ".cff";
            RunStep(shownFolder + language + ".cff", [&] { LoadLanguageFile(path); });
        }

        const std::string baseValues = folder + "GdBaseValues.xml";
        if (fs.FileExists(baseValues)) {
            RunStep(shownFolder + "GdBaseValues.xml", [&] { LoadJobDurations(baseValues); });
            RunStep(shownFolder + "GdBaseValues.xml", [&] { LoadWalkSpeeds(baseValues); });
        }

        LoadAbilityParameters(folder);
    }
}

void CResMain::LoadGameData(const std::string& prefix, const std::string& root, uint8_t rootBit) {
    CCnkFileInput file(prefix + root + "GameData.cff", CCnkFileInput::EReading::eWhole);

    LoadTable(file, m_KeyOrders, RES_CHUNK_ABILITY, 1, m_Abilities, Reader<CResAbility>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_BUILDING_NPC, 2, m_BuildingsNPC, Reader<CResBuildingNPC>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_BUILDING_RTS, 4, m_BuildingsRTS, Reader<CResBuildingRTS>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_ITEM_GENERIC_CLASS, 1, m_ItemGenericClasses,
              Reader<CResItemGenericClass>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_HEAD, 1, m_Heads, Reader<CResHead>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_ITEM_EQUIPMENT, 4, m_ItemsEquipment, Reader<CResItemEquipment>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_ITEM_GENERIC_BASE, 4, m_ItemsGenericBase,
              RootReader<CResItemGenericBase>(rootBit));
    LoadTable(file, m_KeyOrders, RES_CHUNK_ITEM_GENERIC_PREFIX, 1, m_ItemsGenericPrefix,
              RootReader<CResItemGenericPrefix>(rootBit));
    LoadTable(file, m_KeyOrders, RES_CHUNK_ITEM_GENERIC_SUFFIX, 1, m_ItemsGenericSuffix,
              RootReader<CResItemGenericSuffix>(rootBit));
    LoadTable(file, m_KeyOrders, RES_CHUNK_ITEM_MISC, 1, m_ItemsMisc, Reader<CResItemMisc>());
    LoadItemSets(file);
    LoadTable(file, m_KeyOrders, RES_CHUNK_OBJECT, 2, m_Objects, Reader<CResObject>());
    // Named by the root alone: this file does not follow the prefix.
    LoadProjectileStartPositions(root + "projectileStartPositions.xml");
    LoadTable(file, m_KeyOrders, RES_CHUNK_PLAYER_TEMPLATE, 1, m_PlayerTemplates,
              Reader<CResPlayerTemplate>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_QUEST, 1, m_Quests, Reader<CResQuest>(), ById,
              [this](const CResQuest& quest) { m_QuestTags[quest.GetTag()] = quest.GetID(); });
    LoadTable(file, m_KeyOrders, RES_CHUNK_RACE, 1, m_Races, Reader<CResRace>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_RESOURCE, 2, m_Resources, Reader<CResResource>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_SKILL, 2, m_Skills, Reader<CResSkill>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_SPELL, 2, m_Spells, Reader<CResSpell>());
    LoadTable(file, m_KeyOrders, RES_CHUNK_FORTY_BYTE_RECORDS, 1, m_FortyByteRecords,
              Reader<CResFortyByteRecord>());
    LoadUnits(file, m_KeyOrders, RES_CHUNK_UNIT_AVATAR, 2, m_UnitsAvatar);
    LoadUnits(file, m_KeyOrders, RES_CHUNK_UNIT_HERO, 1, m_UnitsHero);
    LoadUnits(file, m_KeyOrders, RES_CHUNK_UNIT_NPC, 1, m_UnitsNPC);
    LoadUnits(file, m_KeyOrders, RES_CHUNK_UNIT_RTS, 1, m_UnitsRTS);
    LoadTable(file, m_KeyOrders, RES_CHUNK_UNIT_UPGRADE, 1, m_UnitUpgrades, Reader<CResUnitUpgrade>(), ById,
              [this](const CResUnitUpgrade& upgrade) {
                  auto building = m_BuildingsRTS.find(upgrade.GetBuilding());
                  if (building != m_BuildingsRTS.end()) building->second.AddUnitUpgrade(upgrade.GetID());
              });
    LoadTable(
        file, m_KeyOrders, RES_CHUNK_SIXTEEN_BIT_VALUES, 1, m_SixteenBitValues,
        [](auto& scratch, CBaseStreamInput& in) {
            uint16_t value = 0;
            in >> value;
            return scratch.extract(scratch.emplace(0, value).first);
        },
        [](uint16_t value) { return value; }, NothingMore);
    LoadTable(file, m_KeyOrders, RES_CHUNK_XP_TABLE, 2, m_XPTable, Reader<CResXPEntry>());
}

void CResMain::LoadItemSets(CCnkFileInput& file) {
    LoadTable(file, m_KeyOrders, RES_CHUNK_ITEM_SET, 1, m_ItemSets, Reader<CResItemSet>(), ById,
              [this](const CResItemSet& set) {
                  for (uint32_t item : set.GetItems()) {
                      auto it = m_ItemsEquipment.find(item);
                      if (it == m_ItemsEquipment.end()) {
                          AssertFailedMsg(".\\ResMain.cpp", 1402, "",
                                          "CResMain::LoadItemSets: item not found (ItemSet: %u / Item: %u)",
                                          unsigned(set.GetID()), unsigned(item));
                          continue;
                      }
                      it->second.SetItemSet(set.GetID());
                  }
              });
}

void CResMain::CollectBuildingUpgrades() {
    // The first one collected stays (nothing is copied for a later one). Ids mostly ascend: the hint then
    // places each without a search.
    for (const auto& [id, building] : m_BuildingsRTS)
        for (const CResBuildingUpgrade& upgrade : building.GetUpgrades())
            m_BuildingUpgrades.try_emplace(m_BuildingUpgrades.end(), upgrade.GetID(), upgrade);
}

void CResMain::CreateUnitUpgradeLinks() {
    std::map<uint32_t, std::vector<uint32_t>> byUnit;
    for (const auto& [id, upgrade] : m_UnitUpgrades) byUnit[upgrade.GetUnit()].push_back(id);
    for (const auto& [unit, upgrades] : byUnit) {
        if (upgrades.size() != 2) {
            AssertFailedMsg(".\\ResMain.cpp", 136, "", "CResMain::CreateUnitUpgradeLinks: no valid pair for unit (UnitRTS: %u)",
                            unsigned(unit));
            continue;
        }
        m_UnitUpgrades[upgrades[0]].SetPartner(upgrades[1]);
        m_UnitUpgrades[upgrades[1]].SetPartner(upgrades[0]);
    }
}
