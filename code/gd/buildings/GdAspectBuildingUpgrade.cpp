/*
 * Runs the research of upgrades in a building, one at a time. DoCmdBuildingUpgrade checks with
 * CanUpgrade, takes the goods, marks the upgrade as running and sets a delayed trigger; Trigger
 * then finishes it through ApplyUpgrade, or CancelRunningUpgrade stops it and refunds part of the
 * cost. While m_RunningUpgrader is not 0 the building's unit production is paused and the aspect
 * listens to the building, so that its destruction cancels the research. Finished upgrades also
 * count for the player in m_Player and move along when SetPlayer changes it.
 */
#include "GdAspectBuildingUpgrade.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityFactory.h"
#include "GdAspectSpellMemory.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdAspectUnitUpgrade.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayerBase.h"
#include "GdTriggerManager.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"

namespace {
constexpr uint32_t kCapCountedUpgrade = 65;
constexpr uint32_t kCapFirstPart = 61;
constexpr uint32_t kCapSecondPart = 62;
constexpr uint32_t kNoRequirementUpgrades[] = {61, 62, 64};

// Step 0 stands in when no trigger manager exists.
uint32_t CurrentUpgradeStep() {
    return CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
}

}  // namespace

// One counter for the whole process, not per building. From -1 it lets CanUpgrade pass twice,
// going to 0 and then 1, and refuses from there on.
int32_t& CGdAspectBuildingUpgrade::SpecialUpgradeCounter() {
    static int32_t counter = -1;
    return counter;
}

void CGdAspectBuildingUpgrade::RefundRest(CGdPlayerBase& player, const CResCostList& costs, uint32_t startStep,
                                          uint32_t endStep, uint32_t step) {
    // Unsigned differences keep a research across the step counter's wrap whole; a damaged save game with an
    // empty span or a step outside it refunds nothing instead of dividing by zero or going negative.
    const uint32_t span = endStep - startStep;
    // Widened to 64 bits before multiplying, since a long research times 100 could overflow 32
    // bits.
    const uint64_t done = uint64_t(uint32_t(step - startStep)) * 100u;
    uint64_t percent = span == 0 ? 100 : done / span;
    if (percent > 100) percent = 100;
    const float keep = float(double(100 - percent) * 0.01);
    for (const SResCost& cost : costs.GetEntries()) {
        // The refund is rounded down to tens. For a cost of 250, start 100, end 300 and step 150,
        // 25 percent is done, 0.75 is kept, 250 * 0.75 * 0.1 = 18.75 is cut to 18, and 180 goes
        // back.
        const double rest = std::trunc(double(cost.amount) * double(keep) * 0.1);
        player.AddGood(cost.kind, uint32_t(rest) * 10);
    }
}

CGdAspectBuildingUpgrade::CGdAspectBuildingUpgrade(CGdEntity& building, uint32_t playerId)
    : CGdAspect(building, TYPE_BUILDING_UPGRADE), m_Player(playerId) {}

CGdAspectBuildingUpgrade::CGdAspectBuildingUpgrade(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                                   CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_BUILDING_UPGRADE, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error(
            "CGdAspectBuildingUpgrade::CGdAspectBuildingUpgrade: save, unhandled version! (Version: " +
            std::to_string(version) + " / Current: 1\n");
    }
    uint16_t count = 0;
    in >> m_Player >> m_RunningUpgrader >> m_StartStep >> m_EndStep >> count;
    // Each entry takes 5 bytes, a 4-byte ID and a status byte; a count too large for the rest of
    // the stream is caught before the loop.
    BaseRequireBytes(in, count, 5);
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        uint8_t status = 0;
        in >> id >> status;
        m_Upgrades[id] = status;
    }
    if (links) {
        // Listeners first, then the link to the building, in the same order as Save writes them.
        links->LoadSourceInfo(&m_Listeners, "CGdAspectBuildingUpgrade::Constructor");
        links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdAspectBuildingUpgrade::Load/Building");
    }
}

CGdAspectBuildingUpgrade::~CGdAspectBuildingUpgrade() {
    // The building must not keep a pointer to a listener that is being destroyed.
    StopListeningToBuilding();
    RemoveFromPlayer(m_Player);
}

CGdBuilding* CGdAspectBuildingUpgrade::GetBuilding() const {
    return dynamic_cast<CGdBuilding*>(GetOwner());
}

CGdPlayerBase* CGdAspectBuildingUpgrade::GetOwnerPlayer() const {
    // Goes by the building's present owner, who pays for a research and gets its refund. The
    // finished upgrades are credited to m_Player instead, so the two look-ups are not
    // interchangeable.
    const CGdBuilding* building = GetBuilding();
    return building ? CGdPlayerBase::FindPlayer(building->GetOwnerID()) : nullptr;
}

void CGdAspectBuildingUpgrade::StopListeningToBuilding() {
    // The HasListener test lets finishing, cancelling and destruction all call this, whether or
    // not a research was being listened for.
    if (CGdBuilding* building = GetBuilding(); building && building->HasListener(this)) building->RemoveListener(this);
}

void CGdAspectBuildingUpgrade::PauseProduction(CGdEntity* building, int32_t paused) {
    if (!building) return;
    if (auto* production = static_cast<CGdAspectUnitProductionRTS*>(building->GetAspect(TYPE_UNIT_PRODUCTION_RTS))) {
        production->SetPaused(paused);
    }
}

int32_t CGdAspectBuildingUpgrade::GetUpgradeState(uint32_t id) const {
    auto it = m_Upgrades.find(id);
    // 0 means the upgrade is neither running nor finished here.
    return it == m_Upgrades.end() ? 0 : it->second;
}

bool CGdAspectBuildingUpgrade::CanUpgrade(uint32_t id) {
    if (HasUpgrade(id) || m_RunningUpgrader != 0) return false;
    const CGdBuilding* building = GetBuilding();
    // The building record takes a 16-bit ID; without this limit 65537 would be cut to 1 and pass
    // as another upgrade.
    if (!building || id > 0xFFFF) return false;
    const CResMain& db = CResMain::GetInstance();
    if (!building->GetRecordRTS().HasUpgrade(uint16_t(id))) return false;
    const CResBuildingUpgrade& record = db.BuildingUpgradeGet(id);
    const CGdPlayerBase* player = GetOwnerPlayer();
    for (const SResCost& cost : record.GetCosts().GetEntries()) {
        // Without a player the stock counts as 0, so any cost above 0 refuses the upgrade.
        if ((player ? player->GetGoodAmount(cost.kind) : 0) < cost.amount) return false;
    }
    // Upgrades 61, 62 and 64 skip the test for required buildings but must still be affordable.
    // The others need a player to test against.
    if (std::find(std::begin(kNoRequirementUpgrades), std::end(kNoRequirementUpgrades), id) ==
        std::end(kNoRequirementUpgrades)) {
        if (!player || !player->HasRequiredBuildings(record.GetRequirements())) return false;
    }
    // The limit applies to upgrade 65 once 61 and 62 are both finished in this building; before
    // that the counter is left alone.
    if (id == kCapCountedUpgrade && GetUpgradeState(kCapFirstPart) == STATUS_FINISHED &&
        GetUpgradeState(kCapSecondPart) == STATUS_FINISHED) {
        int32_t& counter = SpecialUpgradeCounter();
        if (counter >= 1) return false;
        ++counter;
    }
    // Upgrade 56 builds on 55, and 57 on 54; the earlier one must be finished in this same
    // building, a running one is not enough.
    if (id == 56 && GetUpgradeState(55) != STATUS_FINISHED) return false;
    if (id == 57 && GetUpgradeState(54) != STATUS_FINISHED) return false;
    const auto* units = static_cast<const CGdAspectUnitUpgrade*>(building->GetAspect(TYPE_UNIT_UPGRADE));
    // A unit upgrade in progress at the same building blocks this one too.
    return !units || units->GetRunningUpgrader() == 0;
}

bool CGdAspectBuildingUpgrade::DoCmdBuildingUpgrade(uint32_t id) {
    if (CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_EDITOR) {
        // The editor adds finished upgrades for free; the building applies them when the map is played.
        if (HasUpgrade(id)) return true;
        m_Upgrades[id] = STATUS_FINISHED;
        m_Listeners.Notify([this, id](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeStarted(this, id); });
        m_Listeners.Notify([this](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeFinished(this); });
        return true;
    }
    if (!CanUpgrade(id)) return false;
    // CanUpgrade has refused a missing building, so the pointer can be dereferenced.
    CGdBuilding& building = *GetBuilding();
    const CResBuildingUpgrade& record = CResMain::GetInstance().BuildingUpgradeGet(id);
    if (CGdPlayerBase* player = GetOwnerPlayer()) {
        // The full price is taken at the start; a cancelled research gets its share back through
        // RefundRest.
        for (const SResCost& cost : record.GetCosts().GetEntries())
            player->TakeGood(cost.kind, cost.amount, 2, building.GetID());
    }
    const uint32_t duration = StepsOf(record.GetWord1());
    // An upgrade without duration finishes on the spot: no trigger, no pause in production and no
    // listening to the building. Listeners still hear of a start and a finish, in that order.
    if (duration == 0) {
        // Marked as finished before ApplyUpgrade, because the building recomputes its strength
        // from the finished upgrades and would otherwise miss this one.
        m_Upgrades[id] = STATUS_FINISHED;
        ApplyUpgrade(building, id);
        m_Listeners.Notify([this, id](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeStarted(this, id); });
        m_Listeners.Notify([this](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeFinished(this); });
        return true;
    }
    m_Upgrades[id] = STATUS_RUNNING;
    m_RunningUpgrader = id;
    m_StartStep = CurrentUpgradeStep();
    // The sum may wrap past the largest step; RefundRest works with differences and copes with
    // that.
    m_EndStep = m_StartStep + duration;
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, duration, kResearchKey);
    PauseProduction(GetOwner(), 1);
    m_Listeners.Notify([this, id](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeStarted(this, id); });
    // From here on the building's destruction reaches OnDestruction or OnBuildingDestroyed and
    // cancels the research.
    building.AddListener(this, "CGdAspectBuildingUpgrade::DoCmdBuildingUpgrade");
    return true;
}

int CGdAspectBuildingUpgrade::Trigger(uint32_t) {
    // A trigger that arrives with nothing running changes nothing.
    if (m_RunningUpgrader == 0) return 1;
    // Copied because the field is cleared below; the status is again set before ApplyUpgrade so
    // that the recomputation includes it.
    const uint32_t id = m_RunningUpgrader;
    m_Upgrades[id] = STATUS_FINISHED;
    if (CGdBuilding* building = GetBuilding()) ApplyUpgrade(*building, id);
    // Cleared before the listeners are told, so they find the aspect idle and production resumed.
    m_RunningUpgrader = m_StartStep = m_EndStep = 0;
    PauseProduction(GetOwner(), 0);
    m_Listeners.Notify([this](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeFinished(this); });
    StopListeningToBuilding();
    return 1;
}

void CGdAspectBuildingUpgrade::ApplyUpgrade(CGdBuilding& building, uint32_t id) {
    const CResBuildingUpgrade& record = CResMain::GetInstance().BuildingUpgradeGet(id);
    // The player's share is skipped when m_Player names no player; the building still gets its own
    // effects.
    if (CGdPlayerBase* player = CGdPlayerBase::FindPlayer(m_Player)) {
        player->AddBuildingUpgrade(id);
        player->AddWarriorLimit(record.GetWarriorLimit());
    }
    // The building's strength is recomputed from its record and all finished upgrades: setting the bare bonus
    // as the new base value would leave an upgraded building weaker than before.
    if ((record.GetHealthBonus() != 0 && building.HasAspect(TYPE_HEALTH)) ||
        (record.GetArmorBonus() != 0 && building.HasAspect(TYPE_ARMOR_CLASS))) {
        building.ApplyUpgrades();
    }
    if (auto* memory = static_cast<CGdAspectSpellMemory*>(building.GetAspect(TYPE_SPELL_MEMORY))) {
        for (const auto& entry : record.GetSpellManager().GetEntries()) {
            // A word3 other than 0 grants the spell, 0 takes it away. word2 holds the bits of a
            // float, not a whole number: 0x3F800000 is read as 1.0.
            if (entry.word3 != 0) {
                memory->AddSpell(entry.spell, std::bit_cast<float>(entry.word2), 0);
            } else {
                memory->RemoveSpell(entry.spell);
            }
        }
    }
    for (uint32_t ability : record.GetAbilities().GetIds()) CGdAbilityFactory::GetInstance().Create(&building, ability);
}

// Enters an upgrade as finished without cost or checks, and without telling the listeners. The
// status comes first, as ApplyUpgrade depends on it.
void CGdAspectBuildingUpgrade::AddFinishedUpgrade(uint32_t id, CGdBuilding& building) {
    m_Upgrades[id] = STATUS_FINISHED;
    ApplyUpgrade(building, id);
}

// Credits the player's part alone; health, armor, spells and abilities belong to the building and
// are not applied a second time. A running upgrade is left out until it finishes.
void CGdAspectBuildingUpgrade::ApplyToPlayer(uint32_t playerId) {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(playerId);
    if (!player) return;
    const CResMain& db = CResMain::GetInstance();
    for (const auto& [id, status] : m_Upgrades) {
        if (status != STATUS_FINISHED) continue;
        player->AddBuildingUpgrade(id);
        player->AddWarriorLimit(db.BuildingUpgradeGet(id).GetWarriorLimit());
    }
}

void CGdAspectBuildingUpgrade::RemoveFromPlayer(uint32_t playerId) {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(playerId);
    // The destructor comes through here too, possibly after the resource database is gone, and the
    // warrior limits could not be looked up then.
    if (!player || !CResMain::HasInstance()) return;
    const CResMain& db = CResMain::GetInstance();
    for (const auto& [id, status] : m_Upgrades) {
        if (status != STATUS_FINISHED) continue;
        // The building's own ID goes along, which AddBuildingUpgrade does not get.
        player->RemoveBuildingUpgrade(id, GetOwnerRef().ID);
        player->DecWarriorLimit(db.BuildingUpgradeGet(id).GetWarriorLimit());
    }
}

void CGdAspectBuildingUpgrade::SetPlayer(uint32_t playerId) {
    const uint32_t previous = m_Player;
    m_Player = playerId;
    // The set of upgrades does not change in between, so the new player is credited with the same
    // finished upgrades that the previous one loses.
    RemoveFromPlayer(previous);
    ApplyToPlayer(m_Player);
}

void CGdAspectBuildingUpgrade::RemoveUpgrade(uint32_t id) {
    // An ID that is not listed is ignored, and listeners hear nothing.
    if (!m_Upgrades.erase(id)) return;
    m_Listeners.Notify([this, id](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeRemoved(this, id); });
}

void CGdAspectBuildingUpgrade::CancelRunningUpgrade() {
    if (m_RunningUpgrader == 0) return;
    // Told first, while m_RunningUpgrader and the steps still describe the research being
    // cancelled.
    m_Listeners.Notify([this](CGdAspectBuildingUpgradeListener& l) { l.OnUpgradeCancelled(this); });
    StopListeningToBuilding();
    // A trigger left behind would fire at the old end step and could finish a later research too
    // early.
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    // Without its entry the upgrade counts as not researched and can be started again.
    m_Upgrades.erase(m_RunningUpgrader);
    if (CGdPlayerBase* player = GetOwnerPlayer()) {
        // Uses the running ID and both steps, so it has to come before they are cleared.
        RefundRest(*player, CResMain::GetInstance().BuildingUpgradeGet(m_RunningUpgrader).GetCosts(),
                   m_StartStep, m_EndStep, CurrentUpgradeStep());
    }
    m_RunningUpgrader = m_StartStep = m_EndStep = 0;
    PauseProduction(GetOwner(), 0);
}

// Both destruction events lead to the same cancellation; whichever comes second finds nothing
// running and does not refund again.
void CGdAspectBuildingUpgrade::OnDestruction(CGdBuilding*, uint32_t) {
    CancelRunningUpgrade();
}

void CGdAspectBuildingUpgrade::OnBuildingDestroyed(CGdBuilding*) {
    CancelRunningUpgrade();
}

void CGdAspectBuildingUpgrade::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Player << m_RunningUpgrader << m_StartStep << m_EndStep;
    // The status is narrowed to one byte, as in the save record, but no count is written.
    for (const auto& [id, status] : m_Upgrades) checksum << id << uint8_t(status);
}

void CGdAspectBuildingUpgrade::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    // The constructor reads these fields in exactly this order; a change here needs the same
    // change there and a new version. The count has 16 bits.
    out << kSaveVersion << m_Player << m_RunningUpgrader << m_StartStep << m_EndStep << uint16_t(m_Upgrades.size());
    for (const auto& [id, status] : m_Upgrades) out << id << uint8_t(status);
    if (links) {
        m_Listeners.SaveLinks(*links, "CGdAspectBuildingUpgrade::Save");
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), "CGdAspectBuildingUpgrade::Save/Building");
    }
}

void CGdAspectBuildingUpgrade::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectBuildingUpgrade #\n";
    CGdAspect::DebugDump(out);
    out << "Player: " << m_Player << "\n";
    out << "RunningUpgrader: " << m_RunningUpgrader << "\n";
    out << "StartStep: " << m_StartStep << "\n";
    out << "EndStep: " << m_EndStep << "\n";
    for (const auto& [id, status] : m_Upgrades) {
        out << "Upgrade: " << id << "\n";
        out << "Status: " << status << "\n";
    }
    out << "# \\AspectBuildingUpgrade #\n";
}
