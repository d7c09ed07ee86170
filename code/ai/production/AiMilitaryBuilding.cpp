/*
 * Plans the military side of a clan's buildings as trunks, chains of steps that lead from a
 * required building or upgrade to what depends on it. AddBuilding turns database requirements into
 * a graph of parent and child keys, and MakeTrunks links units, folds the graph into trunks and
 * gives them priorities. Afterwards losses, script actions and newly opened entries change the
 * trunks in place. Contractors loaded from older records have no trunks until Rebuild has run. The
 * demonic upgrade flags are shared by all contractors of this kind.
 */
#include "AiMilitaryBuilding.h"

#include <algorithm>
#include <set>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiContractorWorld.h"
#include "AiDataStore.h"
#include "AiRaceTables.h"
#include "AiTechTree.h"
#include "AiTechTreeBranching.h"
#include "BaseStream.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "ResMain.h"

namespace {

constexpr uint32_t kAiMilitaryHostileRace = 3;
constexpr uint32_t kAiMilitaryAntiAbility = 102;
constexpr uint32_t kAiMilitaryHostileFlag = 10;

uint16_t AiMilitaryRandom(uint16_t limit) {
    return CGdRandomGenerator::GetInstance().GetRandom().Next(limit);
}

void AiMilitaryClearOnStoreEnd() {
    CAiMilitaryBuilding::ClearDemonicUpgradeFlags();
}

// The flags must not outlive the map: a savegame's contractors are loaded, not made new.
void AiMilitaryRegisterCleanUp() {
    // Registers the clean-up once per process, however many contractors are made or loaded.
    static bool registered = false;
    if (registered) return;
    registered = true;
    CAiDataStore::AddCleanUp(&AiMilitaryClearOnStoreEnd);
}

// The values are dropped, but they have to be read so that the stream stands at the next field.
void AiMilitarySkipPairs(CBaseStreamInput& in) {
    const uint32_t count = BaseReadCount(in, 8);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t a = 0, b = 0;
        in >> a >> b;
    }
}

// n times: a pair, k and k pairs, one word.
void AiMilitarySkipChains(CBaseStreamInput& in) {
    const uint32_t count = BaseReadCount(in, 16);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t a = 0, b = 0;
        in >> a >> b;
        AiMilitarySkipPairs(in);
        in >> a;
    }
}

}  // namespace

// --- life cycle and records ---

CAiMilitaryBuilding::DemonicFlags& CAiMilitaryBuilding::Demonic() {
    // One set for the whole process, not one per contractor, so clearing it for one clan clears it
    // for all.
    static DemonicFlags flags;
    return flags;
}

void CAiMilitaryBuilding::ClearDemonicUpgradeFlags() {
    DemonicFlags& flags = Demonic();
    flags.L58 = flags.L59 = flags.L60 = false;
}

CAiMilitaryBuilding::CAiMilitaryBuilding(const CGdEntityRef& clan) : CAiBuildingContractor(clan) {
    AiMilitaryRegisterCleanUp();
    m_Name = "Military";
    m_Tree = std::make_unique<CAiTechTreeBranching>();
    // A draw of 60 gives the flat strategy in most modes but the fast one in mode 3, which has no
    // flat share. A hostile clan or player of the race sought in FindHostileRaceThree later
    // overrides the draw.
    const uint16_t x = AiMilitaryRandom(100);
    if (AiGameMode() == 3)
        m_Strategy = x < 80 ? STRATEGY_FAST : STRATEGY_DEEP;
    else
        m_Strategy = x < 50 ? STRATEGY_FAST : x < 75 ? STRATEGY_FLAT : STRATEGY_DEEP;
    ClearDemonicUpgradeFlags();
}

CAiMilitaryBuilding::CAiMilitaryBuilding(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CAiBuildingContractor(clan, in, mode, links) {
    AiMilitaryRegisterCleanUp();
    // Version 0 stays for records of other modes, which makes Rebuild create the tree.
    m_RecordVersion = 0;
    if (mode != kSaveGameMode) return;
    in >> m_RecordVersion;
    if (m_RecordVersion == kVersion) {
        in >> m_Strategy;
        // Only read when the base record brought no tree. A flat tree from there is kept for now,
        // and Rebuild carries its entries over.
        if (!m_Tree) {
            m_Tree = std::make_unique<CAiTechTreeBranching>();
            m_Tree->Load(in, mode, links);
        }
    } else if (m_RecordVersion == 2) {
        // The contents of the two older layouts are not used, since Rebuild derives the trunks
        // from the database again.
        AiMilitarySkipPairs(in);
        AiMilitarySkipChains(in);
    } else if (m_RecordVersion == 1) {
        AiMilitarySkipPairs(in);
        AiMilitarySkipPairs(in);
        AiMilitarySkipChains(in);
        uint32_t word = 0;
        in >> word;
    }
}

void CAiMilitaryBuilding::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CAiBuildingContractor::Save(out, mode, links);
    // Other modes end with the base record, exactly where the loading constructor stops reading.
    if (mode != kSaveGameMode) return;
    out << kVersion << m_Strategy;
    // A contractor that has not been rebuilt yet writes an empty tree, so the record stays readable.
    if (const CAiTechTreeBranching* tree = GetBranchingTree())
        tree->Save(out, mode, links);
    else
        CAiTechTreeBranching().Save(out, mode, links);
}

CAiTechTreeBranching* CAiMilitaryBuilding::GetBranchingTree() const {
    // Null for a missing tree and for a flat one alike, so callers can use it to ask whether this
    // contractor has trunks to work on.
    return dynamic_cast<CAiTechTreeBranching*>(m_Tree.get());
}

// --- the trunks ---

void CAiMilitaryBuilding::AddBuilding(uint16_t type, const CResBuildingRTS& record, Graph& graph) {
    if (!GetBranchingTree()) return;
    CAiTechTreeBranching& tree = *GetBranchingTree();
    // Only new keys: a removed entry stays removed (SetEntry would revive it).
    const auto add = [&tree](uint32_t id, uint32_t upgrade) {
        if (!tree.Contains(id, upgrade)) tree.SetEntry(id, upgrade, 1);
    };
    add(type, 0);
    const CResRequirements& needs = record.GetRequirements();
    // A required upgrade wins over a required building. A building that needs upgrade 7 and
    // building 3 is placed under {7, 1} and not under {3, 0}.
    if (!needs.GetRequiredIds().empty())
        graph[{needs.GetRequiredIds().front(), 1}].push_back({type, 0});
    else if (!needs.GetRequiredBuildings().empty())
        graph[{needs.GetRequiredBuildings().front(), 0}].push_back({type, 0});
    for (const CResBuildingUpgrade& upgrade : record.GetUpgrades()) {
        const CResRequirements& upgradeNeeds = upgrade.GetRequirements();
        const Key child{upgrade.GetID(), 1};
        // An upgrade follows another upgrade only if it names required buildings as well as
        // required ids; in all other cases it hangs under its own building.
        if (!upgradeNeeds.GetRequiredBuildings().empty() && !upgradeNeeds.GetRequiredIds().empty())
            graph[{upgradeNeeds.GetRequiredIds().front(), 1}].push_back(child);
        else
            graph[{upgrade.GetBuilding(), 0}].push_back(child);
        add(upgrade.GetID(), 1);
    }
}

void CAiMilitaryBuilding::BuildTrunks(Graph& graph) {
    if (!GetBranchingTree()) return;
    // The graph is used up by this: its lists are empty afterwards. The clan's exclusions are
    // applied last, on finished trunks.
    MakeTrunks(graph);
    CAiClan* clan = GetClan();
    if (!clan) return;
    if (const CAiDataStore::TechTreeList* excluded = CAiDataStore::Instance().GetTechTreeEntries(clan->GetName()))
        for (const auto& [id, upgrade] : *excluded) m_Tree->RemoveEntry(uint32_t(id), uint32_t(upgrade));
}

void CAiMilitaryBuilding::MakeTrunks(Graph& graph) {
    // Comes first because both the search for the anti unit and the priorities read the unit ids
    // set here. Priorities come last, as they need the final trunks.
    LinkUnits();
    AddTrunkEdges(graph);
    CutRemovedSteps();
    Key anti;
    const bool found = FindHostileRaceThree(anti);
    // A key of {0, 0} means that the hostile race is there but no entry unlocks a fitting unit;
    // the priorities are then given as if none had been found.
    AssignPriorities(found && anti != Key{0, 0} ? &anti : nullptr);
}

void CAiMilitaryBuilding::LinkUnits() {
    CAiClan* clan = GetClan();
    if (!clan) return;
    CAiTechTreeBranching& tree = *GetBranchingTree();
    const uint32_t race = clan->GetFraction();
    const auto link = [&](const Key& key, uint32_t unit) {
        // An entry holds one unit, so the last one linked to it stays. The list in m_Unlocks keeps
        // them all, even for keys not in the tree yet, which lets AddEntry find a unit later.
        if (auto* entry = tree.FindBranchEntry(key.first, key.second)) entry->UnitId = unit;
        m_Unlocks[key].push_back(unit);
    };
    for (const auto& [id, unit] : CResMain::GetInstance().GetUnitsRTS()) {
        if (unit.GetFaction() != race || AiIsSpecialUnit(id)) continue;
        const CResRequirements& needs = unit.GetRequirements();
        // A unit that needs upgrades is linked to those only; its required buildings count just
        // when it names no upgrade.
        if (!needs.GetRequiredIds().empty()) {
            for (uint16_t upgrade : needs.GetRequiredIds()) link({upgrade, 1}, id);
        } else {
            for (uint16_t building : needs.GetRequiredBuildings()) link({building, 0}, id);
        }
    }
}

void CAiMilitaryBuilding::AddTrunkEdges(Graph& graph) {
    // Walk only touches keys that exist already, so it adds nothing to the graph during this loop.
    for (const auto& node : graph) Walk(graph, node.first);
}

void CAiMilitaryBuilding::Walk(Graph& graph, const Key& parent) {
    // The list is taken before the children are walked, so that a cycle in the database's requirements
    // ends at a parent already being walked.
    std::vector<Key> children = std::move(graph[parent]);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; the end of a
    // cycle depends on that.
    graph[parent].clear();
    for (const Key& child : children) {
        // Going down first lets chains grow from their far end. For A over B over C, the edge B-C
        // makes trunk {B, C}, and A-B then turns it into {A, B, C}. Starting at B gives the same
        // trunk.
        if (graph.count(child)) Walk(graph, child);
        AddEdge(parent, child);
    }
}

// Puts the parent in front of every trunk that holds the child, or opens a new trunk. With B in
// {B, C} and {B, D}, adding A above B yields {A, B, C} and {A, B, D}.
void CAiMilitaryBuilding::AddEdge(const Key& parent, const Key& child) {
    using Step = CAiTechTreeBranching::Step;
    const Step p{parent.first, parent.second};
    const Step c{child.first, child.second};
    bool found = false;
    for (CAiTechTreeBranching::CAiTechTreeTrunk& trunk : GetBranchingTree()->Trunks()) {
        // A child that occurs twice in a trunk brings its parent in twice.
        const auto times = std::count(trunk.Steps.begin(), trunk.Steps.end(), c);
        if (times == 0) continue;
        found = true;
        trunk.Steps.insert(trunk.Steps.begin(), size_t(times), p);
    }
    if (found) return;
    CAiTechTreeBranching::CAiTechTreeTrunk trunk;
    trunk.State = CAiTechTreeBranching::CAiTechTreeTrunk::STATE_NEW;
    trunk.Steps = {p, c};
    GetBranchingTree()->Trunks().push_back(std::move(trunk));
}

void CAiMilitaryBuilding::CutRemovedSteps() {
    CAiTechTreeBranching& tree = *GetBranchingTree();
    // The walk has emptied every list of the graph, so removing a chain comes down to removing its key.
    std::vector<CAiTechTreeBranching::Step> removed;
    for (const auto& trunk : tree.Trunks())
        for (const auto& step : trunk.Steps) {
            const CAiTechTreeData* entry = tree.FindEntry(step.Id, step.Upgrade);
            if (entry && entry->IsRemoved()) removed.push_back(step);
        }
    for (const auto& step : removed) tree.RemoveEntry(step.Id, step.Upgrade);
}

// Returns whether a hostile player or clan of that race exists, and if so switches to the deep
// strategy. The target is the first tree entry whose unit has the ability, or {0, 0} when there is
// none.
bool CAiMilitaryBuilding::FindHostileRaceThree(Key& antiTarget) {
    CAiClan* clan = GetClan();
    if (!clan) return false;
    const CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    const auto hostileRaceThree = [&](uint32_t category) {
        bool found = false;
        CGdEntityIterator it(category);
        while (CGdEntity* entity = it.Next()) {
            const auto* player = dynamic_cast<const CGdPlayerBase*>(entity);
            if (!player) continue;
            const auto relation = uint8_t(teams.GetRelation(clan->GetTeam(), player->GetTeam()));
            if ((relation & 0x80) && player->GetFraction() == kAiMilitaryHostileRace) {
                found = true;
                // The blackboard flag is raised for players only; a hostile clan changes strategy
                // and target without it.
                if (category == CGdEntity::CATEGORY_PLAYER && clan->GetBlackboard())
                    clan->GetBlackboard()->SetFlag(kAiMilitaryHostileFlag, 1);
            }
        }
        return found;
    };
    // Clans are searched only when no player matched.
    if (!hostileRaceThree(CGdEntity::CATEGORY_PLAYER) && !hostileRaceThree(CGdEntity::CATEGORY_CLAN)) return false;
    m_Strategy = STRATEGY_DEEP;
    antiTarget = {0, 0};
    const CResMain& db = CResMain::GetInstance();
    for (const auto& entry : GetBranchingTree()->Data()) {
        if (entry.UnitId == 0 || !db.UnitRTSExists(entry.UnitId)) continue;
        if (db.UnitGetRTS(entry.UnitId).GetAbilities().Has(kAiMilitaryAntiAbility)) {
            antiTarget = {entry.Id, entry.Upgrade};
            break;
        }
    }
    return true;
}

void CAiMilitaryBuilding::AssignPriorities(const Key* antiTarget) {
    CAiTechTreeBranching& tree = *GetBranchingTree();
    for (auto& trunk : tree.Trunks()) {
        // Overrides a priority given earlier, while the test below leaves all others that are
        // already set alone.
        if (antiTarget && trunk.HasStep({antiTarget->first, antiTarget->second})) trunk.Priority = 0;
        if (trunk.Priority != -1) continue;
        const uint32_t unit =
            trunk.Steps.empty() ? 0 : tree.GetBranchEntry(trunk.Steps.front().Id, trunk.Steps.front().Upgrade).UnitId;
        // A trunk whose first step unlocks a unit gets 1. The others get a random value of at
        // least 10, so a draw of 25 gives 35, and they never share the number of the first two
        // groups.
        trunk.Priority = unit != 0 ? 1 : int32_t(AiMilitaryRandom(90)) + 10;
    }
}

// Not a mere query: AddBuilding also enters missing buildings and upgrades into the tree. Without
// a blackboard or a branching tree the graph comes back empty.
CAiMilitaryBuilding::Graph CAiMilitaryBuilding::BuildGraph(bool allowedOnly) {
    Graph graph;
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board || !GetBranchingTree()) return graph;
    const uint32_t race = clan->GetFraction();
    const CAiDataStore& store = CAiDataStore::Instance();
    for (const auto& [id, record] : CResMain::GetInstance().GetBuildingsRTS()) {
        const auto type = uint16_t(id);
        if (record.GetFaction() != race || board->IsResourceBuilding(type) || board->IsDefenseBuilding(type)) continue;
        if (allowedOnly && !store.IsBuildingAllowed(record)) continue;
        AddBuilding(type, record, graph);
    }
    return graph;
}

// --- changes after the start ---

void CAiMilitaryBuilding::OnBuildingLost(uint32_t id, uint32_t upgrade, bool built) {
    CAiBuildingContractor::OnBuildingLost(id, upgrade, built);
    CAiTechTreeBranching* tree = GetBranchingTree();
    if (!tree) return;
    using Trunk = CAiTechTreeBranching::CAiTechTreeTrunk;
    for (Trunk& trunk : tree->Trunks()) {
        if (!trunk.HasStep({id, upgrade})) continue;
        // Under the deep strategy a finished trunk falls back to begun, under the others to new. A
        // reopened trunk keeps its state, and a begun one becomes new under any strategy.
        if (m_Strategy == STRATEGY_DEEP && trunk.State == Trunk::STATE_FINISHED)
            trunk.State = Trunk::STATE_BEGUN;
        else if (trunk.State != Trunk::STATE_REOPENED)
            trunk.State = Trunk::STATE_NEW;
    }
}

void CAiMilitaryBuilding::EnableAll() {
    if (!GetBranchingTree()) return;
    // Done before the cut below, which takes out the steps whose entries still count as removed.
    m_Tree->EnableAll();
    Graph graph = BuildGraph(true);
    AddTrunkEdges(graph);
    CutRemovedSteps();
}

void CAiMilitaryBuilding::AddEntry(uint32_t id, uint32_t upgrade, uint32_t rank) {
    CAiTechTreeBranching* tree = GetBranchingTree();
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!tree || !board) return;
    if (upgrade == 0) {
        // The id comes from a script: one without a record is left out rather than reported.
        const auto& records = CResMain::GetInstance().GetBuildingsRTS();
        auto record = records.find(id);
        if (record == records.end() || board->IsResourceBuilding(uint16_t(id)) ||
            board->IsDefenseBuilding(uint16_t(id)) || !CAiDataStore::Instance().IsBuildingAllowed(record->second))
            return;
    }
    auto unlocks = m_Unlocks.find({id, upgrade});
    // An upgrade or building that unlocks nothing is entered with unit 0.
    const uint32_t unit = unlocks == m_Unlocks.end() || unlocks->second.empty() ? 0 : unlocks->second.front();
    tree->AddEntryWithUnit(id, upgrade, rank, unit);
    // Built without the filter for allowed buildings, so the new key also finds parents and
    // children that the filter would leave out.
    const Graph graph = BuildGraph(false);
    if (!graph.empty()) Splice(graph, {id, upgrade});
}

// Fits one key into the existing trunks without making them anew. It goes in front of its children
// if any trunk has them; otherwise it goes behind its parents.
void CAiMilitaryBuilding::Splice(const Graph& graph, const Key& key) {
    using Trunk = CAiTechTreeBranching::CAiTechTreeTrunk;
    using Step = CAiTechTreeBranching::Step;
    std::list<Trunk>& trunks = GetBranchingTree()->Trunks();
    const Step k{key.first, key.second};
    std::vector<Key> parents;
    for (const auto& [parent, children] : graph)
        if (std::find(children.begin(), children.end(), key) != children.end()) parents.push_back(parent);

    auto own = graph.find(key);
    if (own != graph.end()) {
        bool inserted = false;
        for (const Key& child : own->second) {
            const Step ch{child.first, child.second};
            for (Trunk& trunk : trunks) {
                bool received = false;
                for (size_t i = 0; i < trunk.Steps.size(); ++i) {
                    if (!(trunk.Steps[i] == ch)) continue;
                    trunk.Steps.insert(trunk.Steps.begin() + std::ptrdiff_t(i), k);
                    // The child has moved one place on. Without this step the loop would meet it
                    // again and insert without end: inserted at 1, the child sits at 2, and the
                    // search goes on at 3.
                    ++i;
                    received = true;
                }
                if (!received) continue;
                inserted = true;
                // A finished trunk now has an open step again, so it goes back to begun.
                if (trunk.State == Trunk::STATE_FINISHED) trunk.State = Trunk::STATE_BEGUN;
            }
        }
        if (inserted) return;
        // None of its children is in a trunk and nothing leads to it, so the key starts a trunk of
        // its own.
        if (parents.empty()) {
            Trunk trunk;
            trunk.State = Trunk::STATE_NEW;
            trunk.Steps = {k};
            trunks.push_back(std::move(trunk));
            return;
        }
    }
    bool split = false;
    for (const Key& parent : parents) {
        const Step q{parent.first, parent.second};
        for (Trunk& trunk : trunks) {
            auto at = std::find(trunk.Steps.begin(), trunk.Steps.end(), q);
            if (at == trunk.Steps.end()) continue;
            // The trunk already goes on past the parent and is left as it is. For a trunk {A, B},
            // a key under B gives {A, B, key}, while a key under A opens a second trunk {A, key}.
            if (at + 1 != trunk.Steps.end()) {
                split = true;
                continue;
            }
            trunk.Steps.push_back(k);
            if (trunk.State == Trunk::STATE_FINISHED) trunk.State = Trunk::STATE_BEGUN;
        }
        // Added after the loop over the trunks, so that the new one is not visited by the same
        // pass.
        if (split) {
            Trunk trunk;
            trunk.State = Trunk::STATE_NEW;
            trunk.Steps = {q, k};
            trunks.push_back(std::move(trunk));
        }
    }
}

void CAiMilitaryBuilding::Rebuild() {
    // Records of versions 1 and 2 hold no branching tree; a current record without one (its base record
    // brought a flat tree) is rebuilt as well, else the contractor could never plan again.
    if (m_RecordVersion >= kVersion && GetBranchingTree()) return;
    std::vector<CAiTechTreeData> kept;
    // Copied before the old tree is replaced in the next line, which destroys it.
    if (auto* flat = dynamic_cast<CAiTechTree*>(m_Tree.get())) kept = flat->GetEntries();
    m_Tree = std::make_unique<CAiTechTreeBranching>();
    Graph graph = BuildGraph(true);
    MakeTrunks(graph);
    CAiTechTreeBranching& tree = *GetBranchingTree();
    for (const CAiTechTreeData& old : kept) {
        CAiTechTreeData* entry = tree.FindEntry(old.Id, old.Upgrade);
        // Entries that the database no longer yields for this contractor are dropped with their
        // counts.
        if (!entry) continue;
        // The new tree knows only the database, so rank, counts and removal are taken over from
        // the old entries; otherwise buildings already standing or in build would be forgotten.
        entry->Rank = old.Rank;
        entry->Number = old.Number;
        entry->InBuild = old.InBuild;
        if (old.IsRemoved()) tree.RemoveEntry(old.Id, old.Upgrade);
    }
    // Marks the record as current, so that another call returns at the top and leaves the trunks
    // as they are.
    m_RecordVersion = kVersion;
}
