#pragma once

// A small game database for the RPG records: equipment items 100 + category (categories 1 to 11), generic
// bases 200 + class (classes 1 to 16, all with prefix 1 and suffix 1), misc items, RTS units and their
// upgrades per faction, RTS buildings with upgrades.

#include "ResItemSlot.h"
#include "TestResDatabaseFixture.h"

constexpr uint32_t kRpgSkilledItem = 150;  // category 6, requires skill 42
constexpr uint32_t kRpgLowRing = 160;      // category 3, level 5
constexpr uint32_t kRpgHighRing = 161;     // category 3, level 9

inline CResItemSlot RpgEquipmentItem(uint32_t category, uint16_t count = 1) {
    return CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 100 + category, CResGenericItemID(), count);
}
inline CResItemSlot RpgGenericItem(uint32_t itemClass, uint16_t count = 1) {
    return CResItemSlot(CResItemSlot::TYPE_GENERIC, 0, CResGenericItemID(200 + itemClass, 1, 1, 3), count);
}
inline CResItemSlot RpgMiscItem(uint32_t id, uint16_t count) {
    return CResItemSlot(CResItemSlot::TYPE_MISC, id, CResGenericItemID(), count);
}

class RPGDatabaseTest : public ResDatabaseTest {
protected:
    void SetUp() override {
        ResDatabaseTest::SetUp();
        std::vector<std::string> equipment, bases, units, upgrades, buildings;
        const auto addEquipment = [&](uint32_t id, uint8_t category, uint16_t level, std::vector<uint32_t> ids) {
            FmtItemEquipment item;
            item.id = id;
            item.itemType = category;
            item.level = level;
            item.ids = std::move(ids);
            equipment.push_back(FmtBlob(item));
        };
        for (uint8_t category = 1; category <= 11; ++category) addEquipment(100 + category, category, 1, {});
        addEquipment(kRpgSkilledItem, 6, 1, {42});
        addEquipment(kRpgLowRing, 3, 5, {});
        addEquipment(kRpgHighRing, 3, 9, {});
        for (uint8_t itemClass = 1; itemClass <= 16; ++itemClass) {
            FmtItemGenericBase base;
            base.id = 200 + itemClass;
            base.kind = itemClass;
            bases.push_back(FmtBlob(base));
        }
        // Unit n of faction n; its upgrade 10 + n.
        for (uint8_t faction : {1, 2, 3, 4, 8}) {
            FmtUnitBase unit;
            unit.number = faction;
            FmtUnitRTSPart part;
            part.faction = faction;
            units.push_back(FmtBlob(unit, part));
            FmtUnitUpgrade upgrade;
            upgrade.id = uint16_t(10 + faction);
            upgrade.unit = faction;
            upgrades.push_back(FmtBlob(upgrade));
        }
        // Building 50 + n of faction n, with its upgrade 60 + n.
        for (uint8_t faction : {1, 2, 3, 8, 9}) {
            FmtBuildingBase building;
            building.id = uint16_t(50 + faction);
            FmtBuildingRTSPart part;
            part.faction = faction;
            FmtBuildingUpgrade upgrade;
            upgrade.id = uint16_t(60 + faction);
            part.upgrades = {upgrade};
            buildings.push_back(FmtBlob(building, part));
        }
        FmtItemMisc potion, key;
        potion.id = 300;
        potion.miscKind = 1;
        key.id = 301;
        GameData("base", {ResChunk(9001, 4, equipment), ResChunk(9030, 4, bases),
                          ResChunk(9034, 1, {FmtBlob(potion), FmtBlob(key)}), ResChunk(9006, 1, units),
                          ResChunk(9054, 1, upgrades), ResChunk(9008, 4, buildings)});
        Db();
        boxes.Clear();  // lone unit upgrades are reported by the load
    }
};
