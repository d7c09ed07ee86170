/*
 * Runs one unit research for a building: it charges the owner, waits on a delayed trigger and
 * reports the result to the player. DoCmdBuildingUpgrade opens the research and either finishes it
 * on the spot or pauses production, books the trigger and starts listening to the building. From
 * there it ends through Trigger when the time is up or through CancelUpgrade when the building
 * goes down, and both close in Finish. A nonzero m_RunningUpgrader is the sign that research runs,
 * and the end paths test it first.
 */
#include "GdAspectUnitUpgrade.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayerBase.h"
#include "GdTriggerManager.h"
#include "ResMain.h"
#include "ResUnitUpgrade.h"

namespace {
CGdPlayerBase* PlayerById(uint32_t id) {
    if (id == 0 || !CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(id));
}
}  // namespace

CGdAspectUnitUpgrade::CGdAspectUnitUpgrade(CGdEntity& building, uint32_t playerId)
    : CGdAspect(building, TYPE_UNIT_UPGRADE), m_Player(playerId) {}

CGdAspectUnitUpgrade::CGdAspectUnitUpgrade(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_UNIT_UPGRADE, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdAspectUnitUpgrade::CGdAspectUnitUpgrade: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: 1\n");
    }
    in >> m_Player >> m_RunningUpgrader >> m_StartStep >> m_EndStep;
    // The cast picks the listener base of this object, the same one Save names, so the building's
    // listener link can be joined again after a load.
    if (links) links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdAspectUnitUpgrade::Load/Building");
}

// Unlike CancelUpgrade this gives no refund; it only unhooks the listener and takes the unfinished
// upgrade off the player.
CGdAspectUnitUpgrade::~CGdAspectUnitUpgrade() {
    if (CGdBuilding* building = GetBuilding(); building && building->HasListener(this)) building->RemoveListener(this);
    if (m_RunningUpgrader == 0) return;
    if (CGdPlayerBase* player = PlayerById(m_Player)) player->RemoveUnitUpgrade(m_RunningUpgrader);
}

CGdBuilding* CGdAspectUnitUpgrade::GetBuilding() const {
    return dynamic_cast<CGdBuilding*>(GetOwner());
}

CGdPlayerBase* CGdAspectUnitUpgrade::GetOwnerPlayer() const {
    const CGdBuilding* building = GetBuilding();
    return building ? PlayerById(building->GetOwnerID()) : nullptr;
}

const CResCostList& CGdAspectUnitUpgrade::PriceFor(const CGdPlayerBase& player, const CResUnitUpgrade& record) const {
    return player.IsUnitUpgradeKnown(record.GetPartner()) ? record.GetCostsWithPartner() : record.GetCosts();
}

bool CGdAspectUnitUpgrade::DoCmdBuildingUpgrade(uint32_t id) {
    CGdBuilding* building = GetBuilding();
    CGdPlayerBase* player = GetOwnerPlayer();
    if (!building || !player) return false;
    const CResUnitUpgrade& record = CResMain::GetInstance().UnitUpgradeGet(id);
    player->AddUnitUpgrade(id);
    for (const SResCost& cost : PriceFor(*player, record).GetEntries())
        player->TakeGood(cost.kind, cost.amount, 2, building->GetID());
    const uint32_t duration = CGdAspectBuildingUpgrade::StepsOf(record.GetWord1());
    m_RunningUpgrader = id;
    // Without a duration no trigger, pause or listener is set up, so the fields are cleared here
    // and not through Finish, which would also switch the production pause off.
    if (duration == 0) {
        if (CGdPlayerBase* owner = PlayerById(m_Player)) owner->FinishUnitUpgrade(id);
        m_RunningUpgrader = m_StartStep = m_EndStep = 0;
        return true;
    }
    m_StartStep = CGdTriggerManager::GetInstance().GetStep();
    // With step 1000 and a duration of 200 the research spans 1000 to 1200; RefundRest later
    // measures the unused part from these two values.
    m_EndStep = m_StartStep + duration;
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, duration, kResearchKey);
    CGdAspectBuildingUpgrade::PauseProduction(building, 1);
    building->AddListener(this, "CGdAspectUnitUpgrade::DoCmdBuildingUpgrade");
    return true;
}

int CGdAspectUnitUpgrade::Trigger(uint32_t) {
    // With nothing running the call has no effect, so no upgrade can be finished twice.
    if (m_RunningUpgrader == 0) return 1;
    if (CGdPlayerBase* player = PlayerById(m_Player)) player->FinishUnitUpgrade(m_RunningUpgrader);
    Finish();
    return 1;
}

void CGdAspectUnitUpgrade::Finish() {
    m_RunningUpgrader = m_StartStep = m_EndStep = 0;
    CGdAspectBuildingUpgrade::PauseProduction(GetOwner(), 0);
    // CancelUpgrade has already unhooked the listener when it gets here, hence the HasListener
    // test.
    if (CGdBuilding* building = GetBuilding(); building && building->HasListener(this)) building->RemoveListener(this);
}

// The refund needs the upgrade id and both steps, so Finish, which zeroes them, must come last.
void CGdAspectUnitUpgrade::CancelUpgrade() {
    if (m_RunningUpgrader == 0) return;
    if (CGdBuilding* building = GetBuilding(); building && building->HasListener(this)) building->RemoveListener(this);
    // Otherwise the pending key would still arrive and could finish a later research too early.
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    if (CGdPlayerBase* player = GetOwnerPlayer()) {
        player->RemoveUnitUpgrade(m_RunningUpgrader);
        const CResUnitUpgrade& record = CResMain::GetInstance().UnitUpgradeGet(m_RunningUpgrader);
        const uint32_t step = CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
        CGdAspectBuildingUpgrade::RefundRest(*player, PriceFor(*player, record), m_StartStep, m_EndStep, step);
    }
    Finish();
}

// Both building events may reach the same research; the second finds m_RunningUpgrader at 0 and
// does nothing, so the refund is paid once.
void CGdAspectUnitUpgrade::OnDestruction(CGdBuilding*, uint32_t) {
    CancelUpgrade();
}

void CGdAspectUnitUpgrade::OnBuildingDestroyed(CGdBuilding*) {
    CancelUpgrade();
}

void CGdAspectUnitUpgrade::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Player << m_RunningUpgrader << m_StartStep << m_EndStep;
}

void CGdAspectUnitUpgrade::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    // The order must match the reads in the loading constructor; a changed layout needs a new
    // kSaveVersion.
    out << kSaveVersion << m_Player << m_RunningUpgrader << m_StartStep << m_EndStep;
    if (links) links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), "CGdAspectUnitUpgrade::Save/Building");
}

void CGdAspectUnitUpgrade::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectUnitUpgrade #\n";
    CGdAspect::DebugDump(out);
    out << "Player: " << m_Player << "\n";
    out << "RunningUpgrader: " << m_RunningUpgrader << "\n";
    out << "StartStep: " << m_StartStep << "\n";
    out << "EndStep: " << m_EndStep << "\n";
    out << "# \\AspectUnitUpgrade #\n";
}
