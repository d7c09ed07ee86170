/*
 * Starts and ends a player's dealings with dialog partners, merchants and portals by handing job
 * chains to the avatar's job manager. Talk commands begin with a player id and look up its avatar,
 * while walk commands take a figure id and accept it only if it is a commandable avatar. The
 * commands that start something run their check first and rely on it when they dereference the
 * figure afterwards. Ending a dialog has no check and instead reads the partner back from the
 * running chain.
 */
#include <memory>

#include "GdAspectDialog.h"
#include "GdAspectMerchant.h"
#include "GdAspectPortal.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobsInteraction.h"
#include "GdPlayerBase.h"

namespace {
// Null for a missing entity, a missing aspect or one of another class, so callers can pass a
// lookup result straight in.
template <typename T>
T* InteractionAspectOf(CGdEntity* entity, int32_t type) {
    return entity ? dynamic_cast<T*>(entity->GetAspect(type)) : nullptr;
}

CGdFigure* AvatarOf(uint32_t player) {
    CGdPlayerBase* owner = CGdPlayerBase::FindPlayer(player);
    return owner ? GdFindAvatar(*owner) : nullptr;
}

// The entity the figure's running chain talks to or walks to; 0 for other chains.
uint32_t RunningChainTarget(const CGdFigure& figure) {
    // With no running chain both casts yield null and the answer is 0.
    const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
    if (const auto* talk = dynamic_cast<const CGdJobChainTalk*>(chain)) return talk->GetTarget();
    if (const auto* walk = dynamic_cast<const CGdJobChainWalkToTarget*>(chain)) return walk->GetTarget();
    return 0;
}

// The task is tested as well, so an ordinary commandable figure of the player is turned down.
bool IsCommandableAvatar(uint32_t figure) {
    const CGdFigure* found = GdFindFigure(figure);
    return found && found->GetTask() == CGdFigure::TASK_AVATAR && CGdCommands::IsCommandable(figure);
}
}  // namespace

bool CGdCommands::CheckCmdTalk(uint32_t player, uint32_t target) {
    const CGdFigure* avatar = AvatarOf(player);
    if (!avatar || !IsCommandable(avatar->GetID())) return false;
    const auto* dialog = InteractionAspectOf<CGdAspectDialog>(GdFindEntity(target), CGdAspect::TYPE_DIALOG);
    return dialog && dialog->GetEnabled() != 0;
}

// Adds the chain without the StopFigure call that the walk commands make first.
void CGdCommands::DoCmdTalk(uint32_t player, uint32_t target) {
    if (!CheckCmdTalk(player, target)) return;
    CGdFigure* avatar = AvatarOf(player);
    avatar->GetJobManager().AddJobChain(std::make_unique<CGdJobChainTalk>(*avatar, target, 1, 1), 0);
}

void CGdCommands::DoCmdDialogEnd(uint32_t player) {
    const CGdFigure* avatar = AvatarOf(player);
    if (!avatar) return;
    // The running chain may also be a walk to a merchant or portal; a target without a dialog
    // aspect leaves nothing to end.
    if (auto* dialog = InteractionAspectOf<CGdAspectDialog>(GdFindEntity(RunningChainTarget(*avatar)),
                                                            CGdAspect::TYPE_DIALOG)) {
        dialog->EndDialog();
    }
}

bool CGdCommands::CheckCmdWalkToMerchant(uint32_t figure, uint32_t merchant) {
    if (!IsCommandableAvatar(figure)) return false;
    const auto* aspect =
        InteractionAspectOf<CGdAspectMerchant>(GdFindEntity(merchant), CGdAspect::TYPE_MERCHANT);
    return aspect && aspect->GetEnabled() != 0;
}

void CGdCommands::DoCmdWalkToMerchant(uint32_t figure, uint32_t merchant) {
    if (!CheckCmdWalkToMerchant(figure, merchant)) return;
    CGdFigure& walker = *GdFindFigure(figure);
    CGdFigureToolBox::StopFigure(walker, 1);
    walker.GetJobManager().AddJobChain(std::make_unique<CGdJobChainWalkToMerchant>(walker, merchant), 0);
}

bool CGdCommands::CheckCmdWalkToPortal(uint32_t figure, uint32_t portal) {
    if (!IsCommandableAvatar(figure)) return false;
    const auto* aspect = InteractionAspectOf<CGdAspectPortal>(GdFindEntity(portal), CGdAspect::TYPE_PORTAL);
    // Disablings are counted, so a portal disabled twice stays closed after one enabling.
    return aspect && aspect->GetDisableCounter() == 0;
}

void CGdCommands::DoCmdWalkToPortal(uint32_t figure, uint32_t portal) {
    if (!CheckCmdWalkToPortal(figure, portal)) return;
    CGdFigure& walker = *GdFindFigure(figure);
    CGdFigureToolBox::StopFigure(walker, 1);
    walker.GetJobManager().AddJobChain(std::make_unique<CGdJobChainWalkToPortal>(walker, portal), 0);
}
