/*
 * Counts down the work left on a construction site. Build lowers the remaining amount and, on
 * reaching 0, hands over to the building's CompleteConstruction; the total stays fixed as the
 * measure for the percentage. Save and the loading constructor must agree on the mode test, the
 * version byte and the field order.
 */
#include "GdAspectBuildingBuild.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"

CGdAspectBuildingBuild::CGdAspectBuildingBuild(CGdEntity& owner, uint32_t total)
    : CGdAspect(owner, TYPE_BUILDING_BUILD), m_Remaining(total), m_Total(total) {}

CGdAspectBuildingBuild::CGdAspectBuildingBuild(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                               CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_BUILDING_BUILD, in, mode, links) {
    // Mode 1 carries no fields of this class, so both amounts stay 0 and the progress reads 100.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdAspectBuildingBuild::CGdAspectBuildingBuild: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kSaveVersion) + "\n");
    }
    in >> m_Remaining >> m_Total;
}

int CGdAspectBuildingBuild::Trigger(uint32_t) {
    return 1;
}

void CGdAspectBuildingBuild::Build(uint32_t work) {
    // Compared before subtracting, as 30 - 50 in unsigned numbers would wrap to a huge amount.
    m_Remaining = m_Remaining < work ? 0 : m_Remaining - work;
    if (m_Remaining != 0) return;
    // No member may be touched after this call, as it ends the aspect's life.
    if (auto* building = dynamic_cast<CGdBuilding*>(GetOwner())) building->CompleteConstruction({});
}

uint8_t CGdAspectBuildingBuild::GetProgressPercent() const {
    if (m_Total == 0) return 100;
    if (m_Remaining > m_Total) return 0;
    // A total of 300 with 100 remaining gives 20000 / 300 = 66. The product needs 64 bits once
    // more than 42,949,672 units are done.
    return uint8_t(uint64_t(m_Total - m_Remaining) * 100 / m_Total);
}

void CGdAspectBuildingBuild::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Remaining << m_Total;
}

void CGdAspectBuildingBuild::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    out << kSaveVersion << m_Remaining << m_Total;
}

void CGdAspectBuildingBuild::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectBuildingBuild #\n";
    CGdAspect::DebugDump(out);
    out << "Remaining: " << unsigned(m_Remaining) << "\n";
    out << "Total: " << unsigned(m_Total) << "\n";
    out << "# \\AspectBuildingBuild #\n";
}
