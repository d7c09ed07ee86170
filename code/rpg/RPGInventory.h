#pragma once

#include "RPGInventoryBase.h"
#include "RPGUnitUpgrade.h"

// A player's building plans, unit upgrades, backpack (type 2) and the mouse, which is never stored.
// Record: u8 version 2, the building plans, the unit upgrades, the backpack; version 1 has no unit upgrades.
class CRPGInventory {
public:
    CRPGInventory() = default;
    virtual ~CRPGInventory() = default;

    CRPGBuildingPlan& GetBuildingPlan() { return m_BuildingPlan; }
    const CRPGBuildingPlan& GetBuildingPlan() const { return m_BuildingPlan; }
    CRPGUnitUpgrade& GetUnitUpgrade() { return m_UnitUpgrade; }
    const CRPGUnitUpgrade& GetUnitUpgrade() const { return m_UnitUpgrade; }
    CRPGInventoryBase& GetBackpack() { return m_Backpack; }
    const CRPGInventoryBase& GetBackpack() const { return m_Backpack; }
    CRPGInventoryMouse& GetMouse() { return m_Mouse; }
    const CRPGInventoryMouse& GetMouse() const { return m_Mouse; }

    void Save(CBaseStreamOutput& out) const;
    // Versions 1 and 2; any other version is passed over without reading further. The parts' errors.
    void Load(CBaseStreamInput& in);
    // Building plans, unit upgrades, backpack, mouse.
    void Crc(CBaseStreamOutput& out) const;
    virtual void Dump(CBaseStreamTextOutput& out) const;

private:
    CRPGBuildingPlan m_BuildingPlan;
    CRPGUnitUpgrade m_UnitUpgrade;
    CRPGInventoryBase m_Backpack{2};
    CRPGInventoryMouse m_Mouse;
};
