// The figure orders every other command builds on: idle, hold position and walking to way points.
#include <memory>

#include "DbgLogger.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobsGoto.h"
#include "GdPathManager.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"

namespace {
// Added to a figure's flags by the hold command, after its stop.
constexpr uint32_t kHoldPositionFlag = 0x2;

// The stop goes first so that it acts on the figure's old orders and not on the idle chain added
// after it.
void StopAndIdle(CGdFigure& figure) {
    CGdFigureToolBox::StopFigure(figure, 1);
    figure.GetJobManager().AddIdleChain();
}
}  // namespace

// IsCommandable has to run first, because the figure lookup after it is dereferenced without a
// null test. A figure with no running chain passes; one whose chain cannot be interrupted is
// refused.
bool CGdCommands::CheckCmdIdle(uint32_t player, uint32_t figureId) {
    if (!IsCommandable(figureId)) return false;
    const CGdFigure* figure = GdFindFigure(figureId);
    if (figure->GetOwnerID() != player) return false;
    const CGdJobChain* running = figure->GetJobManager().GetCurrentJobChain();
    return !running || running->IsInterruptible();
}

void CGdCommands::DoCmdIdle(uint32_t player, uint32_t figureId) {
    if (!CheckCmdIdle(player, figureId)) return;
    StopAndIdle(*GdFindFigure(figureId));
}

// Goes by IsCommandable alone, without the idle command's tests of owner and running chain.
void CGdCommands::DoCmdHoldPosition(uint32_t figureId, uint32_t) {
    if (!IsCommandable(figureId)) return;
    CGdFigure& figure = *GdFindFigure(figureId);
    StopAndIdle(figure);
    figure.AddFlags(kHoldPositionFlag);
}

bool CGdCommands::CheckCmdGoto(uint32_t figureId, const std::vector<CMatVector2>& waypoints, uint32_t quiet,
                               uint32_t scriptWalk, uint32_t skipSector) {
    if (!IsCommandable(figureId)) return false;
    const CGdFigure& figure = *GdFindFigure(figureId);
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    const CGdWorld* world = administration.GetWorld();
    const CMatVector3& at = figure.GetWorldPosition();
    // Way points are two-dimensional, so world x and z become x and y here: a figure at (10, 3,
    // 25) is compared as (10, 25).
    const CMatVector2 position(at.x, at.z);
    const bool walker = (figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) == 0;
    for (const CMatVector2& point : waypoints) {
        // A point outside the world, or no world at all, refuses the whole order, while the two
        // tests below pass over just the single point.
        if (!world || !world->IsInsideWorld(point)) return false;
        // Without a path manager no point counts as being in the same sector, so a walker is
        // refused unless skipSector is set.
        if (walker && skipSector == 0 &&
            !(CGdPathManager::HasInstance() && CGdPathManager::GetInstance().IsSameSector(position, point))) {
            if (quiet == 0) {
                CDbgLogger::GetInstance().LogFormat(
                    CDbgLogger::LEVEL_INFO, "GD",
                    "[%i] CGdCommands::CheckCmdGoto: cannot walk to different sector (Entity: %u Owner %u / Source: "
                    "%.2f, %.2f / Target: %.2f, %.2f / ScriptWalk %u)",
                    GdCurrentStep(), unsigned(figureId), unsigned(figure.GetOwnerID()), double(position.x),
                    double(position.y), double(point.x), double(point.y), unsigned(scriptWalk));
            }
            continue;
        }
        if (point.x == position.x && point.y == position.y) continue;
        // One usable point is enough, and later ones are not looked at. From (10, 25), the list
        // (10, 25), (12, 30) skips the first point as already reached and succeeds on the second
        // if its sector matches.
        return true;
    }
    // Reached with an empty list or when each point was passed over.
    return false;
}

void CGdCommands::DoCmdGoto(uint32_t figureId, const std::vector<CMatVector2>& waypoints, int32_t walkMode,
                            int32_t runMode, uint32_t simple, const CMatVector2& range, uint32_t skipSector) {
    if (!CheckCmdGoto(figureId, waypoints, 0, 0, skipSector)) return;
    CGdFigure& figure = *GdFindFigure(figureId);
    CGdFigureToolBox::StopFigure(figure, 1);
    const float limits[2] = {range.x, range.y};
    // The chain gets the full list, including points the check passed over.
    figure.GetJobManager().AddJobChain(
        std::make_unique<CGdJobChainGoto>(figure, waypoints, limits, walkMode, runMode, simple), 0);
}

void CGdCommands::DoCmdGotoPoint(uint32_t figure, const CMatVector2& point, int32_t walkMode, int32_t runMode,
                                 uint32_t simple, const CMatVector2& range, uint32_t skipSector) {
    DoCmdGoto(figure, std::vector<CMatVector2>{point}, walkMode, runMode, simple, range, skipSector);
}
