/*
 * Implements circular no-build and defense areas: construction, records, checksums, dumps and the
 * inside test. Loading runs from the base outwards: the grounded entity reads its part, the
 * concrete class reads a version byte and its own fields, and the shared radius check then settles
 * the radius and sizes the box. Saving writes in the same order, while the checksum takes these
 * fields without the version byte. The two create functions build an area and hand it to the id
 * administration.
 */
#include "GdEntityArea.h"

#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdIdAdministration.h"
#include "GdReadReplacements.h"

CGdEntityArea::CGdEntityArea(uint32_t category, const CMatVector3& position, float radius)
    : CGdEntityGrounded(category, position), m_Radius(radius) {}

CGdEntityArea::CGdEntityArea(uint32_t category, CBaseStreamInput& in, int mode,
                             CGdListenerLoadSaveLoad* links)
    : CGdEntityGrounded(category, in, mode, links) {}

void CGdEntityArea::KeepReadRadiusDefined(const char* function) {
    // The radius spans the area's box in the spatial index and its visual's: one no map can hold (negative,
    // not finite, beyond any map) would make a box that is none.
    CGdReadReplacements replaced;
    // Must come before the box is sized, so that SetCubeBox gets the replaced value and not the
    // one read: a stored -5 becomes 0.
    replaced.KeepWithin("Radius", m_Radius, 0.0f, kExtentLimit, 0.0f);
    replaced.Report(".\\GdEntityArea.cpp", __LINE__, function, "impossible radius",
                    "ID: " + std::to_string(GetID()) + " / Category: " + std::to_string(GetCategory()));
    SetCubeBox(m_Radius);
}

void CGdEntityArea::DumpHead(CBaseStreamTextOutput& out, const char* name) const {
    CBaseChecksum32 crc;
    // Crc is virtual, so the sum also covers the concrete class's own fields. The caller writes
    // the closing line of the dump.
    Crc(crc);
    out << "# " << name << " #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdEntityGrounded::DebugDump(out);
    out << "Radius: " << m_Radius << "\n";
}

void CGdEntityArea::SetRadius(float radius) {
    m_Radius = radius;
    SetCubeBox(radius);
}

// --- no-build area ---

CGdEntityAreaNoBuild::CGdEntityAreaNoBuild(const CMatVector3& position, float radius)
    : CGdEntityArea(CATEGORY_NO_BUILD_AREA, position, radius) {
    SetCubeBox(radius);
}

CGdEntityAreaNoBuild::CGdEntityAreaNoBuild(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityArea(CATEGORY_NO_BUILD_AREA, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) throw WrongVersion("CGdEntityAreaNoBuild", mode);
    in >> m_Radius;
    KeepReadRadiusDefined("CGdEntityAreaNoBuild::CGdEntityAreaNoBuild");
}

void CGdEntityAreaNoBuild::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityArea::Save(out, mode, links);
    out << kVersion << m_Radius;
}

void CGdEntityAreaNoBuild::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityArea::Crc(checksum);
    checksum << m_Radius;
}

void CGdEntityAreaNoBuild::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHead(out, "CGdEntityAreaNoBuild");
    out << "# \\CGdEntityAreaNoBuild #\n";
}

bool CGdEntityAreaNoBuild::IsInside(const CMatVector2& point) const {
    // The point's y is compared with world z, and height plays no part. The test is strict: with
    // radius 5, offsets of 3 and 4 give 25 < 25, which is outside, and radius 0 contains no point.
    const double dx = double(point.x) - GetWorldPosition().x;
    const double dz = double(point.y) - GetWorldPosition().z;
    return dx * dx + dz * dz < double(m_Radius) * m_Radius;
}

// --- defense area ---

CGdEntityAreaDefense::CGdEntityAreaDefense(const CMatVector3& position, float radius, const std::string& name)
    : CGdEntityArea(CATEGORY_DEFENSE_AREA, position, radius), m_Name(name) {}

CGdEntityAreaDefense::CGdEntityAreaDefense(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityArea(CATEGORY_DEFENSE_AREA, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // Map records gained Troupsize and Tower with version 3, save games with version 2.
    const uint8_t current = mode == 1 ? kMapVersion : kSaveVersion;
    if (version < 1 || version > current) throw WrongVersion("CGdEntityAreaDefense", mode);
    in >> m_Radius >> m_Name;
    // Map versions 3, 2 and 1 read all three fields, only the priority, or none of them; save
    // versions 2 and 1 read all three or only the priority.
    if (version == current) {
        in >> Troupsize >> Tower >> m_Priority;
    } else if (version == current - 1) {
        in >> m_Priority;  // map version 2, save-game version 1
    }
    KeepReadRadiusDefined("CGdEntityAreaDefense::CGdEntityAreaDefense");
}

void CGdEntityAreaDefense::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityArea::Save(out, mode, links);
    // Both constants are uint8_t, so the chosen version goes out as the single byte the loading
    // constructor reads.
    out << (mode == 1 ? kMapVersion : kSaveVersion);
    WriteFields(out);
}

void CGdEntityAreaDefense::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityArea::Crc(checksum);
    WriteFields(checksum);
}

void CGdEntityAreaDefense::WriteFields(CBaseStreamOutput& out) const {
    // The order must match the reads in the loading constructor. The checksum shares it, so a
    // field added or moved here changes the record and the sum together.
    out << m_Radius << m_Name << Troupsize << Tower << m_Priority;
}

void CGdEntityAreaDefense::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHead(out, "CGdEntityAreaDefense");
    out << "Name: " << m_Name << "\n";
    out << "Troupsize: " << Troupsize << "\n";
    out << "Tower y/n: " << Tower << "\n";
    out << "Priority: " << m_Priority << "\n";
    out << "# \\CGdEntityAreaDefense #\n";
}

CGdEntityAreaDefense* CreateDefenseArea(const CMatVector3& position, float radius, const std::string& owner) {
    auto* area = new CGdEntityAreaDefense(position, radius, owner);
    CGdIdAdministration::GetInstance().AddEntity(area);
    return area;
}

CGdEntityAreaNoBuild* CreateNoBuildArea(const CMatVector3& position, float radius) {
    auto* area = new CGdEntityAreaNoBuild(position, radius);
    CGdIdAdministration::GetInstance().AddEntity(area);
    return area;
}
