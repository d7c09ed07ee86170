/*
 * Proposes the next defense building or defense upgrade from a flat tree that is saved right after
 * the base record. Each decision sorts the tree, then checks every entry against the clan's
 * buildings and the database requirements.
 */
#include "AiDefenseBuilding.h"

#include <set>

#include "AiClan.h"
#include "AiContractorWorld.h"
#include "AiTechTree.h"
#include "GdAspectBuildingUpgrade.h"
#include "ResMain.h"

CAiDefenseBuilding::CAiDefenseBuilding(const CGdEntityRef& clan) : CAiBuildingContractor(clan) {
    m_Name = "Defense";
    m_Tree = std::make_unique<CAiTechTree>();
}

CAiDefenseBuilding::CAiDefenseBuilding(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CAiBuildingContractor(clan, in, mode, links) {
    // Has to follow the base record, in the order Save writes them.
    LoadFlatTree(in, mode, links);
}

void CAiDefenseBuilding::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CAiBuildingContractor::Save(out, mode, links);
    SaveFlatTree(out, mode, links);
}

CAiBuildPlan CAiDefenseBuilding::Decide() {
    auto* tree = static_cast<CAiTechTree*>(m_Tree.get());
    CAiClan* clan = GetClan();
    if (!tree || !clan) return CAiBuildPlan();
    tree->SortByRank();
    const CResMain& db = CResMain::GetInstance();
    CAiBuildPlan current;
    for (const CAiTechTreeData& entry : tree->GetEntries()) {
        if (entry.IsRemoved()) continue;
        if (entry.Upgrade != 0) {
            if (m_NumberOfBuildings < kBuildingsBeforeUpgrades) continue;
            std::set<uint32_t> buildings;
            clan->GetBuildingsOfType(buildings, db.BuildingUpgradeGet(entry.Id).GetBuilding());
            // Number is compared with the count of buildings of the upgraded type: with 4 recorded
            // and 4 standing there is none left to upgrade.
            if (entry.Number >= buildings.size()) continue;
            for (uint32_t id : buildings) {
                CGdBuilding* building = AiStandingBuilding(id);
                CGdAspectBuildingUpgrade* upgrades = building ? AiUpgradeAspectOf(*building) : nullptr;
                // Passes over buildings that are unfinished, dead, without upgrades or already
                // have this one.
                if (!upgrades || upgrades->HasUpgrade(entry.Id)) continue;
                current = PlanUpgrade(entry.Id);
                if (current.Id != 0) return current;
            }
        } else if (entry.Number < kMaxBuildings &&
                   clan->HasRequiredBuildings(db.BuildingGetRTS(entry.Id).GetRequirements())) {
            // No return here: a later entry may still replace this plan, and a later upgrade that
            // can be planned goes ahead of it.
            current = PlanConstruction(entry.Id);
        }
    }
    return current;
}
