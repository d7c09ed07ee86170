/*
 * Keeps the common record of an AI task and gives its subclasses their shared tools: lookups,
 * figure tests, walking and working orders, and the walk home. Clan and group are held or passed
 * as entity references and looked up again at each use, so callers must be ready for null. GoHome
 * ties the tools together: it finds the group, picks a target, tests the living figures one by one
 * and only then sends orders. Save and the stream constructor must keep the same fields in the
 * same order.
 */
#include "AiActivity.h"

#include <cmath>

#include "AiClan.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectCombat.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "MatVector3.h"

namespace {
constexpr double kAiActivityZero = 1.1920929e-7;
// A figure within this of the goal counts as arrived (squared).
constexpr double kAiActivityNearSquared = 16.0;
constexpr float kAiActivityFreeRange = 10.0f;
// Combat state bits of a fighting figure.
constexpr uint32_t kAiActivityFighting = 0x04 | 0x08;

}  // namespace

CAiActivity::CAiActivity(const CGdEntityRef& clan) : m_Clan(clan) {
    // Without a trigger manager the start step stays 0, so an activity can also be made where no
    // clock exists.
    if (CGdTriggerManager::HasInstance()) m_Starttime = CGdTriggerManager::GetInstance().GetStep();
}

CAiActivity::CAiActivity(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // The type is still 0 after this return, and the rest of the record stays unread in the
    // stream, where the next read would meet it.
    if (version != kVersion) return;
    in >> m_Type;
    m_Clan.Load(in);
    in >> m_GotoTarget.x >> m_GotoTarget.y >> m_Starttime;
}

CAiActivityNone::CAiActivityNone(const CGdEntityRef& clan) : CAiActivity(clan) {
    SetType(KIND_NONE);
}

void CAiActivity::Save(CBaseStreamOutput& out) const {
    // The stream carries no field names, so a field added here needs a new kVersion and the same
    // place in the stream constructor.
    out << kVersion << m_Type;
    m_Clan.Save(out);
    out << m_GotoTarget.x << m_GotoTarget.y << m_Starttime;
}

void CAiActivity::Crc(CBaseStreamOutput& checksum) const {
    // The version byte is left out, so a new record version alone does not change the checksum.
    checksum << m_Type;
    m_Clan.Save(checksum);
    checksum << m_GotoTarget.x << m_GotoTarget.y << m_Starttime;
}

void CAiActivity::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // The qualified call covers the base fields only, even when the object is a subclass.
    CAiActivity::Crc(crc);
    out << "# CAiActivity #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiActivity #\n";
    out << "Type: " << int(m_Type) << "\n";
    out << "m_GotoTarget x: " << m_GotoTarget.x << "\n";
    out << "m_GotoTarget y: " << m_GotoTarget.y << "\n";
    out << "Starttime: " << unsigned(m_Starttime) << "\n";
    out << "# \\CAiActivity #\n";
}

void CAiActivity::BeginDump(CBaseStreamTextOutput& out, const char* name) const {
    CBaseChecksum32 crc;
    // A virtual call, so this checksum includes the subclass's fields, unlike the one in the
    // nested base dump below.
    Crc(crc);
    out << "# " << name << " #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CAiActivity::DebugDump(out);
    out << "# " << name << " #\n";
}

void CAiActivity::EndDump(CBaseStreamTextOutput& out, const char* name) {
    out << "# \\" << name << " #\n";
}

// --- shared terms ---

bool CAiActivity::IsZeroPosition(const CMatVector2& position) {
    // Zero stands for "no position set", so the world's origin cannot serve as a target. Both
    // components must be tiny: (0, 5) is a real position.
    return std::fabs(double(position.x)) < kAiActivityZero && std::fabs(double(position.y)) < kAiActivityZero;
}

uint8_t CAiActivity::Clearance(const CMatVector2& position) {
    return IGdPathManager::Get().GetLLPCellValue(position.x, position.y);
}

bool CAiActivity::IsUsableForGroup(const CMatVector2& position) const {
    // A group of radius type 2 can use cells of class 2 and 3, but not of class 1.
    return Clearance(position) >= GetRadiusType();
}

CMatVector2 CAiActivity::ClanHome(const CAiClan& clan) {
    const CMatVector3 home = clan.GetHome();
    // Ground positions drop the height: world x goes into x and world z into y.
    const CMatVector2 rally(home.x, home.z);
    if (!IsZeroPosition(rally)) return rally;
    return CMatVector2(clan.GetHomeX(), clan.GetHomeZ());
}

CAiClan* CAiActivity::GetClan() const {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    // The cast gives null both for a reference that finds nothing and for an entity of another
    // class.
    return dynamic_cast<CAiClan*>(CGdIdAdministration::GetInstance().GetEntityByRef(m_Clan));
}

const IAiActivityGroup* CAiActivity::FindGroup(const CGdEntityRef& group) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<const IAiActivityGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(group));
}

const CGdFigure* CAiActivity::FindLiveFigure(uint32_t id) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    const auto* figure = dynamic_cast<const CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(id));
    return figure && figure->IsAlive() ? figure : nullptr;
}

bool CAiActivity::IsFighting(const CGdFigure& figure) {
    const CGdAspectCombat* combat = figure.GetAspectCombat();
    return combat && (combat->GetState() & kAiActivityFighting) != 0;
}

bool CAiActivity::IsIdle(const CGdFigure& figure) {
    return figure.GetJobManager().IsCurrentJobIdle();
}

bool CAiActivity::IsFlying(const CGdFigure& figure) {
    return (figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
}

void CAiActivity::WalkTo(uint32_t figure, const CMatVector2& point) {
    IGdJobs::Get().DoCmdGotoPoint(figure, point, kGotoWalkMode, kGotoRunMode, 0, CMatVector2(0.0f, 0.0f), 0);
}

void CAiActivity::SendToWorkAt(const IAiActivityGroup& group, uint32_t building) {
    std::vector<uint32_t> workers;
    for (uint32_t id : group.GetFigureIds()) {
        const CGdFigure* figure = FindLiveFigure(id);
        if (!figure) continue;
        const CGdJobChain* chain = figure->GetJobManager().GetCurrentJobChain();
        // Leaves builders alone so that repeated calls do not interrupt them; which building they
        // work on is not compared.
        if (chain && chain->GetType() == CGdJobChain::CHAIN_BUILD_HOUSE) continue;
        workers.push_back(id);
    }
    if (!workers.empty()) IGdJobs::Get().DoCmdGroupStartWorkAtBuilding(workers, building);
}

CMatVector2 CAiActivity::WorldExtent() {
    const CGdWorld* world = CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    return world ? CMatVector2(world->GetWorldSizeXMeter(), world->GetWorldSizeYMeter()) : CMatVector2();
}

double CAiActivity::SquaredDistance(const CMatVector2& a, const CMatVector2& b) {
    // Widened before the subtraction, so the difference is not rounded to float. Points 3 and 4
    // apart on the axes give 25.
    const double dx = double(a.x) - double(b.x);
    const double dz = double(a.y) - double(b.y);
    return dx * dx + dz * dz;
}

CMatVector2 CAiActivity::GroundOf(const CGdFigure& figure) {
    const CMatVector3& at = figure.GetWorldPosition();
    return CMatVector2(at.x, at.z);
}

// --- the walk home ---

int32_t CAiActivity::GoHome(const CGdEntityRef& groupRef) {
    const IAiActivityGroup* group = FindGroup(groupRef);
    if (!group) return RESULT_DONE;
    CMatVector2 target = m_GotoTarget;
    if (IsZeroPosition(target)) {
        if (const CAiClan* clan = GetClan()) {
            // Only the rally point counts here; the stored home that ClanHome falls back on is not
            // tried.
            const CMatVector3 home = clan->GetHome();
            target = CMatVector2(home.x, home.z);
        }
    }
    if (IsZeroPosition(target)) return RESULT_FAILED;

    const IGdPathManager& paths = IGdPathManager::Get();
    bool allNear = true;
    bool allReach = true;
    // Orders are gathered first and sent after the loop, so an early return leaves the whole group
    // without new orders.
    std::vector<uint32_t> orders;
    for (uint32_t id : group->GetFigureIds()) {
        const CGdFigure* figure = FindLiveFigure(id);
        if (!figure) continue;
        if (IsFighting(*figure)) return RESULT_RUNNING;
        const CMatVector2 at = GroundOf(*figure);
        if (!IsFlying(*figure)) {
            // A ground figure on another path rectangle cannot get there; it is passed over
            // without stopping the others.
            if (!paths.IsSameRect(at.x, at.y, target.x, target.y)) {
                allReach = false;
                continue;
            }
            CMatVector2 free;
            // The free place only proves that there is room: the figures are still sent to the
            // target itself.
            if (!IGdJobs::Get().FindFreePosition(target, CMatVector2(0.0f, kAiActivityFreeRange), 0.0f,
                                                 GetRadiusType(), false, paths.GetPathRect(at.x, at.y), free) ||
                IsZeroPosition(free))
                return RESULT_DONE;
        }
        // The order of the figures matters. At distances 5 and 3 the squares are 25 and 9: the
        // first clears allNear, so the second is ordered too if idle. At 3 and 5 the near one is
        // passed over.
        if (SquaredDistance(at, target) > kAiActivityNearSquared) {
            allNear = false;
        } else if (allNear) {
            continue;
        }
        // A busy figure, such as one still walking, gets no second order, but if far it has
        // already cleared allNear.
        if (IsIdle(*figure)) orders.push_back(id);
    }
    if (!orders.empty()) {
        for (uint32_t id : orders) WalkTo(id, target);
        return RESULT_RUNNING;
    }
    // Nobody was ordered. A group without living figures ends as done, since allNear was never
    // cleared; far figures that are busy keep it running unless another one cannot reach the
    // target.
    return allNear || !allReach ? RESULT_DONE : RESULT_RUNNING;
}
