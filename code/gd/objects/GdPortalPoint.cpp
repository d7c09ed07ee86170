/*
 * Implements a named map marker that is kept at terrain height and can be found by its name. New
 * points come from CreatePortalPoint, which registers them, or from a stream, where the base
 * entity's data precedes the version and name. SetName relies on FindByName to keep names
 * distinct, and FindByName walks the registered portal points in turn.
 */
#include "GdPortalPoint.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStringConversion.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdTarget.h"
#include "GdWorld.h"

CGdPortalPoint::CGdPortalPoint(const CMatVector3& position)
    : CGdEntityPositioned(CATEGORY_PORTAL_POINT, 0, position, 0.0f) {}

CGdPortalPoint* CreatePortalPoint(const CMatVector3& position) {
    auto* point = new CGdPortalPoint(position);
    CGdIdAdministration::GetInstance().AddEntity(point);
    return point;
}

CGdPortalPoint::CGdPortalPoint(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityPositioned(CATEGORY_PORTAL_POINT, 0, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // Another version would leave the rest of the chunk to be read out of step.
    if (version != kVersion) {
        throw std::runtime_error(mode == 1 ? "CGdPortalPoint::CGdPortalPoint: mapfile: wrong version!"
                                           : "CGdPortalPoint::CGdPortalPoint: savefile: wrong version!");
    }
    in >> m_Name;
}

void CGdPortalPoint::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityPositioned::Save(out, mode, links);
    out << kVersion << m_Name;
}

void CGdPortalPoint::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityPositioned::Crc(checksum);
    checksum << m_Name;
}

CGdTarget& CGdPortalPoint::FillTarget(CGdTarget& target) const {
    target.Ref = CGdEntityRef(kTargetCategory, 0, GetID());
    // A target is a point on the ground plane, so its Y takes the world z; the height is dropped.
    target.X = GetWorldPosition().x;
    target.Y = GetWorldPosition().z;
    return target;
}

void CGdPortalPoint::SetPosition(const CMatVector3& position) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    // The y passed in is ignored. While no world is set the point is put at height 0.
    const float height = world ? world->GetHeight(position.x, position.z) : 0.0f;
    CGdEntityPositioned::SetPosition(CMatVector3(position.x, height, position.z));
}

void CGdPortalPoint::SetName(const std::string& name, bool force) {
    std::string unique = name;
    // Case is ignored in the check: with "Gate" and "gatez" taken, "GATE" becomes "GATEZZ". A
    // forced name is stored as given, even when it is a duplicate, and FindByName then returns
    // whichever comes first.
    if (!force) {
        while (FindByName(unique)) unique += "Z";
    }
    m_Name = unique;
}

CGdPortalPoint* CGdPortalPoint::FindByName(const std::string& name) {
    const std::string wanted = ToUpper(name);
    CGdEntityIterator points(CATEGORY_PORTAL_POINT);
    while (CGdEntity* entity = points.Next()) {
        auto* point = dynamic_cast<CGdPortalPoint*>(entity);
        if (point && ToUpper(point->m_Name) == wanted) return point;
    }
    return nullptr;
}
