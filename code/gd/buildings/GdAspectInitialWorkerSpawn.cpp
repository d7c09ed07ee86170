/*
 * Creates a main building's first workers around its unit exit point and then removes itself from
 * the game. SpawnWorkers looks up the building through its id, maps the building type to a worker
 * unit with WorkerTypeOf and makes one placement attempt per worker. The amount is the whole state
 * of its own, so the stream code carries just a version byte and that number after the base part.
 */
#include "GdAspectInitialWorkerSpawn.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPlayerBase.h"
#include "MatVector2.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
constexpr uint32_t kFlyingUnit = 0x2;
}  // namespace

CGdAspectInitialWorkerSpawn::CGdAspectInitialWorkerSpawn(CGdEntity& owner, uint16_t amount)
    : CGdAspect(owner, TYPE_INITIAL_WORKER_SPAWN), m_WorkerAmount(amount) {}

CGdAspectInitialWorkerSpawn::CGdAspectInitialWorkerSpawn(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                                         CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_INITIAL_WORKER_SPAWN, in, mode, links) {
    // The version byte means different things for maps and save games, so the mode is tested
    // first. Map version 2 has an extra u32 that must be consumed here, or the amount would be
    // read from the wrong bytes.
    uint8_t version = 0;
    in >> version;
    if (mode == 1) {
        if (version == 2) {
            uint32_t dropped = 0;
            in >> dropped;
        } else if (version != kMapVersion && version != 1) {
            throw std::runtime_error("CGdAspectInitialWorkerSpwan: map-file wrong version!");
        }
    } else if (version != kSaveVersion) {
        throw std::runtime_error("CGdAspectInitialWorkerSpwan: save-game wrong version!");
    }
    in >> m_WorkerAmount;
}

int CGdAspectInitialWorkerSpawn::Trigger(uint32_t) {
    return 1;
}

// Returns 0 for an unlisted type, which SpawnWorkers takes as nothing to create. Type 131, for
// example, gives unit 69.
uint32_t CGdAspectInitialWorkerSpawn::WorkerTypeOf(uint16_t buildingType) {
    switch (buildingType) {
    case 131: return 69;
    case 147: return 82;
    case 163: return 83;
    case 168: return 125;
    case 177: return 126;
    case 191: return 158;
    case 205: return 188;
    default: return 0;
    }
}

void CGdAspectInitialWorkerSpawn::SpawnWorkers() {
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    auto* building = dynamic_cast<CGdBuilding*>(administration.GetEntity(GetOwnerRef().ID));
    const uint32_t workerType = building ? WorkerTypeOf(building->GetType()) : 0;
    // A main building without a worker unit (type 184) spawns nobody; the aspect goes all the same.
    if (workerType != 0) {
        const CResMain& db = CResMain::GetInstance();
        const CMatVector3 point = building->GetRecordRTS().GetUnitExitTransform().t;
        const CMatVector3& at = building->GetWorldPosition();
        const CMatVector2 centre(float(double(point.x) + at.x), float(double(point.z) + at.z));
        const CResUnitRTS& unit = db.UnitGetRTS(workerType);
        const bool flying = (unit.GetFlags() & kFlyingUnit) != 0;
        for (uint16_t i = 0; i < m_WorkerAmount; ++i) {
            CMatVector2 free;
            // A failed search skips this worker without a retry, so the amount is an upper bound:
            // with 5 wanted and one search failing, 4 appear.
            if (!IGdJobs::Get().FindFreePosition(centre, CMatVector2(0.0f, kSpawnRadius), 0.0f, unit.GetSizeClass(),
                                                 flying, nullptr, free)) {
                continue;
            }
            const uint32_t owner = building->GetOwnerID();
            const auto* player = dynamic_cast<const CGdPlayerBase*>(administration.GetEntity(owner));
            // Without an owning player there is no team to give the figure, so nothing is created.
            if (!player || owner == 0) continue;
            CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(free.x, 0.0f, free.y), owner, unit,
                                                             CGdFigure::TASK_WORKER, player->GetTeam(), 0);
            figure->NotifyFigureListeners(1, 1);
        }
    }
    // Runs on every path that returns normally, also when no worker was created. No member may be
    // touched after it.
    delete this;
}

void CGdAspectInitialWorkerSpawn::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_WorkerAmount;
}

void CGdAspectInitialWorkerSpawn::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    // Both constants are uint8_t, so the version goes out as the single byte the loading
    // constructor reads.
    out << (mode == 1 ? kMapVersion : kSaveVersion) << m_WorkerAmount;
}

void CGdAspectInitialWorkerSpawn::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdAspectInitialWorkerSpawn #\n";
    CGdAspect::DebugDump(out);
    out << "WorkerAmount: " << unsigned(m_WorkerAmount) << "\n";
    out << "# \\CGdAspectInitialWorkerSpawn #\n";
}
