#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "AiBuildingContractor.h"

class CAiTechTreeBranching;
class CResBuildingRTS;
class CResUnitUpgrade;

// The contractor of every building of a clan that is neither a resource nor a defense building
// ("Military"), with a branching tree. Its trunks run from a building that needs nothing of the tree down
// to what depends on it; a strategy drawn when the clan's AI starts picks the trunk, the contractor walks it
// to the next step not yet built and plans it, or proposes a unit upgrade to research instead. The Demonic
// race first tops up two goods and follows its own upgrade chain. Main thread only.
class CAiMilitaryBuilding : public CAiBuildingContractor {
public:
    static constexpr uint8_t kVersion = 3;
    enum EStrategy : uint32_t {
        STRATEGY_FAST = 1,
        STRATEGY_DEEP = 2,
        STRATEGY_FLAT = 3,
        STRATEGY_UNIT = 4,
    };
    // (Id, Upgrade), ascending by Id, then Upgrade.
    using Key = std::pair<uint32_t, uint32_t>;
    // Parent key → child keys in insertion order; built while the trunks are made, then discarded.
    using Graph = std::map<Key, std::vector<Key>>;
    // The Demonic race's upgrade flags, shared by every military contractor of the process: L58 to L60 note
    // upgrades seen on the race's buildings and are cleared when a military contractor is made new or the
    // AI data store goes (the map's end); X61, X62 and X64 are worked out anew in each Demonic decision.
    struct DemonicFlags {
        bool L58 = false, L59 = false, L60 = false;
        bool X61 = false, X62 = false, X64 = false;
    };

    // Name "Military", an empty branching tree, record version 3, a strategy drawn from the game-logic
    // generator; clears L58 to L60.
    explicit CAiMilitaryBuilding(const CGdEntityRef& clan);
    // The base record (a version-1 one brings a flat tree), then in save games the military record:
    // version 3 (strategy and the branching tree, unless a tree exists), versions 2 and 1 (older layouts,
    // read and dropped; Rebuild makes the tree), any other version nothing more. Throws the stream's
    // error on short data.
    CAiMilitaryBuilding(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The base bookkeeping; every trunk holding the key goes back to being built.
    void OnBuildingLost(uint32_t id, uint32_t upgrade, bool built) override;
    CAiBuildPlan Decide() override;
    // Every entry active with rank 1, and the trunks made again over the allowed buildings of the race.
    void EnableAll() override;
    // For a record without the branching tree (versions 1 and 2, or one whose base record brought a flat
    // tree): a new tree and trunks from the database, with the old flat tree's ranks and counters copied by
    // key. The construction chief runs it after loading.
    void Rebuild() override;
    // Adds an entry (a building that the race's resource or defense contractor owns, that is not allowed or
    // has no record, is left out) with the first unit it unlocks and splices it into the trunks.
    void AddEntry(uint32_t id, uint32_t upgrade, uint32_t rank);

    // Adds the building type and its upgrades to the tree (keys already there stay as they are) and their
    // edges to the graph.
    void AddBuilding(uint16_t type, const CResBuildingRTS& record, Graph& graph);
    // The trunk pass, once after every AddBuilding of a new contractor.
    void BuildTrunks(Graph& graph);
    // A unit upgrade to research, or 0.
    uint32_t ChooseResearch();

    static DemonicFlags& Demonic();
    static void ClearDemonicUpgradeFlags();

    uint32_t GetStrategy() const { return m_Strategy; }
    void SetStrategy(uint32_t strategy) { m_Strategy = strategy; }
    uint8_t GetRecordVersion() const { return m_RecordVersion; }
    const std::map<Key, std::vector<uint32_t>>& GetUnlocks() const { return m_Unlocks; }
    // The branching tree; null while the contractor holds none (or an old flat one).
    CAiTechTreeBranching* GetBranchingTree() const;

private:
    // The graph of every RTS building of the clan's race that is neither a resource nor a defense building
    // (and, with `allowedOnly`, that the data store allows).
    Graph BuildGraph(bool allowedOnly);
    // The trunk pass without the exclusions: unit links, edges, removed steps, hostile race, priorities.
    void MakeTrunks(Graph& graph);
    void LinkUnits();
    void AddTrunkEdges(Graph& graph);
    void Walk(Graph& graph, const Key& parent);
    void AddEdge(const Key& parent, const Key& child);
    void CutRemovedSteps();
    // Strategy 2 and the anti target when a hostile player or clan of race 3 is found; false otherwise.
    bool FindHostileRaceThree(Key& antiTarget);
    void AssignPriorities(const Key* antiTarget);
    void Splice(const Graph& graph, const Key& key);
    // The Demonic block: true when it decided (the plan may be the zero plan).
    bool DecideDemonic(CAiBuildPlan& plan);
    bool QualifiesForResearch(const CResUnitUpgrade& upgrade) const;

    uint32_t m_Strategy = STRATEGY_DEEP;
    std::map<Key, std::vector<uint32_t>> m_Unlocks;
    uint8_t m_RecordVersion = kVersion;
};
