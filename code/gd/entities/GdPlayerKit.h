#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdEntity.h"

// A named starting package of a map (category 10): the goods a player set up from it begins with, and
// whether the kit is active. Its name is the tag of its NPC tag aspect; units and portal points name the
// kit they belong to through their player kit aspects. No position, never acts. The text dump and CRC
// feed are the entity's: goods and Active are in neither.
//
// The creator registers a new kit with the id administration; the entity factory builds (and registers)
// those read from streams.
class CGdPlayerKit : public CGdEntity {
public:
    struct SGood {
        // Good type number of the game database; saved as one byte.
        uint32_t Type = 0;
        uint16_t Amount = 0;
        bool operator==(const SGood&) const = default;
    };
    static constexpr uint8_t kMapVersion = 3;
    static constexpr uint8_t kSaveGameVersion = 1;
    // The saved count and good types are single bytes.
    static constexpr size_t kMaxGoods = 255;
    static constexpr uint32_t kMaxGoodType = 255;

    // No goods, active, with a new NPC tag aspect carrying the name.
    explicit CGdPlayerKit(const std::string& name);
    // The rest of a record after category and sub-category. Map files: version 3, 2 (no Active) or 1 (no
    // goods, no Active); save games: version 1. Throws std::runtime_error
    // "CGdPlayerKit::CGdPlayerKit: mapfile: wrong version!" or "CGdPlayerKit::CGdPlayerKit: savegame: wrong
    // version!" on another version, and the errors of the entity base and the stream.
    CGdPlayerKit(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t /*key*/) override { return 1; }
    // The entity's record, then version 3 (map files) or 1 (save games), the goods and Active.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // Category 10 and the kit's id, no position.
    CGdTarget& FillTarget(CGdTarget& target) const override;

    // Appends the pair without looking for an earlier entry of the type. Refuses (false, nothing changed)
    // a 256th good and a type above 255, which the saved record cannot hold.
    bool AddGood(uint32_t type, uint16_t amount);
    // Removes the first entry of the type, if any.
    void RemoveGood(uint32_t type);
    const std::vector<SGood>& GetGoods() const { return m_Goods; }

    uint32_t GetActive() const { return m_Active; }
    void SetActive(uint32_t active) { m_Active = active; }

private:
    void ReadGoods(CBaseStreamInput& in);

    std::vector<SGood> m_Goods;
    uint32_t m_Active = 1;
};

// Constructs a kit of that name (no goods, active) and registers it with the id administration, which tells
// its listeners. The name is not checked: another kit may carry it already. Scripts and the editor create
// kits through it.
CGdPlayerKit* CreatePlayerKit(const std::string& name);
