/*
 * Passes each operation on to the inventory's parts in a fixed order; Save and Load must agree on
 * it, since no marker separates the parts.
 */
#include "RPGInventory.h"

#include "RPGRecord.h"

void CRPGInventory::Save(CBaseStreamOutput& out) const {
    out << uint8_t(2);
    m_BuildingPlan.Save(out);
    m_UnitUpgrade.Save(out);
    m_Backpack.Save(out);
}

void CRPGInventory::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) return;
    m_BuildingPlan.Load(in);
    // A version 1 stream goes straight from the building plans to the backpack, so reading
    // upgrades here would consume the backpack's bytes.
    if (version == 2) m_UnitUpgrade.Load(in);
    m_Backpack.Load(in);
}

void CRPGInventory::Crc(CBaseStreamOutput& out) const {
    m_BuildingPlan.Crc(out);
    m_UnitUpgrade.Crc(out);
    m_Backpack.Crc(out);
    m_Mouse.Crc(out);
}

void CRPGInventory::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGInventory", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    m_BuildingPlan.Dump(out);
    m_UnitUpgrade.Dump(out);
    m_Backpack.Dump(out);
    m_Mouse.Dump(out);
    RpgDumpFooter(out, "CRPGInventory");
}
