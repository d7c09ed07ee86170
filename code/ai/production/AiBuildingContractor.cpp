/*
 * Keeps one clan's books on constructions and upgrades and checks whether another may be planned.
 * A construction raises the entry's Number and InBuild and the planned total when it starts;
 * joining the clan, finishing, being dropped or being lost then adjusts them, so these calls have
 * to arrive in matching pairs. Planning reads the tech tree, the clan's goods and the blackboard's
 * construction records and returns a plan without reserving or starting anything. The clan is
 * looked up by id at each use, and without a clan or a tree the checks refuse and the counts read
 * 0.
 */
#include "AiBuildingContractor.h"

#include <set>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiContractorWorld.h"
#include "AiTechTree.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "ResMain.h"

CAiBuildingContractor::CAiBuildingContractor(const CGdEntityRef& clan) : m_Clan(clan) {}

CAiBuildingContractor::CAiBuildingContractor(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links)
    : m_Clan(clan) {
    if (mode != kSaveGameMode) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion && version != 1) return;
    in >> m_NumberOfBuildings >> m_Planned >> m_ConstructsBuilt;
    // Version 1 holds the tree inside the base record. From version 2 on it is a separate record,
    // written by SaveFlatTree and read by LoadFlatTree.
    if (version == 1) {
        m_Tree = std::make_unique<CAiTechTree>();
        m_Tree->Load(in, mode, links);
    }
}

// Defined here because the header only declares the tree class, and unique_ptr needs the complete
// type to delete it.
CAiBuildingContractor::~CAiBuildingContractor() = default;

// --- records ---

void CAiBuildingContractor::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* /*links*/) const {
    if (mode != kSaveGameMode) return;
    out << kVersion << m_NumberOfBuildings << m_Planned << m_ConstructsBuilt;
}

void CAiBuildingContractor::SaveFlatTree(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    if (mode != kSaveGameMode) return;
    // This byte belongs to the flat-tree record and is the one LoadFlatTree checks; it is separate
    // from the contractor's own kVersion.
    out << uint8_t(CAiTechTree::kVersion);
    // Without a tree (a record that lacked one) an empty tree keeps the record readable.
    if (m_Tree)
        m_Tree->Save(out, mode, links);
    else
        CAiTechTree().Save(out, mode, links);
}

void CAiBuildingContractor::LoadFlatTree(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    if (mode != kSaveGameMode) return;
    uint8_t version = 0;
    in >> version;
    // A tree that is already there, such as one from a version 1 base record, is kept, and nothing
    // behind the version byte is read.
    if (version != CAiTechTree::kVersion || m_Tree) return;
    m_Tree = std::make_unique<CAiTechTree>();
    m_Tree->Load(in, mode, links);
}

// Covers the name and the clan reference too, which Save leaves out. The order of the fields is
// part of the checksum.
void CAiBuildingContractor::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_Name << m_NumberOfBuildings << m_Planned << m_ConstructsBuilt;
    m_Clan.Save(checksum);
    if (m_Tree) m_Tree->Crc(checksum);
}

void CAiBuildingContractor::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiBuildingContractor #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiBuildingContractor #\n";
    out << "Name: " << m_Name << "\n";
    out << "Number of Buildings: " << unsigned(m_NumberOfBuildings) << "\n";
    out << "Planned: " << unsigned(m_Planned) << "\n";
    out << "Constructs build: " << unsigned(m_ConstructsBuilt) << "\n";
    out << "Clan Id: " << unsigned(m_Clan.ID) << " Category: " << unsigned(m_Clan.Category) << "\n";
    if (m_Tree) m_Tree->Dump(out);
    out << "# \\CAiBuildingContractor #\n";
}

// --- the clan ---

CAiClan* CAiBuildingContractor::GetClan() const {
    // Resolving the id on every call avoids holding a pointer to a clan that may be gone. An id
    // that belongs to another type of entity gives null through the cast.
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CAiClan*>(CGdIdAdministration::GetInstance().GetEntity(m_Clan.ID));
}

CAiBlackboard* CAiBuildingContractor::GetBlackboard() const {
    CAiClan* clan = GetClan();
    return clan ? clan->GetBlackboard() : nullptr;
}

// --- bookkeeping ---

CAiTechTreeData* CAiBuildingContractor::OnConstructionStarted(uint32_t id, uint32_t upgrade) {
    CAiTechTreeData* entry = m_Tree ? m_Tree->FindEntry(id, upgrade) : nullptr;
    if (!entry) return nullptr;
    // Number rises at the start already, so it includes what is still being built. A first
    // construction gives Number 1 and InBuild 1; finishing it leaves Number 1 and InBuild 0.
    ++entry->Number;
    ++entry->InBuild;
    ++m_Planned;
    return entry;
}

// Takes back exactly what OnConstructionStarted added, for a construction that will not be
// completed.
CAiTechTreeData* CAiBuildingContractor::OnConstructionDropped(uint32_t id, uint32_t upgrade) {
    CAiTechTreeData* entry = m_Tree ? m_Tree->FindEntry(id, upgrade) : nullptr;
    if (!entry) return nullptr;
    Lower(entry->Number);
    Lower(entry->InBuild);
    Lower(m_Planned);
    return entry;
}

// Number stays, as it was raised at the start. The key uses upgrade 0, so only buildings end here;
// upgrades are settled in OnJoined.
CAiTechTreeData* CAiBuildingContractor::OnConstructionFinished(const CGdBuilding& building) {
    CAiTechTreeData* entry = m_Tree ? m_Tree->FindEntry(building.GetType(), 0) : nullptr;
    if (!entry) return nullptr;
    Lower(entry->InBuild);
    Lower(m_Planned);
    return entry;
}

CAiTechTreeData* CAiBuildingContractor::OnJoined(uint32_t id, uint32_t upgrade) {
    CAiTechTreeData* entry = m_Tree ? m_Tree->FindEntry(id, upgrade) : nullptr;
    if (!entry) return nullptr;
    ++m_ConstructsBuilt;
    // Nothing of this key is under way, so it came without a start and Number has to be raised
    // here.
    if (entry->InBuild == 0) {
        ++entry->Number;
        if (upgrade == 0) ++m_NumberOfBuildings;
    } else if (upgrade != 0) {
        // An upgrade is complete when it joins, so its plan is closed here. A planned building
        // keeps InBuild and m_Planned until OnConstructionFinished lowers them; lowering them here
        // as well would count it twice.
        Lower(m_Planned);
        Lower(entry->InBuild);
    } else {
        if (CAiBlackboard* board = GetBlackboard()) {
            board->TryToBuild = board->TryToBuild >= 1 ? board->TryToBuild - 1 : 0;
            CAiBlackboard::IntMap used;
            for (const auto& [good, amount] : SumCosts(CResMain::GetInstance().BuildingGetRTS(id).GetCosts()))
                used[int32_t(good)] = int32_t(amount);
            board->AddGoodsUsedBuilding(used);
        }
        ++m_NumberOfBuildings;
    }
    return entry;
}

void CAiBuildingContractor::OnBuildingLost(uint32_t id, uint32_t upgrade, bool built) {
    CAiTechTreeData* entry = m_Tree ? m_Tree->FindEntry(id, upgrade) : nullptr;
    if (!entry) return;
    Lower(m_ConstructsBuilt);
    if (upgrade == 0) Lower(m_NumberOfBuildings);
    Lower(entry->Number);
    // Dropping the record lifts the waiting time, so CanPlan no longer refuses a replacement as
    // too recent.
    if (CAiBlackboard* board = GetBlackboard()) board->ConstructionRecords.erase(int32_t(id));
    // A building lost before it was finished still counts as in build, and no finish will follow
    // to lower it.
    if (!built) Lower(entry->InBuild);
}

bool CAiBuildingContractor::HasEntry(uint32_t id, uint32_t upgrade) const {
    return m_Tree && m_Tree->Contains(id, upgrade);
}

uint32_t CAiBuildingContractor::GetNumber(uint32_t id, uint32_t upgrade) const {
    return m_Tree ? m_Tree->GetEntry(id, upgrade).Number : 0;
}

uint32_t CAiBuildingContractor::GetInBuild(uint32_t id, uint32_t upgrade) const {
    return m_Tree ? m_Tree->GetEntry(id, upgrade).InBuild : 0;
}

// The base class proposes nothing; derived contractors override this to make a choice.
CAiBuildPlan CAiBuildingContractor::Decide() {
    return CAiBuildPlan();
}

void CAiBuildingContractor::EnableAll() {
    if (m_Tree) m_Tree->EnableAll();
}

CAiTechTreeData* CAiBuildingContractor::OpenEntry(uint32_t id, uint32_t upgrade) {
    CAiTechTreeData* entry = m_Tree ? m_Tree->FindEntry(id, upgrade) : nullptr;
    if (entry) CAiTechTreeData::OpenRank(entry->Rank);
    return entry;
}

// --- planning ---

bool CAiBuildingContractor::IsGoodAvailable(int32_t shortageCheck, int32_t freeAmount) {
    // With a check of 1 even a free amount of -5 passes; with any other answer, 0 free fails and 1
    // passes.
    return shortageCheck == 1 || freeAmount >= 1;
}

std::map<uint32_t, uint32_t> CAiBuildingContractor::SumCosts(const CResCostList& costs) {
    std::map<uint32_t, uint32_t> sum;
    // A list may name a good more than once: entries of 3 and 2 for the same good become 5.
    for (const SResCost& cost : costs.GetEntries()) sum[cost.kind] += cost.amount;
    return sum;
}

bool CAiBuildingContractor::AreGoodsAvailable(const std::map<uint32_t, uint32_t>& costs) const {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return false;
    // Only the goods matter here, not the amounts: one free unit is enough for a cost of 10. An
    // empty cost list passes.
    for (const auto& [good, amount] : costs) {
        // Stock less reservation: a reservation above the stock leaves nothing free.
        const int32_t free = int32_t(clan->GetFreeGoods(good));
        if (!IsGoodAvailable(board->CheckGoodShortage(int32_t(good)), free)) return false;
    }
    return true;
}

uint32_t CAiBuildingContractor::CanPlan(uint32_t buildingType) {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    const CResBuildingRTS& record = CResMain::GetInstance().BuildingGetRTS(buildingType);
    // A missing clan leaves board null as well, so the first test also guards the use of clan. A
    // missing blackboard is therefore reported as unmet requirements.
    if (!board || !clan->HasRequiredBuildings(record.GetRequirements())) return CAN_PLAN_REQUIREMENTS;
    if (!AreGoodsAvailable(SumCosts(record.GetCosts()))) return CAN_PLAN_GOODS;
    auto it = board->ConstructionRecords.find(int32_t(buildingType));
    if (it != board->ConstructionRecords.end()) {
        // A record from step 1000 blocks the type up to step 3999 (difference 2999); at step 4000
        // the difference is 3000 and planning is open again. The unsigned subtraction stays right
        // when the step counter wraps.
        if (CGdTriggerManager::GetInstance().GetStep() - uint32_t(it->second) < kRetrySteps)
            return CAN_PLAN_TOO_RECENT;
        // The expired record is removed so that later calls skip the time test. This makes CanPlan
        // a changing call, not a pure query.
        board->ConstructionRecords.erase(it);
    }
    return CAN_PLAN;
}

CAiBuildPlan CAiBuildingContractor::PlanConstruction(uint32_t buildingType) {
    // CanPlan comes last because it may erase a construction record; a type that is absent or
    // inactive in the tree never gets that far.
    if (!m_Tree || !m_Tree->IsActive(buildingType, 0) || CanPlan(buildingType) != CAN_PLAN) return CAiBuildPlan();
    return CAiBuildPlan{CAiBuildPlan::KIND_CONSTRUCT, buildingType, 0, 1};
}

CAiBuildPlan CAiBuildingContractor::PlanUpgrade(uint32_t upgradeId) {
    CAiClan* clan = GetClan();
    if (!clan) return CAiBuildPlan();
    const CResBuildingUpgrade& record = CResMain::GetInstance().BuildingUpgradeGet(upgradeId);
    std::set<uint32_t> buildings;
    clan->GetBuildingsOfType(buildings, record.GetBuilding());
    // The costs are the same for every building, so one check before the loop is enough.
    if (!AreGoodsAvailable(SumCosts(record.GetCosts()))) return CAiBuildPlan();
    // The set is ordered, so the lowest id that qualifies wins and the same state leads to the
    // same choice.
    for (uint32_t id : buildings) {
        CGdBuilding* building = AiStandingBuilding(id);
        CGdAspectBuildingUpgrade* upgrades = building ? AiUpgradeAspectOf(*building) : nullptr;
        // A running upgrader of 0 means the building is idle. An id without a standing building or
        // without an upgrade aspect is passed over, and the search goes on.
        if (upgrades && upgrades->GetRunningUpgrader() == 0 && !upgrades->HasUpgrade(upgradeId) &&
            upgrades->CanUpgrade(upgradeId))
            return CAiBuildPlan{CAiBuildPlan::KIND_UPGRADE, upgradeId, id, 1};
    }
    return CAiBuildPlan();
}
