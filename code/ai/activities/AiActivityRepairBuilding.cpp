/*
 * Sends a group to work at one damaged building until it needs no more repair. The target is held
 * as an entity reference, not a pointer, and is looked up again on each Step, so the building may
 * vanish between steps.
 */
#include "AiActivityRepairBuilding.h"

#include "BaseStream.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"

CAiActivityRepairBuilding::CAiActivityRepairBuilding(const CGdEntityRef& clan, const CGdEntityRef& building,
                                                     uint32_t flag)
    : CAiActivity(clan), m_Building(building), m_Flag(flag) {
    SetType(KIND_REPAIR_BUILDING);
}

// The read order mirrors Save: base part, version, building, flag. After an unknown version
// nothing more is read.
CAiActivityRepairBuilding::CAiActivityRepairBuilding(CBaseStreamInput& in) : CAiActivity(in) {
    uint8_t version = 0;
    in >> version;
    if (version != kRepairVersion) return;
    m_Building.Load(in);
    in >> m_Flag;
}

void CAiActivityRepairBuilding::Save(CBaseStreamOutput& out) const {
    CAiActivity::Save(out);
    out << kRepairVersion;
    m_Building.Save(out);
    out << m_Flag;
}

void CAiActivityRepairBuilding::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    m_Building.Save(checksum);
    checksum << m_Flag;
}

int32_t CAiActivityRepairBuilding::Step(CPathRect* /*area*/, const CGdEntityRef& groupRef) {
    const IAiActivityGroup* group = FindGroup(groupRef);
    if (!group) return RESULT_DONE;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const auto* building =
        admin.IsRefValid(m_Building) ? dynamic_cast<const CGdBuilding*>(admin.GetEntity(m_Building.ID)) : nullptr;
    // One exit serves a vanished, dead or fully repaired building: the group goes home, and the
    // result of GoHome is passed on.
    if (!building || !building->IsAlive() || !building->NeedsRepair()) return GoHome(groupRef);
    SendToWorkAt(*group, m_Building.ID);
    return RESULT_RUNNING;
}
