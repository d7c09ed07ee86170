// The database's texts and tuning files: language selection, the language files, "GdBaseValues.xml" and
// "projectileStartPositions.xml".
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStringConversion.h"
#include "CnkFileInput.h"
#include "FsFileSystem.h"
#include "ResMain.h"
#include "XmlFile.h"

namespace {
// A language chunk: when (id, 0, version) is there, its u32 entry count and `readEntry` for each entry.
template <typename ReadEntry>
void LoadTextChunk(CCnkFileInput& file, uint16_t id, uint16_t version, uint32_t minEntrySize, ReadEntry readEntry) {
    if (!file.HasChunk(id, 0, version)) return;
    CBaseMemoryStreamInput* in = file.OpenChunk(id, 0, version);
    if (!in) return;  // the file changed under the reader: as if the chunk were absent
    uint32_t count = 0;
    *in >> count;
    BaseRequireBytes(*in, count, minEntrySize);
    for (uint32_t i = 0; i < count; ++i) readEntry(*in);
    file.CloseChunk();
}

// Finds the records a language chunk names. The chunks list them in the table's order, so the record after
// the last one found is tried before a search. The records were written long before and the tree's nodes lie
// far apart, so where the load kept the table's key order the cursor walks that instead, asking for the cache
// lines of the records a few places ahead.
template <typename Table>
class CTableCursor {
public:
    using Entry = typename Table::value_type;
    using Key = typename Table::key_type;

    template <typename Orders>
    CTableCursor(Table& table, const Orders& orders) : m_Table(table), m_Next(table.begin()) {
        const auto order = orders.find(&table);
        if (order != orders.end() && !order->second.broken && order->second.records.size() == table.size())
            m_Records = &order->second.records;
        for (size_t i = 0; i < kAhead; ++i) Prefetch(i);
    }

    // The record of `key`, or null.
    typename Table::mapped_type* Find(const Key& key) {
        if (!m_Records) {
            if (m_Next != m_Table.end() && m_Next->first == key) return &(m_Next++)->second;
            const auto found = m_Table.find(key);
            if (found == m_Table.end()) return nullptr;
            m_Next = std::next(found);
            return &found->second;
        }
        const std::vector<void*>& records = *m_Records;
        if (m_Index >= records.size() || At(m_Index).first != key) {
            const auto found = std::lower_bound(
                records.begin(), records.end(), key,
                [](const void* entry, const Key& k) { return static_cast<const Entry*>(entry)->first < k; });
            m_Index = size_t(found - records.begin());
            if (m_Index >= records.size() || At(m_Index).first != key) return nullptr;
        }
        Prefetch(m_Index + kAhead);
        return &At(m_Index++).second;
    }

private:
    static constexpr size_t kAhead = 8;

    Entry& At(size_t i) const { return *static_cast<Entry*>((*m_Records)[i]); }

    void Prefetch(size_t i) const {
        if (!m_Records || i >= m_Records->size()) return;
        const Entry& entry = At(i);
        __builtin_prefetch(&entry, 1);
        if constexpr (std::is_base_of_v<CResLocaStrings, typename Table::mapped_type>) {
            const auto* texts =
                reinterpret_cast<const char*>(static_cast<const CResLocaStrings*>(&entry.second));
            __builtin_prefetch(texts, 1);
            __builtin_prefetch(texts + 64, 1);
        }
    }

    Table& m_Table;
    typename Table::iterator m_Next;                // without a key order
    const std::vector<void*>* m_Records = nullptr;  // the key order, where kept
    size_t m_Index = 0;
};

// A language chunk naming records of `table`: `readEntry(in, find)` reads one entry, `find(id)` gives the
// record of that id or null. Texts are looked up, never create a record.
template <typename Orders, typename Table, typename ReadEntry>
void LoadRecordTexts(CCnkFileInput& file, const Orders& orders, uint16_t id, uint16_t version,
                     uint32_t minEntrySize, Table& table, ReadEntry readEntry) {
    CTableCursor cursor(table, orders);
    auto find = [&cursor](uint32_t record) { return cursor.Find(typename Table::key_type(record)); };
    LoadTextChunk(file, id, version, minEntrySize, [&](CBaseStreamInput& in) { readEntry(in, find); });
}

// Entries of u32 record id, wide description, wide name.
template <typename Orders, typename Table>
void LoadTexts(CCnkFileInput& file, const Orders& orders, uint16_t id, Table& table) {
    LoadRecordTexts(file, orders, id, 1, 12, table, [](CBaseStreamInput& in, auto& find) {
        uint32_t record = 0;
        std::u16string description, name;
        in >> record >> description >> name;
        if (auto* found = find(record)) found->SetTexts(std::move(name), std::move(description));
    });
}

// Named texts keyed by the upper-case tag; with `replace` the last entry of a key wins, else the first.
void LoadNamedTexts(CCnkFileInput& file, uint16_t id, CResMain::TTable<std::string, CResTextRecord>& table,
                    bool replace) {
    LoadTextChunk(file, id, 1, 1, [&table, replace](CBaseStreamInput& in) {
        CResTextRecord text(in);
        std::string key = ToUpper(text.GetTag());
        if (replace)
            table[std::move(key)] = std::move(text);
        else
            table.emplace(std::move(key), std::move(text));
    });
}

// The language name becomes part of a file name: it must not lead out of the data root.
bool IsPlainFileName(const std::string& name) {
    return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

// Visits the node a handle stands at and each following sibling, comments left out.
template <typename Visit>
void ForEachSibling(CXmlNodeHandle& node, Visit visit) {
    do {
        if (!node.IsComment()) visit(node);
    } while (node.ToNextSibling());
}

uint32_t WalkTypeKey(const std::string& name) {
    const std::string lower = ToLower(name);
    if (lower == "slow") return 42;
    if (lower == "normal") return 66;
    if (lower == "fast") return 44;
    if (lower == "veryfast") return 45;
    if (lower == "titan") return 46;
    return 0;
}
}  // namespace

std::string CResMain::GetLanguage() const {
    std::string language = "english";
    try {
        CXmlFile file(".\\base\\sound\\speech\\language.xml");
        if (!file.IsLoaded()) return language;
        CXmlNodeHandle node(file);
        if (!node.Find("Language")) return language;
        ForEachSibling(node, [&language](CXmlNodeHandle& n) {
            std::string name;
            if (n.GetAttributeString("name", name) && IsPlainFileName(name)) language = name;
        });
    } catch (const std::runtime_error&) {
        // a missing or unreadable selection keeps what was found so far
    }
    return language;
}

void CResMain::LoadLanguageFile(const std::string& path) {
    CCnkFileInput file(path, CCnkFileInput::EReading::eWhole);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_ABILITY, m_Abilities);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_BUILDING_NPC, m_BuildingsNPC);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_BUILDING_RTS, m_BuildingsRTS);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_BUILDING_UPGRADE, m_BuildingUpgrades);
    LoadNamedTexts(file, RES_CHUNK_TEXT_NAMED_B, m_NamedTextsB, false);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_ITEM_EQUIPMENT, m_ItemsEquipment);
    LoadRecordTexts(file, m_KeyOrders, RES_CHUNK_TEXT_ITEM_GENERIC_BASE, 1, 10, m_ItemsGenericBase,
                    [](CBaseStreamInput& in, auto& find) {
                        uint32_t record = 0;
                        uint8_t selector1 = 0, selector2 = 0;
                        std::u16string name;
                        in >> record >> selector1 >> selector2 >> name;
                        if (auto* found = find(record)) found->SetTexts(selector1, selector2, std::move(name));
                    });
    LoadRecordTexts(file, m_KeyOrders, RES_CHUNK_TEXT_ITEM_GENERIC_PREFIX, 1, 11, m_ItemsGenericPrefix,
                    [](CBaseStreamInput& in, auto& find) {
                        uint32_t record = 0;
                        uint8_t selector1 = 0, selector2 = 0, word = 0;
                        std::u16string text;
                        in >> record >> selector1 >> selector2 >> word >> text;
                        if (auto* found = find(record)) found->SetText(selector1, selector2, std::move(text), word);
                    });
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_ITEM_GENERIC_SUFFIX, m_ItemsGenericSuffix);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_ITEM_MISC, m_ItemsMisc);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_ITEM_SET, m_ItemSets);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_OBJECT, m_Objects);
    LoadRecordTexts(file, m_KeyOrders, RES_CHUNK_TEXT_QUEST, 1, 16, m_Quests,
                    [](CBaseStreamInput& in, auto& find) {
                        uint32_t record = 0;
                        std::u16string text1, text2, text3;
                        in >> record >> text1 >> text2 >> text3;
                        if (auto* found = find(record))
                            found->SetTexts(std::move(text1), std::move(text2), std::move(text3));
                    });
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_RESOURCE, m_Resources);
    LoadRecordTexts(file, m_KeyOrders, RES_CHUNK_TEXT_SKILL, 2, 16, m_Skills,
                    [](CBaseStreamInput& in, auto& find) {
                        uint32_t record = 0;
                        std::u16string description, name, itemType;
                        in >> record >> description >> name >> itemType;
                        if (auto* found = find(record))
                            found->SetTexts(std::move(name), std::move(description), std::move(itemType));
                    });
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_SPELL, m_Spells);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_UNIT_HERO, m_UnitsHero);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_UNIT_NPC, m_UnitsNPC);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_UNIT_RTS, m_UnitsRTS);
    LoadTexts(file, m_KeyOrders, RES_CHUNK_TEXT_UNIT_UPGRADE, m_UnitUpgrades);
    LoadNamedTexts(file, RES_CHUNK_TEXT_NAMED_A, m_NamedTextsA, true);
}

void CResMain::LoadJobDurations(const std::string& path) {
    CXmlFile file(path);
    CXmlNodeHandle node(file);
    if (!node.Find("JobData") || !node.Find("Job")) return;
    ForEachSibling(node, [this](CXmlNodeHandle& n) {
        int id = 0, duration = 0;
        if (n.GetAttributeInt("id", id) && n.GetAttributeInt("duration", duration))
            m_JobDurations[uint32_t(id)] = duration;
    });
}

void CResMain::LoadWalkSpeeds(const std::string& path) {
    CXmlFile file(path);
    CXmlNodeHandle node(file);
    if (!node.Find("WalkSpeeds") || !node.Find("WalkType")) return;
    ForEachSibling(node, [this](CXmlNodeHandle& n) {
        std::string name;
        if (!n.GetAttributeString("name", name)) return;
        n.GetAttributeFloat("speedwalk", m_WalkSpeedRead.walk);
        n.GetAttributeFloat("speedrun", m_WalkSpeedRead.run);
        n.GetAttributeFloat("acceleration", m_WalkSpeedRead.acceleration);
        if (const uint32_t key = WalkTypeKey(name)) m_WalkSpeeds[key] = m_WalkSpeedRead;
    });
}

void CResMain::LoadProjectileStartPositions(const std::string& path) {
    if (!CFsFileSystem::GetInstance().FileExists(path)) return;
    CXmlFile file(path);
    CXmlNodeHandle node(file);
    if (!node.Find("projectileStartPositionsTable") || !node.ToFirstChild()) return;
    // Attributes an element lacks keep the previous element's values; each file starts from zero.
    int race = 0, type = 0, female = 0;
    CMatVector3 position;
    ForEachSibling(node, [&](CXmlNodeHandle& n) {
        if (n.GetName() != "position") return;
        n.GetAttributeInt("race", race);
        n.GetAttributeInt("isFemale", female);
        n.GetAttributeInt("type", type);
        n.GetAttributeFloat("x", position.x);
        n.GetAttributeFloat("y", position.y);
        n.GetAttributeFloat("z", position.z);
        m_ProjectileStartPositions.emplace(SProjectileKey{uint8_t(race), uint8_t(type), female}, position);
    });
}
