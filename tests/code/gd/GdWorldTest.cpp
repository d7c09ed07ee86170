/*
 * Checks a world as an entity: its creation, its records in map mode (1) and save-game mode (2),
 * the loading of older and damaged records, its debug dump, and its height and border queries.
 * Expected records are put together by helpers from the format, largely without the world's own
 * writer, and reading goes through the entity factory as for any other entity. The last water id
 * is static and outlives a world, so tests set it or read it where it matters. Tests that read a
 * world back delete the previous one first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdFactoryServices.h"
#include "GdGrass.h"
#include "GdWaterRegistry.h"
#include "GdWorldGrid.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"

namespace {
constexpr uint32_t kWorld = CGdEntity::CATEGORY_WORLD;

// Returns the message of a thrown standard exception, or an empty string when the call succeeds.
// An exception of another kind passes through and fails the test.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Slots count from 0 and names from 1, with two digits: slot 0 ends in _01 and slot 31 in _32.
std::string DefaultName(int slot) {
    char name[64];
    std::snprintf(name, sizeof name, "base/gfx/terrain/westguards/terrain_westguards_%02d", slot + 1);
    return name;
}

// A height field of the world's extents with every sample `value`, as the world writes it.
std::string HeightFieldBytes(uint32_t width, uint32_t height, float value = 0.0f) {
    CGeoHeightField field(width, height);
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) field.SetSample(c, r, value);
    // The extent is cells times 1.4, so 32 cells give 44.8, as for the world itself.
    field.SetSize(width * 1.4f, height * 1.4f);
    CBaseMemoryStreamOutput out;
    field.Write(out);
    return BytesOf(out);
}

// A height field as a file may hold it: every sample `value`, any extent, tagged (version 2) or in the
// untagged layout (width, height, size x, a skipped float, size z, then level 0 alone).
std::string FieldOfExtent(uint32_t width, uint32_t height, float value, float sizeX, float sizeZ,
                          bool tagged) {
    if (!tagged) {
        FmtBlobWriter w;
        w.U32(width).U32(height).F32(sizeX).F32(0.0f).F32(sizeZ);
        // The untagged layout carries the samples of level 0 and nothing above them, so a reader
        // has to build the upper levels itself.
        for (uint32_t i = 0; i < width * height; ++i) w.F32(value);
        return w.Data();
    }
    CGeoHeightField field(width, height);
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) field.SetSample(c, r, value);
    // The tagged layout also stores the upper levels, so they are brought in line with the samples
    // before writing.
    field.UpdateLevels();
    field.SetSize(sizeX, sizeZ);
    CBaseMemoryStreamOutput out;
    field.Write(out);
    return BytesOf(out);
}

// The bytes with the change counter of every height field (after its tag and version 2) blanked.
std::string WithoutChangeCounters(std::string bytes) {
    // Tag and version together serve as the search pattern, since the counter directly follows
    // them and takes 8 bytes. Overwriting it keeps the length, so the positions of later fields
    // stay valid while the search moves on.
    const std::string head = FmtBlobWriter().U32(CGeoHeightField::kTag).U32(CGeoHeightField::kVersion).Data();
    for (size_t at = bytes.find(head); at != std::string::npos; at = bytes.find(head, at + 1))
        bytes.replace(at + head.size(), 8, 8, '\0');
    return bytes;
}

std::string GrassBytes(uint32_t width, uint32_t height) {
    CBaseMemoryStreamOutput out;
    CGdGrass(width, height).Save(out);
    return BytesOf(out);
}

// The grids of a world as saved, written from the format: merged blocking (bit grid), types and flags
// (byte grids); `blocked` and `flag` mark cell (1, 0).
std::string GridBytes(uint32_t width, uint32_t height, bool blocked = false, uint8_t type = 0,
                      uint8_t flag = 0) {
    FmtBlobWriter w;
    w.U32(width).U32(height);
    // Rows are padded to whole words: 32 columns take one word per row and 33 would take two. The
    // value 2 is bit 1 of the first word, which is cell (1, 0).
    for (uint32_t i = 0; i < height * ((width + 31) / 32); ++i) w.U32(i == 0 && blocked ? 2u : 0u);
    // Cells (0, 0) and (1, 0) are written singly and the rest as zeros, so the grid must have at
    // least two cells.
    w.U32(width).U32(height).U8(0).U8(type).Zeros(width * height - 2);
    w.U32(width).U32(height).U8(0).U8(flag).Zeros(width * height - 2);
    return w.Data();
}

// One 16-bit water id per cell, all 0, followed by the last id handed out.
std::string RegistryBytes(uint32_t width, uint32_t height, uint16_t last) {
    return FmtBlobWriter().U32(width).U32(height).Zeros(size_t(width) * height * 2).U16(last).Data();
}

// The world's own part of a map record (after category and sub-category) of the given version.
struct SMapRecord {
    int version = 14;
    uint16_t width = 32, height = 32;
    std::vector<std::pair<std::string, uint32_t>> slots;
    std::string grids, heights, flying, grass, registry;

    // Writes the parts that belong to the chosen version: music from 12 on, the four level strings
    // from 13 on, the water registry in 14. A part left empty gets sound default content, so a
    // test replaces just the part it is about. The default ground is 2 and the default flying
    // height 9, which would reveal the two fields being swapped.
    std::string Build() const {
        FmtBlobWriter w;
        w.U8(2).U16(0).U8(uint8_t(version)).U16(width).U16(height);
        if (version >= 12) w.Str("loop.mp3").Str("opener.mp3").U32(1);
        if (version >= 13) w.Str("day").Str("two").Str("night").Str("four");
        w.U8(uint8_t(slots.size()));
        for (const auto& [name, value] : slots) w.Str(name).U32(value);
        w.Bytes(grids.empty() ? GridBytes(width, height, true, 3, 4) : grids);
        w.Bytes(heights.empty() ? HeightFieldBytes(width, height, 2.0f) : heights);
        w.Bytes(flying.empty() ? HeightFieldBytes(width, height, 9.0f) : flying);
        w.Bytes(grass.empty() ? GrassBytes(width, height) : grass);
        if (version == 14) w.Bytes(registry.empty() ? RegistryBytes(width, height, 77) : registry);
        return w.Data();
    }
};

class RecordingWorldListener : public CGdWorldListener {
public:
    void OnTextureChanged(CGdWorld*, uint32_t slot) override {
        log.push_back("texture " + std::to_string(slot));
    }
    WorldLog log;
};


// Reads a whole entity record (category and sub-category first) through the entity factory, where the
// world is registered.
CGdWorld* ReadWorld(const std::string& record, int mode) {
    // The whole record must be consumed; a reader that leaves bytes behind would disturb whatever
    // follows in a real file. The result is null if the factory returns nothing or another kind of
    // entity, so callers test it before use. Callers that need the world gone delete it
    // themselves.
    CBaseMemoryStreamInput in = InputOf(record);
    CGdEntity* entity = IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false);
    EXPECT_TRUE(in.IsEof());
    return dynamic_cast<CGdWorld*>(entity);
}

// Puts the category and a sub-category of 0 in front of the world's own part, since the factory
// needs them to find the class to create.
std::string WithHeader(const std::string& part) {
    return FmtBlobWriter().U32(kWorld).U32(0).Data() + part;
}
}  // namespace

TEST(GdWorld, NewWorldHasItsSizeExtentsAndDefaults) {
    WorldGameData game;
    CGdWorld& world = game.NewWorld(256, 256);
    EXPECT_EQ(game.Admin().GetWorld(), &world);
    EXPECT_EQ(world.GetWorldSizeX(), 256);
    EXPECT_EQ(world.GetWorldSizeXMeter(), 358.4f);
    EXPECT_EQ(world.GetWorldSizeYMeter(), 358.4f);
    EXPECT_EQ(world.GetWorldBox(), CGeoAABox(0, 0, 0, 358.4f, 1000, 358.4f));
    EXPECT_FLOAT_EQ(world.GetHeightField().GetCellSizeX(), 1.4f);
    EXPECT_EQ(world.GetTerrainTexture(0),
              (CGdWorld::STextureSlot{"base/gfx/terrain/westguards/terrain_westguards_01", 0}));
    EXPECT_EQ(world.GetTerrainTexture(31).Name, "base/gfx/terrain/westguards/terrain_westguards_32");
    // The tree reaches 32 units past the world on each side, so its upper bound is 358.4 + 32 =
    // 390.4.
    EXPECT_EQ(CGdEntityQuadTree::GetInstance()->GetBounds(), CGeoAABox(-32, 0, -32, 390.4f, 655.35f, 390.4f));
    EXPECT_EQ(game.paths.creates, (std::vector<std::pair<uint16_t, uint16_t>>{{256, 256}}));
    // Addresses are compared: the path manager looks at the world's own grid and not at a copy, so
    // changes in merged blocking are visible to it without handing the grid over again.
    EXPECT_EQ(game.paths.grid, &world.GetBlockMerged());
    EXPECT_EQ(world.GetRasterizer().GetFillRule(), CGeoRasterizer::kFillTouchedCells);
    CGdTarget target;
    world.FillTarget(target);
    EXPECT_EQ(target.Ref, CGdEntityRef(kWorld, 0, world.GetID()));

    // A world that is not square shows that width and depth are not mixed up: 512 cells give 716.8
    // and 256 give 358.4.
    const CGdWorld& wide = game.NewWorld(512, 256);
    EXPECT_EQ(wide.GetWorldBox(), CGeoAABox(0, 0, 0, 716.8f, 1000, 358.4f));
    // 0 and 100 are no powers of two, and 8192 is one but exceeds the limit of 4096.
    for (uint16_t size : {0, 100, 8192}) EXPECT_THROW(CGdWorld(size, 256), std::invalid_argument) << size;
    delete &world;
    EXPECT_EQ(game.paths.destroys, 1);
}

TEST(GdWorld, NewWorldRecordBytes) {
    WorldGameData game;
    CGdWorld& world = game.NewWorld(256, 256);
    CBaseMemoryStreamOutput out;
    world.Save(out, 1, nullptr);
    FmtBlobWriter expected;
    // Empty strings stand for the two music names here and for the four level strings on the next
    // line, because nothing has been set on a new world.
    expected.U32(kWorld).U32(0).U8(2).U16(0).U8(14).U16(256).U16(256).Str("").Str("").U32(0);
    for (int i = 0; i < 4; ++i) expected.Str("");
    expected.U8(32);
    for (int i = 0; i < 32; ++i) expected.Str(DefaultName(i)).U32(0);
    expected.Bytes(GridBytes(256, 256));
    const std::string heights = HeightFieldBytes(256, 256);
    const std::string grass = GrassBytes(256, 256);
    // The last id is asked for at this moment instead of being written as a number, because it is
    // static and earlier tests may have moved it.
    const std::string registry = RegistryBytes(256, 256, CGdWaterRegistry::GetLastWaterId());
    // The same bytes appear twice because the ground and the flying heights of a new world are
    // alike.
    expected.Bytes(heights).Bytes(heights).Bytes(grass).Bytes(registry);
    EXPECT_EQ(grass.size(), 20786u);
    // 8 bytes of extents, 256 * 256 * 2 bytes of cells and 2 bytes for the last id make 131082.
    EXPECT_EQ(registry.size(), 131082u);
    EXPECT_EQ(BytesOf(out), expected.Data());

    // The save game: the map file, the extents as floats, no level strings.
    world.SetMapFile("map/test.map");
    CBaseMemoryStreamOutput save;
    world.Save(save, 2, nullptr);
    const std::string saved = BytesOf(save);
    FmtBlobWriter head;
    head.U8(5).Str("map/test.map").U16(256).U16(256).F32(358.4f).F32(358.4f).Str("").Str("").U32(0).U8(32);
    // The head is searched for instead of being expected at a fixed place, so the test makes no
    // assumption about what a save game writes before it.
    const size_t at = saved.find(head.Data());
    ASSERT_NE(at, std::string::npos);
    // After the slot count both records go on alike: slots, grids, height fields, grass, registry.
    const size_t mapHead = 8 + 3 + 1 + 2 + 2 + 4 + 4 + 4 + 4 * 4 + 1;
    EXPECT_EQ(saved.substr(at + head.Size()), expected.Data().substr(mapHead));
}

TEST(GdWorld, MapAndSaveGameRoundTrips) {
    WorldGameData game;
    game.Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    CGdWorld* world = &game.NewWorld(64, 32);
    world->SetMusicLoop("loop");
    world->SetMusicOpener("opener");
    world->SetMusicWaitForCutScene(1);
    world->SetLevelConfig({{"day", "", "night", ""}});
    world->SetTerrainTexture(3, {"base/gfx/terrain/rock", 1});
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    grid.SetType({5, 6}, 3);
    grid.SetHeight({7, 8}, 4.5f);
    // The density map is coarser than the world: cell (8, 8) is read back below at (2, 2), so one
    // entry spans four cells in each direction.
    grid.SetGrassValue({8, 8}, 1, 200);
    grid.SetGrassBit({9, 9}, 0);
    world->Commit(grid);
    world->SetWorldFlags({1, 1}, CGdWorld::FLAG_BLOCK);
    world->SetWaterCell({2, 2}, 3.0f, 0, 17);

    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        world->SetMapFile("map/round.map");
        CBaseMemoryStreamOutput out;
        world->Save(out, mode, nullptr);
        // Taken as copies because the world they come from is deleted before the comparison.
        const CGdByteGrid types = world->GetTypes(), flags = world->GetWorldFlags();
        const CGdBitGrid blocked = world->GetBlockMerged();
        const std::vector<uint16_t> cells = world->GetWaterRegistry().GetCells();
        delete world;
        world = ReadWorld(BytesOf(out), mode);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(game.Admin().GetWorld(), world);
        EXPECT_EQ(world->GetWorldSizeX(), 64);
        EXPECT_EQ(world->GetWorldSizeY(), 32);
        EXPECT_EQ(world->GetWorldSizeXMeter(), 89.6f);
        // The two modes complement each other: a map record leaves out its own file name, and a
        // save game keeps it but leaves out the level strings checked below.
        EXPECT_EQ(world->GetMapFile(), mode == 1 ? "" : "map/round.map");
        EXPECT_EQ(world->GetMusicLoop(), "loop");
        EXPECT_EQ(world->GetMusicOpener(), "opener");
        EXPECT_EQ(world->GetMusicWaitForCutScene(), 1u);
        CGdWorld::SLevelConfig level;
        world->GetLevelConfig(level);
        EXPECT_EQ(level,
                  (mode == 1 ? CGdWorld::SLevelConfig{{"day", "", "night", ""}} : CGdWorld::SLevelConfig{}));
        EXPECT_EQ(world->GetTerrainTexture(3), (CGdWorld::STextureSlot{"base/gfx/terrain/rock", 1}));
        EXPECT_EQ(world->GetTypes(), types);
        EXPECT_EQ(world->GetWorldFlags(), flags);
        EXPECT_EQ(world->GetBlockMerged(), blocked);
        EXPECT_EQ(world->GetHeightField().GetSample(7, 8), 4.5f);
        EXPECT_EQ(world->GetGrass().GetDensityMap(1).At(2, 2), 200);
        EXPECT_FALSE(world->GetGrass().GetStencil().Get(9, 9));
        EXPECT_EQ(world->GetWaterRegistry().GetCells(), cells);
        EXPECT_EQ(world->GetWaterRegistry().GetCell(2, 2), 17);
        // The water surface is not saved: the water areas write it again.
        EXPECT_EQ(world->GetWaterLevel().GetSample(2, 2), 0.0f);
        EXPECT_EQ(world->GetWaterLevel().GetColumns(), 64u);
        // A world that was read fills by cell centres, whereas a newly created one fills all
        // touched cells.
        EXPECT_EQ(world->GetRasterizer().GetFillRule(), CGeoRasterizer::kFillCellCentres);
        EXPECT_EQ(CGdEntityQuadTree::GetInstance()->GetBounds().max.x, float(64 * 1.4 + 32));
        // The map's own level strings survive a map round trip only.
        world->SetLevelConfig({{"day", "", "night", ""}});
    }
    // One call for the world created at the start and one for each of the two worlds read in the
    // loop.
    EXPECT_EQ(game.paths.creates.size(), 3u);
}

TEST(GdWorld, OlderMapVersionsLoadIntoTodaysForm) {
    WorldGameData game;
    const struct {
        int version;
        const char* loop;
        uint32_t wait;
        const char* day;
        uint16_t lastId;
    } cases[] = {
        {14, "loop.mp3", 1, "day", 77},
        {13, "loop.mp3", 1, "day", 5},
        {12, "loop.mp3", 1, "", 5},
        {11, "", 0, "", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Records before version 14 hold no registry, so the static id must keep this 5. Version
        // 14 brings its own value, 77.
        CGdWaterRegistry::SetLastWaterId(5);
        SMapRecord record;
        record.version = c.version;
        // Five slots are stored. The world has 32, and those from slot 5 on must keep their
        // default names.
        record.slots = {{"a", 1}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 2}};
        CGdWorld* world = ReadWorld(WithHeader(record.Build()), 1);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->GetMusicLoop(), c.loop);
        EXPECT_EQ(world->GetMusicWaitForCutScene(), c.wait);
        CGdWorld::SLevelConfig level;
        world->GetLevelConfig(level);
        EXPECT_EQ(level.Sounds[0], c.day);
        EXPECT_EQ(world->GetTerrainTexture(4), (CGdWorld::STextureSlot{"e", 2}));
        EXPECT_EQ(world->GetTerrainTexture(5), (CGdWorld::STextureSlot{DefaultName(5), 0}));
        EXPECT_EQ(world->GetTerrainTexture(31).Name, DefaultName(31));
        // A map record holds sizes in cells alone, so the extent is derived on loading: 32 * 1.4 =
        // 44.8.
        EXPECT_EQ(world->GetWorldSizeXMeter(), 44.8f);
        EXPECT_TRUE(world->GetBlockMerged().Get(1, 0));
        EXPECT_EQ(world->GetTypes().Get(1, 0), 3);
        EXPECT_EQ(world->GetWorldFlags().Get(1, 0), 4);
        EXPECT_EQ(world->GetHeightField().GetSample(3, 3), 2.0f);
        EXPECT_EQ(world->GetAviaticHeightField().GetSample(3, 3), 9.0f);
        EXPECT_EQ(world->GetWaterRegistry().GetWidth(), 32u);
        EXPECT_EQ(CGdWaterRegistry::GetLastWaterId(), c.lastId);
        delete world;
    }
}

TEST(GdWorld, DamagedRecordsAreRefused) {
    WorldGameData game;
    auto withVersion = [](int version) {
        SMapRecord record;
        record.version = version;
        return record.Build();
    };
    // A save game of a small world with its version byte replaced.
    std::string saveGame;
    {
        // The world lives in this block and is gone before the records are read, so the later
        // check that no world is registered is not disturbed by it. The first 8 bytes, category
        // and sub-category, are cut off because WithHeader adds them again.
        CGdWorld world(32, 32);
        CBaseMemoryStreamOutput out;
        world.Save(out, 2, nullptr);
        saveGame = BytesOf(out).substr(8);
    }
    // Finds the version byte by what follows it: an empty map file name, written as a length of 0,
    // and the two sizes. The position found is that of the version byte itself.
    const size_t versionAt = saveGame.find(FmtBlobWriter().U8(5).U32(0).U16(32).U16(32).Data());
    ASSERT_NE(versionAt, std::string::npos);
    auto saveGameOfVersion = [&](uint8_t version) {
        std::string bytes = saveGame;
        bytes[versionAt] = char(version);
        return bytes;
    };
    SMapRecord tooManySlots;
    tooManySlots.slots.assign(33, {"x", 0});
    SMapRecord wrongGrid;
    // Merged blocking comes first among the grids, so it is the one the error names although all
    // three have the wrong size.
    wrongGrid.grids = GridBytes(32, 16);
    SMapRecord wrongTypes;
    // Joins the blocking grid of the right size to types and flags of 16 x 32. Both cuts lie at
    // the same offset, 8 + 32 * 4, because a row of 16 columns still takes one whole word.
    wrongTypes.grids = GridBytes(32, 32).substr(0, 8 + 32 * 4) + GridBytes(16, 32).substr(8 + 32 * 4);
    SMapRecord wrongHeights;
    wrongHeights.heights = HeightFieldBytes(64, 32);
    SMapRecord wrongFlying;
    wrongFlying.flying = HeightFieldBytes(32, 64);
    SMapRecord wrongRegistry;
    wrongRegistry.registry = RegistryBytes(64, 64, 1);
    SMapRecord oddSize;
    oddSize.width = 48;
    const struct {
        std::string part;
        int mode;
        std::string error;
    } cases[] = {
        {withVersion(10), 1, "CGdWorld::CGdWorld:: cant handle map-version"},
        {withVersion(15), 1, "CGdWorld::CGdWorld:: cant handle map-version"},
        {saveGameOfVersion(3), 2, "CGdWorld::CGdWorld:: cant handle savegame-version"},
        {saveGameOfVersion(6), 2, "CGdWorld::CGdWorld:: cant handle savegame-version"},
        {tooManySlots.Build(), 1, "CGdWorld::CGdWorld: 33 texture slots, at most 32"},
        {wrongGrid.Build(), 1,
         "CGdWorld::CGdWorld: BlockMerged of 32 x 16 does not match the world's 32 x 32"},
        {wrongTypes.Build(), 1, "CGdWorld::CGdWorld: Types of 16 x 32 does not match the world's 32 x 32"},
        {wrongHeights.Build(), 1,
         "CGdWorld::CGdWorld: HeightField of 64 x 32 does not match the world's 32 x 32"},
        {wrongFlying.Build(), 1,
         "CGdWorld::CGdWorld: AviaticHeightField of 32 x 64 does not match the world's 32 x 32"},
        {wrongRegistry.Build(), 1,
         "CGdWaterRegistry::CGdWaterRegistry: size 64 x 64 differs from the world's 32 x 32"},
        {oddSize.Build(), 1, "CGdWorld::CGdWorld: size 48 x 32 is no power of two up to 4096"},
    };
    for (const auto& c : cases) {
        CBaseMemoryStreamInput in = InputOf(WithHeader(c.part));
        // Calls the factory directly instead of ReadWorld, which expects the stream to be read to
        // its end. A refused record must also leave no half-built world registered.
        EXPECT_EQ(ErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(in, c.mode, nullptr, false); }),
                  c.error);
        EXPECT_EQ(game.Admin().GetWorld(), nullptr);
    }
    // A file's size is the file's fault: the error every caller of a reader catches.
    CBaseMemoryStreamInput odd = InputOf(WithHeader(oddSize.Build()));
    // The constructor that takes sizes throws invalid_argument, which is not a runtime_error, so
    // the two types separate a caller's mistake from a bad file.
    EXPECT_THROW(IGdEntityFactory::Get().CreateFromStream(odd, 1, nullptr, false), std::runtime_error);
}

TEST(GdWorld, DumpRunsOneRegisterOnThroughTheGrids) {
    WorldGameData game;
    const CGdWorld& world = game.NewWorld(32, 32);
    CBaseStringTextOutput dump;
    world.DebugDump(dump);
    const std::string& text = dump.GetText();

    CBaseChecksum32 crc;
    // This register is deliberately not reset: the flying heights and then the water level are
    // added to it further down. The checksum printed for a later grid therefore depends on
    // everything before it. The ground field is the exception and gets a register of its own.
    world.Crc(crc);
    CBaseChecksum32 heights;
    world.GetHeightField().Write(heights);
    const std::string head =
        "# CGdWorld #\nCrc: " + std::to_string(crc.GetRegister()) +
        "\nMapFile: \nWorldSizeX: 32\nWorldSizeY: 32\nWorldSizeXMeter: 44.8\nWorldSizeYMeter: "
        "44.8\nMusicLoop: \nMusicOpener: \nMusicWaitForCutScene: 0\n# CGdWorld::HeightField #\nCrc: " +
        std::to_string(heights.GetRegister()) +
        "\nExtendU: 44.8\nExtendV: 44.8\n# \\CGdWorld::HeightField #\nAviaticHeightFieldCRC: ";
    // Pins the order of the header lines as well as their text, since the comparison starts at the
    // first character.
    EXPECT_EQ(text.substr(0, head.size()), head);
    world.GetAviaticHeightField().Write(crc);
    const uint32_t aviatic = crc.GetRegister();
    world.GetWaterLevel().Write(crc);
    const uint32_t water = crc.GetRegister();
    EXPECT_NE(aviatic, water);
    EXPECT_NE(text.find("AviaticHeightFieldCRC: " + std::to_string(aviatic) +
                        "\nWaterLevelCRC: " + std::to_string(water) + "\nTypesCRC: "),
              std::string::npos);
    EXPECT_NE(text.find("\n# CGdGrass #\n"), std::string::npos);
    const std::string tail = "Texture: 31 / " + DefaultName(31) + " / 0\n# \\CGdWorld #\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("# Entity #"), std::string::npos);
}

TEST(GdWorld, TextureSlotsTellTheListeners) {
    WorldGameData game;
    CGdWorld& world = game.NewWorld(32, 32);
    RecordingWorldListener listener;
    world.AddListener(&listener, "test");
    world.SetTerrainTexture(7, {"rock", 1});
    // Slots run from 0 to 31, so 32 is the first one outside. The call ends in one message box and
    // no notification.
    world.SetTerrainTexture(32, {"beyond", 1});  // reported, nothing changes
    EXPECT_EQ(listener.log, (WorldLog{"texture 7"}));
    EXPECT_EQ(world.GetTerrainTexture(7), (CGdWorld::STextureSlot{"rock", 1}));
    EXPECT_EQ(game.boxes.Requests().size(), 1u);
    world.SetDefaultTextures();
    EXPECT_EQ(world.GetTerrainTexture(7), (CGdWorld::STextureSlot{DefaultName(7), 0}));
    world.RemoveListener(&listener);
    world.SetTerrainTexture(1, {"x", 0});
    // Still the single line from slot 7: neither going back to the default textures nor a change
    // after the listener was removed added one.
    EXPECT_EQ(listener.log.size(), 1u);
}

TEST(GdWorld, HeightQueriesReadTheGroundField) {
    WorldGameData game;
    CGdWorld& world = game.NewWorld(256, 256);
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    // Samples sit at the left edge, in the middle and at the last column, so that the cases below
    // can tell truncation, rounding and wrapping apart.
    grid.SetHeight({0, 3}, 7.0f);
    grid.SetHeight({2, 3}, 10.0f);
    grid.SetHeight({3, 3}, 20.0f);
    grid.SetHeight({255, 4}, 9.0f);
    world.Commit(grid);

    struct Case {
        float column, row, expected;
    };
    // The raw sample: truncated toward zero, then wrapped by the field's size.
    for (const Case& c : {Case{-0.5f, 3.9f, 7.0f}, Case{256.0f, 3.0f, 7.0f}, Case{2.99f, 3.2f, 10.0f},
                          Case{3.0f, 3.0f, 20.0f}, Case{-1.0f, 4.0f, 9.0f}, Case{511.5f, 4.7f, 9.0f}}) {
        SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row));
        EXPECT_EQ(world.GetTileHeight(c.column, c.row), c.expected);
    }
    // The ground height samples the field at the grid point of the world position.
    EXPECT_EQ(world.GetHeight(2 * 1.4f, 3 * 1.4f), 10.0f);
    const CGeoHeightField& field = world.GetHeightField();
    const float x = 2.5f * 1.4f, z = 3.0f * 1.4f;
    const float between = world.GetHeight(x, z);
    // The position is multiplied by the inverse cell size in double and rounded to float once. The
    // expectation repeats these steps, so the values must match exactly.
    EXPECT_EQ(between, field.GetHeight(float(double(x) * field.GetInvCellSizeX()),
                                       float(double(z) * field.GetInvCellSizeZ())));
    // Column 2.5 lies between the samples 10 and 20, so a value strictly between them shows that
    // the field interpolates instead of picking one.
    EXPECT_GT(between, 10.0f);
    EXPECT_LT(between, 20.0f);
}

TEST(GdWorld, BorderQueries) {
    WorldGameData game;
    CGdWorld& world = game.NewWorld(256, 128);
    const float extentX = world.GetWorldSizeXMeter(), extentZ = world.GetWorldSizeYMeter();
    struct Case {
        float x, z;
        bool inside;
    };
    // The lower border belongs to the world and the upper one does not: 0 is inside, the extent
    // itself is outside, and the largest float below the extent is inside again.
    for (const Case& c : {Case{0.0f, 0.0f, true}, Case{extentX, 1.0f, false}, Case{1.0f, extentZ, false},
                          Case{std::nextafter(extentX, 0.0f), std::nextafter(extentZ, 0.0f), true},
                          Case{-0.001f, 1.0f, false}, Case{1.0f, -0.001f, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        EXPECT_EQ(world.IsInsideWorld({c.x, c.z}), c.inside);
    }
    // One cell (the float 1.4) away from every border; the upper bound is the double extent − 1.4.
    const float upperX = std::nextafter(float(double(extentX) - 1.4f), 0.0f);
    const float upperZ = std::nextafter(float(double(extentZ) - 1.4f), 0.0f);
    for (const Case& c : {Case{1.3f, 10.0f, false}, Case{1.4f, 10.0f, true}, Case{10.0f, 1.3f, false},
                          Case{10.0f, 1.4f, true}, Case{upperX, upperZ, true}, Case{357.0f, 10.0f, false},
                          Case{10.0f, extentZ - 1.0f, false}, Case{extentX, 10.0f, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        EXPECT_EQ(world.IsInsideWorldMargin(c.x, c.z), c.inside);
    }
}

// A height field spans the world: one read with another extent (none, NaN, infinite, so small or so large
// that cells have no size or the grass millions of them, negative, or the float beside the world's) gets the
// world's, in maps of every layout and in save games, reported once for the world naming the field, the axis
// and the value read. Its cells are then the world's, so a position reads the sample it stands on; the save
// writes the world's extent, which reads back silently.
TEST(GdWorld, AFieldOfAnotherExtentGetsTheWorldsWhereTheWorldIsRead) {
    WorldGameData game;
    game.Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    const float extent = float(32 * 1.4);
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // Pairs the extent read with its text in the report. The last value is the next float above
    // 44.8, which shows that the comparison with the world's extent has no tolerance.
    const struct {
        float value;
        const char* text;
    } values[] = {{0.0f, "0"},       {-0.0f, "-0"},
                  {kNaN, "nan"},     {kInf, "inf"},
                  {-kInf, "-inf"},   {1e-38f, "1e-38"},
                  {4e-6f, "4e-06"},  {0.256f, "0.256"},
                  {2.56f, "2.56"},   {25.6f, "25.6"},
                  {-44.8f, "-44.8"}, {3e38f, "3e+38"},
                  {1e6f, "1e+06"},   {std::nextafter(extent, 100.0f), "44.800003"}};
    // A save game of a new world, to change its fields' extents in.
    std::string saveGame;
    {
        CGdWorld world(32, 32);
        CBaseMemoryStreamOutput out;
        world.Save(out, 2, nullptr);
        saveGame = BytesOf(out);
    }
    const std::string tag = FmtBlobWriter().U32(CGeoHeightField::kTag).U32(CGeoHeightField::kVersion).Data();
    // The ground field is saved before the flying one, so the first match belongs to the ground
    // and the next to the flying heights.
    const size_t groundAt = saveGame.find(tag), flyingAt = saveGame.find(tag, groundAt + 1);
    ASSERT_NE(flyingAt, std::string::npos);
    // A row makes one field wrong on one axis, so exactly one entry is expected in the report. The
    // version is used for maps and is 0 for save games.
    const struct {
        const char* layout;
        int mode;
        bool flying;
        bool axisZ;
        int version;
        bool tagged;
    } layouts[] = {{"map", 1, false, false, 14, true},
                   {"map", 1, true, true, 14, true},
                   {"old map, untagged", 1, false, true, 11, false},
                   {"old map, untagged", 1, true, false, 12, false},
                   {"save game", 2, false, false, 0, true},
                   {"save game", 2, true, true, 0, true}};
    for (const auto& l : layouts) {
        const std::string name =
            std::string(l.flying ? "AviaticHeightField" : "HeightField") + " size " + (l.axisZ ? "z" : "x");
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(l.layout) + ", " + name + ": " + v.text);
            const float sizeX = l.axisZ ? extent : v.value, sizeZ = l.axisZ ? v.value : extent;
            std::string record;
            if (l.mode == 1) {
                SMapRecord map;
                map.version = l.version;
                (l.flying ? map.flying : map.heights) = FieldOfExtent(32, 32, 2.0f, sizeX, sizeZ, l.tagged);
                // The ground field is then written untagged as well, but with the world's extent,
                // so the flying field remains the one reported.
                if (l.flying && !l.tagged) map.heights = FieldOfExtent(32, 32, 2.0f, extent, extent, false);
                record = WithHeader(map.Build());
            } else {
                record = saveGame;
                // Size x lies 24 bytes after the start of the tag, and size z follows 4 bytes
                // later. Replacing 4 bytes by 4 leaves the rest of the record in place.
                const size_t at = (l.flying ? flyingAt : groundAt) + 24 + (l.axisZ ? 4 : 0);
                record.replace(at, 4, FmtBlobWriter().F32(v.value).Data());
            }
            CGdWorld* world = ReadWorld(record, l.mode);
            ASSERT_NE(world, nullptr);
            // Copied before the boxes are cleared, because the text is examined afterwards. The
            // clearing lets the second read below prove that it reports nothing.
            const std::vector<os::MessageBoxRequest> reports = game.boxes.Requests();
            game.boxes.Clear();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].text.find("CGdWorld::CGdWorld: height field extent other than the world's "
                                           "replaced (" +
                                           name + ": " + v.text + ", now 44.8)"),
                      std::string::npos)
                << reports[0].text;
            for (const CGeoHeightField* field : {&world->GetHeightField(), &world->GetAviaticHeightField()}) {
                EXPECT_EQ(field->GetSizeX(), extent);
                EXPECT_EQ(field->GetSizeZ(), extent);
                EXPECT_EQ(field->GetCellSizeX(), 1.4f);
                // The sizes derived from the extent must follow the replacement too. A field that
                // kept its old inverse would look up positions in the wrong cell.
                EXPECT_EQ(field->GetInvCellSizeZ(), float(32.0 / double(extent)));
            }
            // The ground under a position is the sample there, not another's, nor NaN.
            EXPECT_EQ(world->GetHeight(10.5f * 1.4f, 20.5f * 1.4f),
                      world->GetHeightField().GetSample(10, 20));
            CBaseMemoryStreamOutput saved;
            world->Save(saved, l.mode, nullptr);
            delete world;
            world = ReadWorld(BytesOf(saved), l.mode);
            ASSERT_NE(world, nullptr);
            EXPECT_TRUE(game.boxes.Requests().empty());
            CBaseMemoryStreamOutput again;
            world->Save(again, l.mode, nullptr);
            // An untagged field's pyramid is rebuilt as it is read, which counts a change.
            EXPECT_EQ(WithoutChangeCounters(BytesOf(again)), WithoutChangeCounters(BytesOf(saved)));
            // A tagged field comes back with its counter as saved, so here the records match to
            // the last byte, counters included.
            if (l.tagged) EXPECT_EQ(BytesOf(again), BytesOf(saved));
            delete world;
        }
    }
}

// A replaced height sample leaves the field as a read of the mended samples gives it: its upper levels
// rebuilt from level 0 and its change counter 0, so the first save is already what every later open and save
// writes.
TEST(GdWorld, AReplacedSampleLeavesTheFieldAsAReadOfTheMendedSamples) {
    WorldGameData game;
    game.Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    for (const bool flying : {false, true}) {
        SCOPED_TRACE(flying ? "flying" : "ground");
        CGeoHeightField field(32, 32);
        for (uint32_t r = 0; r < 32; ++r)
            for (uint32_t c = 0; c < 32; ++c) field.SetSample(c, r, float(c + r));
        // Replaces the sample that was 5 + 7 = 12. The upper levels are not rebuilt here before
        // writing, so the match with the rebuilt field below has to come from the reader.
        field.SetSample(5, 7, std::numeric_limits<float>::quiet_NaN());
        field.SetSize(float(32 * 1.4), float(32 * 1.4));
        CBaseMemoryStreamOutput bytes;
        field.Write(bytes);
        SMapRecord map;
        (flying ? map.flying : map.heights) = BytesOf(bytes);
        CGdWorld* world = ReadWorld(WithHeader(map.Build()), 1);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(game.boxes.Requests().size(), 1u);
        game.boxes.Clear();
        // Refers to a field inside the world, so it may be used until the world is deleted further
        // down and not after.
        const CGeoHeightField& read = flying ? world->GetAviaticHeightField() : world->GetHeightField();
        EXPECT_EQ(read.GetChangeCounter(), 0u);
        EXPECT_EQ(read.GetSample(5, 7), 0.0f);
        CGeoHeightField rebuilt(32, 32);
        // Copies level 0 alone, the first 32 * 32 samples, and lets UpdateLevels derive the rest.
        // The comparison then runs over the samples of all levels.
        std::copy(read.GetSamples(), read.GetSamples() + 32 * 32, rebuilt.GetSamples());
        rebuilt.UpdateLevels();
        EXPECT_TRUE(
            std::equal(read.GetSamples(), read.GetSamples() + read.GetSampleCount(), rebuilt.GetSamples()));
        // Sample (0, 0) is 0 and so is the replaced one. A NaN left in an upper level would not
        // compare equal to 0.
        EXPECT_EQ(read.GetMinHeight(), 0.0f);
        CBaseMemoryStreamOutput first;
        world->Save(first, 1, nullptr);
        delete world;
        world = ReadWorld(BytesOf(first), 1);
        EXPECT_TRUE(game.boxes.Requests().empty());
        CBaseMemoryStreamOutput second;
        world->Save(second, 1, nullptr);
        // Reading the first save and writing it again must change nothing, counters included;
        // otherwise a map would differ after being opened and saved without an edit.
        EXPECT_EQ(BytesOf(second), BytesOf(first));
        delete world;
    }
}
