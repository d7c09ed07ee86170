/*
 * Keeps a kit's list of goods and its active flag, and moves them to and from a record. Map files
 * and save games number their versions separately, so version 1 means a bare kit in a map file but
 * goods and flag in a save game. ReadGoods and Save share one layout for the list: a count byte,
 * then a type byte and a two-byte amount for each good.
 */
#include "GdPlayerKit.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "GdAspectNPCTag.h"
#include "GdIdAdministration.h"
#include "GdTarget.h"

CGdPlayerKit::CGdPlayerKit(const std::string& name) : CGdEntity(CATEGORY_PLAYER_KIT, 0) {
    // The class has no name field; the name is handed to this aspect alone.
    new CGdAspectNPCTag(*this, name);
}

CGdPlayerKit::CGdPlayerKit(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntity(CATEGORY_PLAYER_KIT, 0, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (mode == 1) {
        if (version < 1 || version > kMapVersion)
            throw std::runtime_error("CGdPlayerKit::CGdPlayerKit: mapfile: wrong version!");
        // Each map version adds to the one before, so what is absent keeps its initial value: no
        // goods, active.
        if (version >= 2) ReadGoods(in);
        if (version >= 3) in >> m_Active;
    } else {
        if (version != kSaveGameVersion)
            throw std::runtime_error("CGdPlayerKit::CGdPlayerKit: savegame: wrong version!");
        ReadGoods(in);
        in >> m_Active;
    }
}

void CGdPlayerKit::ReadGoods(CBaseStreamInput& in) {
    uint8_t count = 0;
    in >> count;
    // One type byte and two amount bytes make 3 per good; the check comes before memory is
    // reserved for the count.
    BaseRequireBytes(in, count, 3);
    m_Goods.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        // Type is 32 bits wide in memory but one byte in the record, hence the detour through a
        // byte.
        uint8_t type = 0;
        SGood good;
        in >> type >> good.Amount;
        good.Type = type;
        m_Goods.push_back(good);
    }
}

void CGdPlayerKit::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntity::Save(out, mode, links);
    // The count fits its byte, because AddGood stops at 255 entries and ReadGoods takes its count
    // from a byte.
    out << (mode == 1 ? kMapVersion : kSaveGameVersion) << uint8_t(m_Goods.size());
    for (const SGood& good : m_Goods) out << uint8_t(good.Type) << good.Amount;
    out << m_Active;
}

CGdTarget& CGdPlayerKit::FillTarget(CGdTarget& target) const {
    target = CGdTarget();
    target.Ref = GetRef();
    return target;
}

bool CGdPlayerKit::AddGood(uint32_t type, uint16_t amount) {
    if (m_Goods.size() >= kMaxGoods || type > kMaxGoodType) return false;
    m_Goods.push_back(SGood{type, amount});
    return true;
}

void CGdPlayerKit::RemoveGood(uint32_t type) {
    // Removes one entry per call: types 3, 5, 3 become 5, 3 after removing 3.
    auto it =
        std::find_if(m_Goods.begin(), m_Goods.end(), [type](const SGood& good) { return good.Type == type; });
    if (it != m_Goods.end()) m_Goods.erase(it);
}

CGdPlayerKit* CreatePlayerKit(const std::string& name) {
    auto* kit = new CGdPlayerKit(name);
    CGdIdAdministration::GetInstance().AddEntity(kit);
    return kit;
}
