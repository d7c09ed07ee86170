#pragma once

// Group orders on the real path maps of a 32 × 32-tile world with buildings and resources: the square model
// of the footprint tests (a work place 3 units in front) for a free main hall and a temple costing 50 of good
// 1, a stone deposit of good 1, and player members that walk, work or fight.

#include <string>
#include <vector>

#include "GdBuildingFootprintTestKit.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobsGoto.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdPathWorldTestKit.h"
#include "ResMeshCache.h"

namespace group_order_test {
enum : uint16_t {
    kMainHall = footprint_test::kHall,  // the race's main building: takes every good
    kTemple = 140,
    kStone = 701,
};

class GroupOrderWorld : public PathWorldFigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        Write("square.drs", footprint_test::QuadDrs(-1.0f, -1.0f, 1.0f, 1.0f, true));
        const std::string square = (dir.Path() / "square").string();
        std::vector<FmtResChunk> tables = FigureTables();
        tables.push_back(ResChunk(9008, 4,
                                  {footprint_test::Rts(footprint_test::Base(kMainHall, square)),
                                   footprint_test::Rts(footprint_test::Base(kTemple, square), {{1, 50}})}));
        tables.push_back(ResChunk(9015, 2, {ResourceRecord(kStone, 1, 100)}));
        return tables;
    }
    void SetUp() override {
        PathWorldFigureTest::SetUp();
        IGdJobs::Set(nullptr);
        IGdAiRules::Set(&rules);
        player = NewPlayer(1);
    }
    void TearDown() override {
        PathWorldFigureTest::TearDown();
        IGdAiRules::Set(nullptr);
        CResMeshCache::DestroyTheInstance();
    }

    // A member of the player at the ground point: a worker (Task 1) or a warrior.
    CGdFigure* Worker(float x, float z) {
        return CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), player->GetID(), Unit(kWorkerUnit, 2),
                                            CGdFigure::TASK_WORKER, 1, 0);
    }
    CGdFigure* Soldier(float x, float z) {
        return CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), player->GetID(), Unit(kWarriorUnit, 2),
                                            CGdFigure::TASK_WARRIOR, 1, 0);
    }
    CGdBuilding* Building(uint16_t type, float x, float z, bool built) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, type, false, 1, player->GetID(), built, 1);
    }
    static CGdObjectResource* Stone(float x, float z) {
        return CreateResource(kStone, CMatVector3(x, 0.0f, z), 0.0f, 100, 100, 1);
    }

    // The chain of the type among the figure's chains (running or queued).
    template <typename T = CGdJobChain>
    static const T* ChainOf(const CGdFigure& figure, uint32_t type) {
        const CGdJobManager& jobs = figure.GetJobManager();
        for (size_t i = 0; i < jobs.GetJobChainCount(); ++i) {
            if (jobs.GetJobChain(i)->GetType() == type) return dynamic_cast<const T*>(jobs.GetJobChain(i));
        }
        return nullptr;
    }
    static const CGdJobChainGoto* GotoOf(const CGdFigure& figure) {
        return ChainOf<CGdJobChainGoto>(figure, CGdJobChain::CHAIN_GOTO);
    }
    static std::vector<CMatVector2> Route(const CGdFigure& figure) {
        const CGdJobChainGoto* walk = GotoOf(figure);
        return walk ? walk->GetWayPoints().GetPoints() : std::vector<CMatVector2>();
    }
    static float Distance(const CMatVector2& a, const CMatVector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

    footprint_test::HallRules rules;
    CGdPlayer* player = nullptr;
};
}  // namespace group_order_test
