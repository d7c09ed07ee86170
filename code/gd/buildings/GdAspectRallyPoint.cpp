/*
 * Holds the point where a building's new units gather and tells its listeners when the point
 * moves. Both the default position and later changes go through SetPosition, which takes the
 * height from the terrain. Save games restore the stored coordinates directly, without a
 * notification, while maps recompute the default from the building.
 */
#include "GdAspectRallyPoint.h"

#include <bit>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdWorld.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"

CGdAspectRallyPoint::CGdAspectRallyPoint(CGdEntity& owner) : CGdAspect(owner, TYPE_RALLY_POINT) {
    SetDefaultPosition(owner);
}

CGdAspectRallyPoint::CGdAspectRallyPoint(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_RALLY_POINT, in, mode, links) {
    // A map has no coordinates to read, so the point is derived from the building again.
    if (mode == 1) {
        SetDefaultPosition(owner);
        return;
    }
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) throw std::runtime_error("CGdAspectRallyPoint: save-file wrong version!");
    in >> m_Point.x >> m_Point.y >> m_Point.z;
    if (links) links->LoadSourceInfo(&m_Listeners, "CGdAspectRallyPoint::Constructor");
}

int CGdAspectRallyPoint::Trigger(uint32_t) {
    return 1;
}

void CGdAspectRallyPoint::SetPosition(float x, float z) {
    // Without a world, the height falls back to 0.
    const CGdWorld* world = CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    m_Point = CMatVector3(x, world ? world->GetHeight(x, z) : 0.0f, z);
    // Listeners get a reference to this copy, so one that moves the point again during the
    // notification does not change the value the others are being told.
    const CMatVector3 point = m_Point;
    m_Listeners.Notify([this, &point](CGdAspectRallyPointListener& l) { l.OnRallyPointChanged(this, point); });
}

void CGdAspectRallyPoint::SetDefaultPosition(CGdEntity& owner) {
    const auto* building = dynamic_cast<const CGdBuilding*>(&owner);
    if (!building) return;
    CMatMatrix43 transform;
    building->GetTransform(transform);
    const CMatVector3 locator = building->GetRecordRTS().GetRallyPointTransform().t;
    // The locator is relative to the building, so the building's transform places it in the world.
    // Its height is dropped, because SetPosition looks up the terrain height.
    const CMatVector3 point = transform.TransformPoint(locator);
    SetPosition(point.x, point.z);
}

void CGdAspectRallyPoint::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Point.x << m_Point.y << m_Point.z;
}

void CGdAspectRallyPoint::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    out << kSaveVersion << m_Point.x << m_Point.y << m_Point.z;
    if (links) m_Listeners.SaveLinks(*links, "CGdAspectRallyPoint::Save");
}

void CGdAspectRallyPoint::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdAspectRallyPoint #\n";
    CGdAspect::DebugDump(out);
    out << "RallyPoint x, y, z: " << m_Point.x << ", " << m_Point.y << ", " << m_Point.z << "\n";
    // The raw bits show differences between two floats that the decimal output above can round
    // away.
    out << "RallyPoint x, y, z: " << std::bit_cast<uint32_t>(m_Point.x) << ", " << std::bit_cast<uint32_t>(m_Point.y)
        << ", " << std::bit_cast<uint32_t>(m_Point.z) << "\n";
    out << "# \\CGdAspectRallyPoint #\n";
}
