/*
 * Stores a backdrop as a record and restores it from one. The reading constructor and Save mirror
 * each other field by field: version, name, position, nine rotation values, fog distance, slice
 * byte and active byte. A change of layout on one side therefore needs the same change on the
 * other, and a new version number so that older records stay readable.
 */
#include "GdEntityImpostor.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "GdIdAdministration.h"
#include "GdTarget.h"

namespace {
void ReadImpostorVector(CBaseStreamInput& in, CMatVector3& v) {
    in >> v.x >> v.y >> v.z;
}
void WriteImpostorVector(CBaseStreamOutput& out, const CMatVector3& v) {
    out << v.x << v.y << v.z;
}
}  // namespace

CGdEntityImpostor::CGdEntityImpostor(const CGdEntityImpostorDesc& desc)
    : CGdEntity(CATEGORY_IMPOSTOR, 0), m_Desc(desc) {}

CGdEntityImpostor::CGdEntityImpostor(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntity(CATEGORY_IMPOSTOR, 0, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // Kept as read for GetFormatVersion; Save writes kVersion whatever is stored here.
    m_FormatVersion = version;
    if (version != 1 && version != 2) {
        throw std::runtime_error("CGdEntityImpostor::CGdEntityImpostor: unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kVersion) + ")");
    }
    in >> m_Desc.Name;
    ReadImpostorVector(in, m_Desc.Transform.t);
    // Read into a flat local: GCC 12 loses the row bounds of the range-for once the stream's read is inlined.
    float rows[9];
    for (float& value : rows) in >> value;
    // Value i goes to row i / 3 and column i % 3, so value 5 lands in m[1][2], matching the row
    // order Save writes.
    for (int i = 0; i < 9; ++i) m_Desc.Transform.m[i / 3][i % 3] = rows[i];
    in >> m_Desc.FogDistance;
    uint8_t slices = 0;
    in >> slices;
    m_Desc.Slices = slices;
    // A version 1 record ends before this byte, and the flag keeps its initial 1.
    if (version == 2) in >> m_Active;
}

void CGdEntityImpostor::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntity::Save(out, mode, links);
    if (mode != 1 && mode != 2) return;
    out << kVersion << m_Desc.Name;
    WriteImpostorVector(out, m_Desc.Transform.t);
    for (const auto& row : m_Desc.Transform.m) out << row[0] << row[1] << row[2];
    out << m_Desc.FogDistance << uint8_t(m_Desc.Slices);
    // The conditional yields an int; the cast brings it back to the single byte the constructor
    // reads.
    out << uint8_t(mode == 1 ? 1 : m_Active);
}

CGdTarget& CGdEntityImpostor::FillTarget(CGdTarget& target) const {
    target = CGdTarget();
    return target;
}

CGdEntityImpostor* CreateImpostorEntity(CGdEntityImpostorDesc desc) {
    auto* impostor = new CGdEntityImpostor(desc);
    CGdIdAdministration::GetInstance().AddEntity(impostor);
    return impostor;
}
