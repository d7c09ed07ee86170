/*
 * Polls, through a trigger that re-arms itself, how far the owning figure stands from the chased
 * entity, and queues a walk when the figure is idle and too far off. The chased entity is kept as
 * an id and looked up again at each trigger, so no pointer to it is held between calls. The
 * creating constructor arms the first trigger, while the loading one just reads fields in the
 * order in which Save writes them.
 */
#include "GdAspectFollower.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdTriggerManager.h"

namespace {
struct SDistances {
    float search;
    float max;
};
constexpr std::array<SDistances, 4> kFollowerClasses = {
    {{5.0f, 7.0f}, {8.0f, 11.0f}, {12.0f, 18.0f}, {3.0f, 5.0f}}};
}  // namespace

CGdAspectFollower::CGdAspectFollower(CGdEntity& figure, uint32_t master, uint32_t chased, uint32_t distanceClass,
                                     int32_t autoFollower)
    : CGdAspect(figure, TYPE_FOLLOWER), m_Master(master), m_Chased(chased), m_AutoFollower(autoFollower) {
    // The first check is due after 1 step instead of kDelay, so a new follower need not wait out a
    // full interval.
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, 1, kKey);
    if (distanceClass < kFollowerClasses.size()) {
        m_SearchDistance = kFollowerClasses[distanceClass].search;
        m_MaxDistance = kFollowerClasses[distanceClass].max;
    }
}

CGdAspectFollower::CGdAspectFollower(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_FOLLOWER, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version != 3 && version != 2) {
        throw std::runtime_error(mode == 1 ? "CGdAspectFollower: map-file wrong version!"
                                           : "CGdAspectFollower: save-file wrong version!");
    }
    in >> m_Master >> m_Chased;
    // This field lies between the ids and the distances. A version 2 stream has to skip exactly
    // this read, or both distances would be taken from the wrong bytes.
    if (version == 3) in >> m_AutoFollower;
    in >> m_MaxDistance >> m_SearchDistance;
}

int CGdAspectFollower::Trigger(uint32_t) {
    auto* figure = dynamic_cast<CGdFigure*>(GetOwner());
    // An id that resolves to nothing, or to an entity without a position, leaves chased null, and
    // this round then does no more than re-arm.
    const auto* chased = CGdIdAdministration::HasInstance()
                             ? dynamic_cast<const CGdEntityPositioned*>(CGdIdAdministration::GetInstance().GetEntity(m_Chased))
                             : nullptr;
    if (figure && chased && figure->GetJobManager().IsCurrentJobIdle()) {
        const CMatVector3& from = figure->GetWorldPosition();
        const CMatVector3& to = chased->GetWorldPosition();
        const double dx = double(to.x) - from.x, dz = double(to.z) - from.z;
        // Figures on the second height field are tested by straight ground distance first. With a
        // search distance of 5, an offset of 3 and 4 gives exactly 5, which is not greater, so the
        // path test below still decides.
        bool walk = (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) &&
                    std::sqrt(dx * dx + dz * dz) > double(m_SearchDistance);
        if (!walk) {
            const IGdPathManager& paths = IGdPathManager::Get();
            walk = paths.IsSameSector(from.x, from.z, to.x, to.z) &&
                   paths.GetPathLengthBetween(*figure, *chased) > m_SearchDistance;
        }
        if (walk) figure->GetJobManager().AddGotoEntityChain(m_Chased, 2.0f, m_MaxDistance, 6, 1, 0);
    }
    // Re-armed even when the figure was busy or the chased entity was not found, so following
    // resumes by itself later.
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kDelay, kKey);
    return 1;
}

void CGdAspectFollower::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    // The same fields in the same order as in Save, without the version byte.
    checksum << m_Master << m_Chased << m_AutoFollower << m_MaxDistance << m_SearchDistance;
}

void CGdAspectFollower::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_Master << m_Chased << m_AutoFollower << m_MaxDistance << m_SearchDistance;
}

void CGdAspectFollower::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectFollower #\n";
    CBaseChecksum32 crc;
    Crc(crc);
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "Master: " << m_Master << "\n";
    out << "Chased: " << m_Chased << "\n";
    out << "AutoFollower: " << m_AutoFollower << "\n";
    out << "MaxDistance: " << m_MaxDistance << "\n";
    out << "SearchDistance: " << m_SearchDistance << "\n";
    out << "# \\AspectFollower #\n";
}
