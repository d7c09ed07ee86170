/*
 * Reads an item set's record: three bonuses, a proc in version 2, the abilities with the pieces
 * they need and the member items.
 */
#include "ResItemSet.h"

#include "BaseStream.h"
#include "ResSharedFields.h"
#include "ResVersionError.h"

CResItemSet::CResItemSet(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2)
        ResThrowVersionError("CResItemSet::CResItemSet: unhandled version (Version: ", version, false);
    in >> m_ID;
    for (uint32_t& bonus : m_Bonuses) {
        uint8_t pieces = 0;
        uint16_t amount = 0;
        in >> pieces >> amount;
        // Pieces 3 and amount 20 pack to 0x00140003; GetBonusPieces and GetBonusAmount rely on
        // this layout.
        bonus = uint32_t(pieces) | (uint32_t(amount) << 16);
    }
    // Version 1 leaves all four proc fields at 0.
    if (version == 2) in >> m_ProcPieces >> m_ProcSpell >> m_ProcChance >> m_ProcPower;

    uint32_t count = 0;
    in >> count;
    BaseRequireBytes(in, count, 5);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ability = 0;
        uint8_t pieces = 0;
        in >> ability >> pieces;
        m_Abilities.emplace(ability, pieces);  // the first entry of an ability stays
    }
    ResLoadIdSet(in, m_Items);
}
