/*
 * Keeps the shape of a zone and derives its entity box from it. Constructors, ReadShape and
 * KeepDefaultShape set the shape first and then the entity box, mostly through ApplyShapeRule, so
 * that the spatial index sees the final extent. A record is the positioned part, a version byte,
 * the shape and the fields of the derived class. The base constructor reads just the positioned
 * part, because the version byte decides whether the derived class may go on to ReadShape or must
 * call KeepDefaultShape. Script zones add no fields of their own.
 */
#include "GdEntityZone.h"

#include <string>

#include "BaseStream.h"
#include "DbgLogger.h"
#include "GdIdAdministration.h"
#include "GdReadReplacements.h"
#include "GdTriggerManager.h"

namespace {
// Step number for log lines; 0 when a zone is read while no trigger manager exists.
int Step() {
    return CGdTriggerManager::HasInstance() ? int(CGdTriggerManager::GetInstance().GetStep()) : 0;
}

void WriteZoneVector(CBaseStreamOutput& out, const CMatVector3& v) {
    out << v.x << v.y << v.z;
}
void ReadZoneVector(CBaseStreamInput& in, CMatVector3& v) {
    in >> v.x >> v.y >> v.z;
}
}  // namespace

CGdEntityZone::CGdEntityZone(uint32_t category, const CMatVector3& position, const CGeoAABox& box)
    : CGdEntityGrounded(category, position), m_LocalBox(box) {
    // A load centres a box given in the first quadrant: it is centred at once, so that the first save
    // already writes what a reopened map writes.
    ApplyShapeRule();
}

// LocalBox keeps its default here, yet it is saved along with the radius, since the record has the
// same size for both kinds.
CGdEntityZone::CGdEntityZone(uint32_t category, float radius, const CMatVector3& position)
    : CGdEntityGrounded(category, position), m_ShapeKind(SHAPE_RADIUS), m_Radius(radius), m_Center(position) {
    SetCubeBox(radius);
}

CGdEntityZone::CGdEntityZone(uint32_t category, CBaseStreamInput& in, int mode,
                             CGdListenerLoadSaveLoad* links)
    : CGdEntityGrounded(category, in, mode, links) {}

void CGdEntityZone::SetRadius(float radius) {
    m_Radius = radius;
    SetCubeBox(radius);
}

void CGdEntityZone::SetBox(const CMatVector3& min, const CMatVector3& max) {
    m_LocalBox = CGeoAABox(min, max);
    if (m_ShapeKind == SHAPE_BOX) {
        ApplyShapeRule();
    } else {
        SetBoundingBox(m_LocalBox);
    }
}

// The order must stay that of ReadShape: 4 bytes of kind, 24 of box corners, 4 of radius and 12 of
// centre, 44 in all. The checksum takes these bytes too.
void CGdEntityZone::WriteShape(CBaseStreamOutput& out) const {
    out << m_ShapeKind;
    WriteZoneVector(out, m_LocalBox.min);
    WriteZoneVector(out, m_LocalBox.max);
    out << m_Radius;
    WriteZoneVector(out, m_Center);
}

void CGdEntityZone::ReadShape(CBaseStreamInput& in) {
    in >> m_ShapeKind;
    ReadZoneVector(in, m_LocalBox.min);
    ReadZoneVector(in, m_LocalBox.max);
    in >> m_Radius;
    ReadZoneVector(in, m_Center);
    // The radius and the box span the zone's box in the spatial index and its visuals' boxes: one no map can
    // hold (negative, not finite, beyond any map, a minimum above its maximum) would make a box that is none.
    CGdReadReplacements replaced;
    replaced.KeepWithin("Radius", m_Radius, 0.0f, kExtentLimit, 1.0f);
    KeepBoxDefined(replaced);
    replaced.Report(".\\GdEntityZone.cpp", __LINE__, "CGdEntityZone::CGdEntityZone",
                    "impossible radius or box",
                    "ID: " + std::to_string(GetID()) + " / Category: " + std::to_string(GetCategory()));
    // Must come last: it builds the entity box from the radius and box as they stand after the
    // replacements above.
    ApplyShapeRule();
}

// Checks the box as a whole, since one bad coordinate leaves no usable extent. The text of all six
// values is gathered before the decision, so the note can show what was read after the box is
// replaced.
void CGdEntityZone::KeepBoxDefined(CGdReadReplacements& replaced) {
    static const char* const kNames[2][3] = {{"LocalBox min x", "LocalBox min y", "LocalBox min z"},
                                             {"LocalBox max x", "LocalBox max y", "LocalBox max z"}};
    std::string read;
    bool kept = true;
    for (int corner = 0; corner < 2; ++corner)
        for (int axis = 0; axis < 3; ++axis) {
            const float value = (corner ? m_LocalBox.max : m_LocalBox.min)[axis];
            read += std::string(read.empty() ? "" : ", ") + kNames[corner][axis] + ": " +
                    CGdReadReplacements::ValueText(value);
            // A NaN fails both comparisons and so counts as out of range without a test of its
            // own.
            kept = kept && value >= -kExtentLimit && value <= kExtentLimit;
        }
    // Equal minimum and maximum pass, so a flat box is kept.
    for (int axis = 0; axis < 3; ++axis) kept = kept && m_LocalBox.min[axis] <= m_LocalBox.max[axis];
    if (kept) return;
    replaced.Note(read + ", now the default box");
    m_LocalBox = DefaultLocalBox();
}

void CGdEntityZone::KeepDefaultShape(const char* className, uint8_t version) {
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "GD",
                                        "[%i] %s::%s: unhandled version, the zone keeps its default shape (Id: %u, "
                                        "Version: %u)",
                                        Step(), className, className, unsigned(GetID()), unsigned(version));
    // The shape members still hold their initial values here, so this sets the entity box to the
    // default box, ±0.5 on each axis.
    ApplyShapeRule();
}

void CGdEntityZone::ApplyShapeRule() {
    // Any kind other than 0 is handled as a radius.
    if (m_ShapeKind != SHAPE_BOX) {
        SetCubeBox(m_Radius);
        return;
    }
    // Boxes of older maps were stored in the first quadrant: centre them on the position.
    if (m_LocalBox.min.x >= 0.0f && m_LocalBox.min.z >= 0.0f) {
        // Both centres are computed before a corner moves, because minimum and maximum must shift
        // by the same amount. With x from 4 to 10 the centre is 7 and the box becomes -3 to 3.
        // Height is left alone. A box with any width on x or z then has a negative minimum there,
        // so applying the rule again after a save and load does not shift it.
        const double centerX = (double(m_LocalBox.min.x) + m_LocalBox.max.x) / 2.0;
        const double centerZ = (double(m_LocalBox.min.z) + m_LocalBox.max.z) / 2.0;
        m_LocalBox.min.x = float(m_LocalBox.min.x - centerX);
        m_LocalBox.max.x = float(m_LocalBox.max.x - centerX);
        m_LocalBox.min.z = float(m_LocalBox.min.z - centerZ);
        m_LocalBox.max.z = float(m_LocalBox.max.z - centerZ);
    }
    SetBoundingBox(m_LocalBox);
}

// The version byte stands between the positioned part and the shape, where the derived
// constructors expect it. GetRecordVersion and WriteFields are virtual, so one Save serves each
// zone class.
void CGdEntityZone::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityGrounded::Save(out, mode, links);
    out << GetRecordVersion();
    WriteShape(out);
    WriteFields(out);
}

// Feeds the same shape and fields as Save but leaves out the version byte.
void CGdEntityZone::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityGrounded::Crc(checksum);
    WriteShape(checksum);
    WriteFields(checksum);
}

// --- script zone ---

CGdEntityScriptZone::CGdEntityScriptZone(const CMatVector3& position, const CGeoAABox& box)
    : CGdEntityZone(CATEGORY_SCRIPT_ZONE, position, box) {}

CGdEntityScriptZone::CGdEntityScriptZone(float radius, const CMatVector3& position)
    : CGdEntityZone(CATEGORY_SCRIPT_ZONE, radius, position) {}

CGdEntityScriptZone::CGdEntityScriptZone(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityZone(CATEGORY_SCRIPT_ZONE, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // Only the shape follows the version byte, so nothing is left to read after ReadShape.
    if (version == kVersion) {
        ReadShape(in);
    } else {
        KeepDefaultShape("CGdEntityScriptZone", version);
    }
}

CGdEntityScriptZone* CreateScriptZone(const CMatVector3& position, const CGeoAABox& box) {
    auto* zone = new CGdEntityScriptZone(position, box);
    CGdIdAdministration::GetInstance().AddEntity(zone);
    return zone;
}

CGdEntityScriptZone* CreateScriptZone(const CGeoSphere& sphere) {
    auto* zone = new CGdEntityScriptZone(sphere.radius, sphere.centre);
    CGdIdAdministration::GetInstance().AddEntity(zone);
    return zone;
}
