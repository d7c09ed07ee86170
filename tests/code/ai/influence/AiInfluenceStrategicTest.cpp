/*
 * Exercises the strategic influence maps of both kinds: entities are counted into grid cells,
 * Spread turns the counts into influence on nearby cells, and one layer survives a save game. Each
 * test installs a grid before it builds a map, since Index and LayerOf read the cell layout from
 * the grid singleton. Spread also depends on the blocked flags of the shared resource map, so
 * tests with obstacles set those flags first. Its results are compared with AiModelSpread, which
 * repeats the arithmetic in plain loops, while the record tests compare exact bytes.
 */
#include <string>

#include "AiInfluenceMapStrategic.h"
#include "AiInfluenceTestKit.h"
#include "BaseMemoryStream.h"

namespace {
using Friendly = CAiInfluenceMapStrategicFriendly;
using Hostile = CAiInfluenceMapStrategicHostile;

// Pointer and size are both passed because a record contains zero bytes, at which a plain C string
// would end.
std::string AiStrategicSaved(const CAiInfluenceMap& map, int mode) {
    CBaseMemoryStreamOutput out;
    map.Save(out, mode);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Besides loading, this checks that the map consumed the whole record, since leftover bytes would
// shift whatever follows in a save game. A stream that cannot tell its remaining length counts as
// one byte left and fails too.
void AiStrategicLoad(CAiInfluenceMap& map, const std::string& bytes, int mode) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    map.Load(in, mode);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
}

// Copies the four bytes as they lie in memory, so expected records follow the byte order of the
// machine running the test.
std::string AiU32(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// Linear congruential generator that wraps modulo 2^32. Its low bits repeat after short periods,
// so ten are shifted out and 22 remain for the caller's remainders. A fixed start value gives the
// same cells on each run.
uint32_t AiStrategicNextRandom(uint32_t& state) {
    state = state * 22695477u + 1u;
    return state >> 10;
}
}  // namespace

TEST_F(AiInfluenceTest, OneWorkerSpreadsOverTheFriendlyTerritory) {
    UseGrid(5, 5);
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    map.AddEntity(*NewFigureAt(2, 2, 1));
    EXPECT_EQ(map.GetValue(2u, 2u, Friendly::LAYER_WORKERS), 1);
    // Each worker weighs 100 and each step passes on 0.4 of the neighbour, truncated. The first
    // sweep gives (3,2) 100 * 0.4 = 40 and (4,2) 40 * 0.4 = 16. The sweep back adds 6 to (4,2)
    // from itself, making 22, then 8 to (3,2), making 48. Later steps read already updated cells,
    // which is why the four neighbours end up with different values.
    map.Spread(0.4f, 2);

    EXPECT_EQ(map.GetValue(2u, 2u, Friendly::LAYER_TERRITORY), 280);
    EXPECT_EQ(map.GetValue(1u, 2u, Friendly::LAYER_TERRITORY), 257);
    EXPECT_EQ(map.GetValue(2u, 1u, Friendly::LAYER_TERRITORY), 261);
    EXPECT_EQ(map.GetValue(2u, 3u, Friendly::LAYER_TERRITORY), 266);
    EXPECT_EQ(map.GetValue(3u, 2u, Friendly::LAYER_TERRITORY), 265);
    EXPECT_EQ(map.GetValue(0u, 0u, Friendly::LAYER_TERRITORY), 55);
    EXPECT_EQ(map.GetValue(4u, 4u, Friendly::LAYER_TERRITORY), 70);
    AiCellModel source = EmptyModel(5, 5);
    source[2][2] = 1;
    EXPECT_EQ(LayerOf(map, Friendly::LAYER_TERRITORY), AiModelSpread(source, EmptyModel(5, 5), 0.4f, 2));
    // A second spread starts from nothing again.
    map.Spread(0.4f, 2);
    // Without a reset the second run would add to the 280 already there.
    EXPECT_EQ(map.GetValue(2u, 2u, Friendly::LAYER_TERRITORY), 280);
}

TEST_F(AiInfluenceTest, BlockedCellsReceiveButDoNotPassOn) {
    UseGrid(5, 5);
    CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
    // Flag 1 lets a cell receive but not pass on. The whole column is closed, so no way round it
    // is left.
    for (uint32_t z = 0; z < 5; ++z) resources.SetValue(Index(3, z), CAiInfluenceMapResource::LAYER_BLOCKED, 1);
    // Flag 2 shuts a cell off completely: it neither gains nor passes on.
    resources.SetValue(Index(1, 2), CAiInfluenceMapResource::LAYER_BLOCKED, 2);
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    map.SetValue(Index(2, 2), Friendly::LAYER_WORKERS, 1);
    map.Spread(0.4f, 2);

    EXPECT_EQ(map.GetValue(1u, 2u, Friendly::LAYER_TERRITORY), 0);  // untouched
    EXPECT_GT(map.GetValue(0u, 2u, Friendly::LAYER_TERRITORY), 0);  // reached around it
    for (uint32_t z = 0; z < 5; ++z) {
        EXPECT_GT(map.GetValue(3u, z, Friendly::LAYER_TERRITORY), 0) << z;
        // Column 4 can gain from column 3, which passes nothing on, or from its own cells, which
        // start at 0 and so stay there.
        EXPECT_EQ(map.GetValue(4u, z, Friendly::LAYER_TERRITORY), 0) << z;
    }
    AiCellModel source = EmptyModel(5, 5);
    source[2][2] = 1;
    const AiCellModel blocked = LayerOf(resources, CAiInfluenceMapResource::LAYER_BLOCKED);
    EXPECT_EQ(LayerOf(map, Friendly::LAYER_TERRITORY), AiModelSpread(source, blocked, 0.4f, 2));
}

TEST_F(AiInfluenceTest, HostileMapSpreadsWorkersAndWarriorsApart) {
    uint32_t state = 110;
    UseGrid(9, 6);
    CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_HOSTILE);
    AiCellModel warriors = EmptyModel(9, 6);
    AiCellModel workers = EmptyModel(9, 6);
    for (uint32_t x = 0; x < 9; ++x) {
        for (uint32_t z = 0; z < 6; ++z) {
            const uint32_t roll = AiStrategicNextRandom(state);
            // Remainders 0 to 3 of 7 leave the cell open; the others draw 0, 1 or 2, so all three
            // flag values can occur next to each other.
            resources.SetValue(Index(x, z), CAiInfluenceMapResource::LAYER_BLOCKED, uint16_t(roll % 7 < 4 ? 0 : roll % 3));
            // Crowds large enough to saturate.
            warriors[x][z] = roll % 5 == 0 ? roll % 9 : roll % 11 == 0 ? 700 : 0;
            workers[x][z] = roll % 4 == 1 ? roll % 6 : 0;
            map.SetValue(Index(x, z), Hostile::LAYER_WARRIORS, uint16_t(warriors[x][z]));
            map.SetValue(Index(x, z), Hostile::LAYER_WORKERS, uint16_t(workers[x][z]));
        }
    }
    // A value in a layer that Spread does not own; it must come through unchanged.
    map.SetValue(Index(4, 4), Hostile::LAYER_KEPT, 0x4);
    map.Spread(0.4f, 3);
    const AiCellModel blocked = LayerOf(resources, CAiInfluenceMapResource::LAYER_BLOCKED);
    EXPECT_EQ(LayerOf(map, Hostile::LAYER_WARRIOR_INFLUENCE), AiModelSpread(warriors, blocked, 0.4f, 3));
    EXPECT_EQ(LayerOf(map, Hostile::LAYER_WORKER_INFLUENCE), AiModelSpread(workers, blocked, 0.4f, 3));
    EXPECT_EQ(map.GetValue(4u, 4u, Hostile::LAYER_KEPT), 0x4);
}

// Task 1 counts as a worker and task 4 as a warrior. Buildings go into the worker layer, and
// objects such as the crate are ignored.
TEST_F(AiInfluenceTest, EntitiesAreCountedByTaskAndCategory) {
    UseGrid(5, 5);
    CAiInfluenceMapStrategic friendly(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    CAiInfluenceMapStrategic hostile(CAiInfluenceMapStrategic::KIND_HOSTILE);
    CGdFigure* worker = NewFigureAt(1, 1, 1);
    CGdFigure* warrior = NewFigureAt(1, 1, 4);
    TestPlaced building(CGdEntity::CATEGORY_BUILDING, CMatVector3(Mid(3), 0.0f, Mid(0)));
    TestPlaced crate(CGdEntity::CATEGORY_OBJECT, CMatVector3(Mid(3), 0.0f, Mid(0)));
    for (CAiInfluenceMapStrategic* map : {&friendly, &hostile}) {
        map->AddEntity(*worker);
        map->AddEntity(*warrior);
        // Adding does not check for duplicates: the same figure entered twice counts as 2.
        map->AddEntity(*warrior);
        map->AddEntity(building);
        map->AddEntity(crate);
    }
    EXPECT_EQ(friendly.GetValue(1u, 1u, Friendly::LAYER_WORKERS), 1);
    EXPECT_EQ(friendly.GetValue(1u, 1u, Friendly::LAYER_WARRIORS), 2);
    // Building and crate share this cell, so 1 shows that the crate added nothing.
    EXPECT_EQ(friendly.GetValue(3u, 0u, Friendly::LAYER_WORKERS), 1);
    EXPECT_EQ(hostile.GetValue(1u, 1u, Hostile::LAYER_WORKERS), 1);
    EXPECT_EQ(hostile.GetValue(1u, 1u, Hostile::LAYER_WARRIORS), 2);
    EXPECT_EQ(hostile.GetValue(3u, 0u, Hostile::LAYER_WORKERS), 1);
    CBaseMemoryStreamOutput sum;
    friendly.Crc(sum);
    // 200 bytes: four for each of the 25 cells in two layers.
    EXPECT_EQ(sum.GetSize(), 4u * 25u * 2u);

    // Removal where it stood before a move, at its position, and once more than it was entered.
    friendly.RemoveEntityAt(*warrior, Mid(1), Mid(1));
    friendly.RemoveEntity(*warrior);
    // Third removal for a count of 2. The count has to stop at 0, as an unsigned cell would
    // otherwise wrap to a huge crowd.
    friendly.RemoveEntity(*warrior);
    EXPECT_EQ(friendly.GetValue(1u, 1u, Friendly::LAYER_WARRIORS), 0);
    hostile.RemoveEntityAt(building, Mid(4), Mid(4));  // never entered there
    EXPECT_EQ(hostile.GetValue(4u, 4u, Hostile::LAYER_WORKERS), 0);
    EXPECT_EQ(hostile.GetValue(3u, 0u, Hostile::LAYER_WORKERS), 1);
}

TEST_F(AiInfluenceTest, EntityOnTheFarEdgeLandsInTheLastCell) {
    // Built from world size: 56 / 11.2 gives five cells a side. A position of exactly 56 divides
    // to index 5, one past the last cell, and has to be pulled back to 4.
    CAiInfluenceMapGrid::ExchangeInstance(std::make_unique<CAiInfluenceMapGrid>(56.0f, 56.0f));
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    TestPlaced building(CGdEntity::CATEGORY_BUILDING, CMatVector3(56.0f, 0.0f, 56.0f));
    map.AddEntity(building);
    EXPECT_EQ(map.GetValue(4u, 4u, Friendly::LAYER_WORKERS), 1);
    EXPECT_EQ(map.GetValueAtWorld(56.0f, 56.0f, Friendly::LAYER_WORKERS), 1);
}

TEST_F(AiInfluenceTest, PathSearchesReadZeroOutsideTheMap) {
    UseGrid(3, 2);
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_HOSTILE);
    map.SetValue(Index(2, 1), Hostile::LAYER_WARRIOR_INFLUENCE, 12);
    // Through the interface the coordinates are plain ints, so a search may step off the grid,
    // even to -1, and read 0 instead of checking bounds itself.
    const IAiInfluenceMap& seen = map;
    EXPECT_EQ(seen.GetValue(2, 1, Hostile::LAYER_WARRIOR_INFLUENCE), 12);
    EXPECT_EQ(seen.GetValue(3, 1, Hostile::LAYER_WARRIOR_INFLUENCE), 0);
    EXPECT_EQ(seen.GetValue(2, 2, Hostile::LAYER_WARRIOR_INFLUENCE), 0);
    EXPECT_EQ(seen.GetValue(-1, 0, Hostile::LAYER_WARRIOR_INFLUENCE), 0);
    // The cell is valid here but the layer number is not, and that reads 0 as well.
    EXPECT_EQ(seen.GetValue(2, 1, 5), 0);
}

TEST_F(AiInfluenceTest, SaveGameKeepsOnlyTheKeptLayer) {
    UseGrid(2, 2);
    CAiInfluenceMapStrategic friendly(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    friendly.SetValue(1, Friendly::LAYER_KEPT, 3);
    friendly.SetValue(3, Friendly::LAYER_KEPT, 0xFFFF);
    friendly.SetValue(0, Friendly::LAYER_WORKERS, 9);
    friendly.SetValue(0, Friendly::LAYER_TERRITORY, 90);
    const std::string saved = AiStrategicSaved(friendly, 2);
    // Two version bytes, the cell count, then each kept value widened to 32 bits: 2 + 4 + 16 = 22
    // bytes. Workers and territory are absent.
    EXPECT_EQ(saved, std::string("\x01\x01", 2) + AiU32(4) + AiU32(0) + AiU32(3) + AiU32(0) + AiU32(0xFFFF));
    EXPECT_EQ(AiStrategicSaved(friendly, 1), "");

    CAiInfluenceMapStrategic copy(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    AiStrategicLoad(copy, saved, 2);
    EXPECT_EQ(LayerOf(copy, Friendly::LAYER_KEPT), LayerOf(friendly, Friendly::LAYER_KEPT));
    EXPECT_EQ(LayerOf(copy, Friendly::LAYER_WORKERS), EmptyModel(2, 2));
    EXPECT_EQ(LayerOf(copy, Friendly::LAYER_TERRITORY), EmptyModel(2, 2));

    CAiInfluenceMapStrategic hostile(CAiInfluenceMapStrategic::KIND_HOSTILE);
    hostile.SetValue(2, Hostile::LAYER_KEPT, 0x6);
    CAiInfluenceMapStrategic hostileCopy(CAiInfluenceMapStrategic::KIND_HOSTILE);
    AiStrategicLoad(hostileCopy, AiStrategicSaved(hostile, 2), 2);
    // Index 2 reads back as cell (1, 0) because cells are numbered column by column: x * 2 + z on
    // this grid.
    EXPECT_EQ(hostileCopy.GetValue(1u, 0u, Hostile::LAYER_KEPT), 0x6);
}

TEST_F(AiInfluenceTest, LoadingTakesWhatTheVersionsAllow) {
    UseGrid(2, 2);
    struct SLoadCase {
        const char* name;
        std::string bytes;
        std::vector<uint32_t> kept;  // cells 0 to 3 afterwards
    };
    // A version mismatch ends reading at that byte and leaves the cells at 0. With a different
    // cell count, the cells both sides have are filled; surplus values are still read, since
    // AiStrategicLoad demands an empty stream, and then dropped. 0x10007 keeps its low 16 bits, 7.
    const std::vector<SLoadCase> cases = {
        {"other map version", std::string("\x02", 1), {0, 0, 0, 0}},
        {"other store version", std::string("\x01\x02", 2), {0, 0, 0, 0}},
        {"fewer cells", std::string("\x01\x01", 2) + AiU32(2) + AiU32(5) + AiU32(6), {5, 6, 0, 0}},
        {"more cells, low 16 bits",
         std::string("\x01\x01", 2) + AiU32(5) + AiU32(0x10007) + AiU32(1) + AiU32(2) + AiU32(3) + AiU32(4),
         {7, 1, 2, 3}},
    };
    for (const SLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
        AiStrategicLoad(map, c.bytes, 2);
        for (uint32_t cell = 0; cell < 4; ++cell) {
            EXPECT_EQ(map.GetValue(cell / 2, cell % 2, Friendly::LAYER_KEPT), c.kept[cell]) << cell;
        }
    }
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    // Announces four cells but carries one value, so the load runs out of data and must throw.
    const std::string truncated = std::string("\x01\x01", 2) + AiU32(4) + AiU32(1);
    CBaseMemoryStreamInput in(truncated.data(), uint32_t(truncated.size()), false);
    EXPECT_ANY_THROW(map.Load(in, 2));
    CBaseMemoryStreamInput mapMode(truncated.data(), uint32_t(truncated.size()), false);
    map.Load(mapMode, 1);
    // Mode 1 reads nothing, so even this short record does no harm and all ten bytes remain.
    EXPECT_EQ(mapMode.BytesLeft().value_or(0), truncated.size());
}
