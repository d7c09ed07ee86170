/*
 * Plays a 3000-step game of one computer clan from a fixed random seed, condenses it into a single
 * record, then plays it again and demands the same record. Play sets up the map, the clan, its
 * heaps and workers, runs the clock, reads the results and then tears down the shared instances,
 * so that one test can play two games in a row. The economy is real except for the jobs, which the
 * fixture replaces and which count deliveries and work orders.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AiConstruction.h"
#include "AiProductionTestKit.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdRandomGenerator.h"
#include "GdWorld.h"

namespace {
constexpr uint16_t kSoakTiles = 256;
constexpr uint32_t kSoakSteps = 3000;
constexpr uint16_t kStoneHeap = 611;
constexpr uint16_t kSilverHeap = 612;
constexpr uint16_t kHeap = 2000;

// What one game left behind.
struct SSoakResult {
    uint32_t crc = 0;
    std::string dump;
    uint32_t built = 0;      // the clan's finished buildings
    uint32_t workers = 0;    // its workers alive
    uint32_t delivered = 0;  // goods its workers brought in
    uint32_t workOrders = 0;
};

// A computer clan of the Realm with construction on a 256-tile map: its main building and barracks, six
// workers, heaps of goods 1 and 4 around the base; the jobs do their work at once.
class AiClanSoakTest : public AiProductionTest {
protected:
    AiClanSoakTest() {
        aiProdBuildTotal = 1000;
        aiProdMainUnits = {kWorkerUnit};
    }
    // Registers the two heap types that Play places, so that their ids stand for goods 1 and 4.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = AiProductionTest::Tables();
        tables.push_back(
            ResChunk(9015, 2, {ResourceRecord(kStoneHeap, 1, 100), ResourceRecord(kSilverHeap, 4, 100)}));
        return tables;
    }
    void SetUp() override {
        AiProductionTest::SetUp();
        IGdJobs::Set(&working);
    }

    SSoakResult Play(uint32_t seed) {
        // The counters live in the fixture and outlast a game. Without this reset the second game
        // would add to the first one's figures and the comparison of deliveries would fail.
        working.workOrders = working.delivered = 0;
        Admin().AddEntity(new CGdWorld(kSoakTiles, kSoakTiles));
        const float extent = Admin().GetWorld()->GetWorldSizeXMeter();
        // The influence grid and the quad tree must both fit this map: the grid takes its size in
        // metres, the tree in tiles.
        CAiInfluenceMapGrid::ExchangeInstance(std::make_unique<CAiInfluenceMapGrid>(extent, extent));
        CGdEntityQuadTree::DestroyInstance();
        CGdEntityQuadTree::CreateInstance(kSoakTiles, kSoakTiles);
        // Seeded before the clan is created, so that the draws of its creation repeat as well.
        CGdRandomGenerator::GetInstance().GetRandom().Seed(seed);

        CAiClan* clan = NewAiProdClan("Builders", kAiProdRace, 0, false);
        clan->SetGood(kGold, 300);
        clan->SetGood(kStone, 300);
        clan->SetGood(kAiProdSilverGood, 0);
        clan->SetWorkerLimit(40);
        const float cx = extent / 2.0f, cz = extent / 2.0f;
        AiProdServeEveryRadius(
            *CreateBuilding(CMatVector3(cx, 0.0f, cz), 0.0f, kAiProdMain, false, 1, clan->GetID(), true, 2));
        CreateBuilding(CMatVector3(cx + 20.0f, 0.0f, cz), 0.0f, kAiProdDefense, false, 1, clan->GetID(), true,
                       2);
        // The map's deposits are counted when the clan starts.
        for (int i = 0; i < 8; ++i) {
            // The distance runs from 12 (i = 0) to 33 (i = 7) in steps of 3, which gives one row
            // of eight heaps per good.
            const float d = 12.0f + 3.0f * float(i);
            CreateResource(kStoneHeap, CMatVector3(cx - d, 0.0f, cz + 10.0f), 0.0f, kHeap, kHeap, 1);
            CreateResource(kSilverHeap, CMatVector3(cx + 10.0f, 0.0f, cz + d), 0.0f, kHeap, kHeap,
                           kAiProdSilverGood);
        }
        clan->Activate();
        for (int i = 0; i < 6; ++i)
            CGdFigure::CreateAndRegister(CMatVector3(cx - 5.0f + float(i), 0.0f, cz - 8.0f), clan->GetID(),
                                         Unit(kWorkerUnit, 2), CGdFigure::TASK_WORKER, 2, 0);
        RunTo(kSoakSteps);

        SSoakResult result;
        CBaseChecksum32 crc;
        clan->Crc(crc);
        result.crc = crc.GetRegister();
        CBaseStringTextOutput text;
        clan->DebugDump(text);
        result.dump = text.GetText();
        std::set<uint32_t> buildings;
        clan->GetAllBuildings(buildings);
        for (uint32_t id : buildings) {
            const auto* building = dynamic_cast<const CGdBuilding*>(Admin().GetEntity(id));
            // Construction sites are in the clan's list too, so only buildings that report
            // themselves finished count.
            if (building && building->IsBuilt()) ++result.built;
        }
        result.workers = clan->GetWorkerCount();
        result.delivered = working.delivered;
        result.workOrders = working.workOrders;

        // From here on the clan must not be used. The result holds copies of the checksum, the
        // dump and the counts.
        Admin().Clear();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CAiInfluenceMapResource::DestroyInstance();
        CAiDataStore::DestroyInstance();
        return result;
    }

    AiWorkingJobs working;
};
}  // namespace

TEST_F(AiClanSoakTest, A3000StepGameGathersBuildsAndProducesAndPlaysTheSameTwice) {
    const SSoakResult first = Play(4711);
    // The economy ran: goods came in, constructions were finished, workers were trained.
    EXPECT_GT(first.delivered, 0u);
    EXPECT_GT(first.workOrders, 0u);
    // The game starts with two buildings and six workers, so only higher numbers show that the
    // clan added some itself.
    EXPECT_GT(first.built, 2u);
    EXPECT_GT(first.workers, 6u);

    const SSoakResult again = Play(4711);
    EXPECT_EQ(again.crc, first.crc);
    EXPECT_EQ(again.dump, first.dump);
    EXPECT_EQ(again.built, first.built);
    EXPECT_EQ(again.delivered, first.delivered);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the dump opens with the clan's own checksum.
    EXPECT_EQ(first.dump.rfind("# CAiClan #\nCrc: " + std::to_string(first.crc) + "\n", 0), 0u);
}
