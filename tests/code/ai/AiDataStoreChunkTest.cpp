/*
 * Pins the byte layout of the AI store's chunk 3000 and how the store reads it back. Expected
 * payloads are built by hand with FmtBlobWriter and compared with what a store saves, or are
 * wrapped in a file and loaded into a fresh store. Mode 1 stands for a map and mode 2 for a save
 * game, which differ by a four-byte flag after the version byte. The later tests cover older
 * layouts, repeated entries, unknown versions that are kept as raw bytes, and a truncated payload.
 */
#include <gtest/gtest.h>

#include <string>

#include "AiClanConfig.h"
#include "AiStoreTestKit.h"
#include "FmtBlobWriter.h"

namespace {

// The payload of the one chunk 3000 the store writes in `mode` (version 1, key 0).
std::string AiChunkPayload(const CAiDataStore& store, int mode) {
    const FmtCnkFile file = FmtCnkReadFile(AiSavedFile(store, mode));
    // Returns a text in place of a payload, so that chunks[0] is not touched when there is none,
    // and the caller's comparison fails showing the count, such as "chunks: 0".
    if (file.chunks.size() != 1) return "chunks: " + std::to_string(file.chunks.size());
    const FmtCnkReadChunk& chunk = file.chunks[0];
    EXPECT_EQ(chunk.id, 3000);
    EXPECT_EQ(chunk.key, 0);
    EXPECT_EQ(chunk.version, 1);
    return chunk.payload;
}

// A clan record of version 2 with nothing configured.
std::string EmptyClanRecord() {
    // The five zero counts stand for parameters, enemies, tech tree, unit-upgrade tech tree and
    // military-only units, in that order. With the version byte this makes 1 + 5 * 4 = 21 bytes.
    return FmtBlobWriter().U8(2).U32(0).U32(0).U32(0).U32(0).U32(0).Data();
}

}  // namespace

using AiDataStoreChunkTest = AiStoreTest;

TEST_F(AiDataStoreChunkTest, GoldenBytesOfMapAndSavegame) {
    CAiDataStore store;
    // The length is passed because the literal holds zero bytes; without it the string would end
    // at the first one. The bytes are version 1 and a 32-bit clan count of 0.
    EXPECT_EQ(AiChunkPayload(store, 1), std::string("\x01\x00\x00\x00\x00", 5));

    store.SetClanConfig("a", CAiClanConfig());
    // The literal is split before the "a" because a is a hex digit: written together, the escape
    // would read as \x00a and swallow the name.
    const std::string clanA = std::string("\x01\x00\x00\x00" "a", 5) + EmptyClanRecord();
    EXPECT_EQ(AiChunkPayload(store, 1), std::string("\x01\x01\x00\x00\x00", 5) + clanA);
    // Checks the helper against raw bytes, so an error in it cannot cancel out in the comparisons
    // that use it.
    EXPECT_EQ(EmptyClanRecord(), std::string("\x02") + std::string(20, '\0'));

    // The save game adds the active flag after the version byte.
    store.SetActiveFlag(0x01020304);
    // Four different bytes in the flag show its order: 0x01020304 is stored as 04 03 02 01, lowest
    // byte first.
    EXPECT_EQ(AiChunkPayload(store, 2), std::string("\x01\x04\x03\x02\x01\x01\x00\x00\x00", 9) + clanA);

    // Other modes write no chunk at all.
    EXPECT_TRUE(FmtCnkReadFile(AiSavedFile(store, 0)).chunks.empty());
    EXPECT_TRUE(FmtCnkReadFile(AiSavedFile(store, 3)).chunks.empty());
}

// The clans are set as "b", "aa", "a" but expected as "a", "aa", "b", so the order comes from the
// names and not from the calls. A name sorts before a longer one that starts with it.
TEST_F(AiDataStoreChunkTest, ClansAreWrittenInByteOrderWithEveryPartOfTheirRecord) {
    CAiDataStore store;
    store.SetClanConfig("b", CAiClanConfig());
    store.SetClanConfig("aa", CAiClanConfig());
    CAiClanConfig a;
    // The values are given out of order on purpose, to show which lists are sorted. Parameters
    // come out by signed id, -1 before 10, and military-only units as 69, 83. Enemies, tech tree
    // and unit upgrades keep the order given here.
    a.Parameters = {{10, 100}, {-1, 7}};
    a.Enemies = {"e2", "e1"};
    a.TechTree = {{122, 1}, {5, 0}};
    a.UnitUpgradeTechTree = {9, 3};
    a.MilitaryOnlyUnits = {83, 69};
    store.SetClanConfig("a", a);

    FmtBlobWriter expected;
    expected.U8(1).U32(3);
    expected.Str("a").U8(2);
    expected.U32(2).I32(-1).I32(7).I32(10).I32(100);
    expected.U32(2).Str("e2").Str("e1");
    expected.U32(2).I32(122).I32(1).I32(5).I32(0);
    expected.U32(2).I32(9).I32(3);
    expected.U32(2).I32(69).I32(83);
    expected.Str("aa").Bytes(EmptyClanRecord());
    expected.Str("b").Bytes(EmptyClanRecord());
    EXPECT_EQ(AiChunkPayload(store, 1), expected.Data());

    // Read back into a fresh store, the same records, and the same bytes again.
    CAiDataStore again;
    AiLoadFile(again, AiSavedFile(store, 1), 1);
    EXPECT_EQ(again.GetClanConfigs(), store.GetClanConfigs());
    EXPECT_EQ(AiChunkPayload(again, 1), expected.Data());
}

TEST_F(AiDataStoreChunkTest, SavegameRestoresTheActiveFlag) {
    CAiDataStore store;
    store.SetClanParameter("clan", 4, 3);
    // A fresh store starts with flag 1, so only a value other than 1 proves that the load restored
    // it.
    store.SetActiveFlag(0);
    const std::string saved = AiSavedFile(store, 2);

    CAiDataStore loaded;
    AiLoadFile(loaded, saved, 2);
    EXPECT_EQ(loaded.ActiveFlag(), 0);
    EXPECT_EQ(loaded.GetClanParameter("clan", 4), 3);
    // A map's chunk carries no flag; mode 2 reads one.
    CAiDataStore fromMap;
    // Read as a map, the four zero bytes of the flag stand where the clan count is expected, and
    // the flag keeps its starting value of 1.
    AiLoadFile(fromMap, saved, 1);
    EXPECT_EQ(fromMap.ActiveFlag(), 1);
}

TEST_F(AiDataStoreChunkTest, ChunksThatYieldNoConfiguration) {
    // A well-formed list with one clan. If a case below were accepted by mistake, the store would
    // hold "a", so an empty result means the chunk was refused and not that it had nothing to
    // offer.
    const std::string oneClan = FmtBlobWriter().U32(1).Str("a").Bytes(EmptyClanRecord()).Data();
    // The first argument of AiChunkFile is the version of the chunk itself, apart from the version
    // byte that opens the payload. Version 3000 marks the older layout, which loads in mode 1 but
    // yields nothing in mode 2.
    const struct {
        const char* name;
        std::string file;
        int mode;
    } cases[] = {
        {"version byte 2", AiChunkFile(1, "\x02" + oneClan), 1},
        {"version byte 2, save game", AiChunkFile(1, FmtBlobWriter().U8(2).I32(1).Data() + oneClan), 2},
        {"older layout in a save game", AiChunkFile(3000, oneClan), 2},
        {"another chunk version", AiChunkFile(2, "\x01" + oneClan), 1},
        {"mode 3", AiChunkFile(1, "\x01" + oneClan), 3},
        {"no chunk", FmtCnkWriteFile({}, {}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAiDataStore store;
        AiLoadFile(store, c.file, c.mode);
        EXPECT_TRUE(store.GetClanConfigs().empty());
        EXPECT_EQ(store.ActiveFlag(), 1);
    }
}

// The older layout has no version byte, neither for the payload nor for a clan. Each clan has just
// three lists: parameters, enemies and tech tree.
TEST_F(AiDataStoreChunkTest, OlderChunkLoadsThroughTheOperationsAndSavesAsVersionOne) {
    FmtBlobWriter older;
    older.U32(2);
    older.Str("b").U32(2).I32(4).I32(2).I32(4).I32(3);  // the later value of a parameter wins
    older.U32(2).Str("x").Str("x");                       // enemies keep duplicates
    older.U32(2).I32(7).I32(0).I32(7).I32(0);             // tech-tree pairs do not
    older.Str("a").U32(0).U32(0).U32(1).I32(9).I32(1);
    CAiDataStore store;
    AiLoadFile(store, AiChunkFile(3000, older.Data()), 1);

    EXPECT_EQ(store.GetClanParameter("b", 4), 3);
    ASSERT_NE(store.GetClanParameters("b"), nullptr);
    EXPECT_EQ(store.GetClanParameters("b")->Enemies, (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(store.GetClanParameters("b")->TechTree, (CAiDataStore::TechTreeList{{7, 0}}));
    EXPECT_EQ(store.HasTechTreeEntry("a", 9, 1), 1);

    FmtBlobWriter resaved;
    resaved.U8(1).U32(2);
    // Clan "a" now precedes "b", and each record gains its version byte and two zero counts for
    // the lists that the older layout lacks.
    resaved.Str("a").U8(2).U32(0).U32(0).U32(1).I32(9).I32(1).U32(0).U32(0);
    resaved.Str("b").U8(2).U32(1).I32(4).I32(3).U32(2).Str("x").Str("x").U32(1).I32(7).I32(0).U32(0).U32(0);
    EXPECT_EQ(AiChunkPayload(store, 1), resaved.Data());
}

// After the tech-tree count of 0, a version 1 record goes straight on to the military-only units.
// Read as version 2, the 69 would be taken from the wrong list and the clans behind it would be
// misread.
TEST_F(AiDataStoreChunkTest, RecordsOfVersionOneAndRepeatedNamesAndParameters) {
    FmtBlobWriter payload;
    payload.U8(1).U32(3);
    // Version 1: no unit-upgrade exclusions; parameter 0 read twice keeps the last value.
    payload.Str("a").U8(1).U32(2).I32(0).I32(1).I32(0).I32(5).U32(1).Str("e").U32(0).U32(1).I32(69);
    payload.Str("b").Bytes(EmptyClanRecord());
    // The first configuration of a name wins.
    payload.Str("a").U8(2).U32(1).I32(0).I32(99).U32(0).U32(0).U32(0).U32(0);
    CAiDataStore store;
    AiLoadFile(store, AiChunkFile(1, payload.Data()), 1);

    // The payload announces three clans, but the second "a" is read and dropped, which leaves two.
    // Its parameter value 99 must not replace the 5 of the first.
    ASSERT_EQ(store.GetClanConfigs().size(), 2u);
    const CAiClanConfig* a = store.GetClanParameters("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Parameters, (std::map<int32_t, int32_t>{{0, 5}}));
    EXPECT_EQ(a->Enemies, (std::vector<std::string>{"e"}));
    EXPECT_TRUE(a->UnitUpgradeTechTree.empty());
    EXPECT_EQ(a->MilitaryOnlyUnits, (std::set<int32_t>{69}));
    EXPECT_NE(store.GetClanParameters("b"), nullptr);
}

TEST_F(AiDataStoreChunkTest, UnknownRecordVersionKeepsTheClansBeforeIt) {
    FmtBlobWriter payload;
    payload.U8(1).U32(3);
    payload.Str("first").U8(2).U32(1).I32(4).I32(2).U32(0).U32(0).U32(0).U32(0);
    // Shaped like version 2 apart from its version byte. The reader must not rely on that: it
    // cannot know where a version 3 record ends, so "last" is lost as well.
    payload.Str("odd").U8(3).U32(1).I32(4).I32(9).U32(0).U32(0).U32(0).U32(0);
    payload.Str("last").Bytes(EmptyClanRecord());
    CAiDataStore store;
    AiLoadFile(store, AiChunkFile(1, payload.Data()), 1);

    ASSERT_EQ(store.GetClanConfigs().size(), 1u);
    EXPECT_EQ(store.GetClanParameter("first", 4), 2);
}

// A chunk that cannot be read whole (an unknown layout, or a clan record of an unknown version, behind which
// nothing can be found) is reported once and saved back byte for byte in the mode it was read in; a save in
// the other mode writes what the store holds.
TEST_F(AiDataStoreChunkTest, ChunkNotUnderstoodIsKeptAndSavedUnchanged) {
    const std::string oneClan = FmtBlobWriter().U32(1).Str("a").Bytes(EmptyClanRecord()).Data();
    FmtBlobWriter odd;
    odd.U8(1).U32(3);
    odd.Str("first").U8(2).U32(1).I32(4).I32(2).U32(0).U32(0).U32(0).U32(0);
    odd.Str("odd").U8(3).U32(1).I32(4).I32(9).U32(0).U32(0).U32(0).U32(0);
    odd.Str("last").Bytes(EmptyClanRecord());
    const std::string tail = "; they are kept as read and saved unchanged, but cannot be edited";
    // Each otherMode payload is built from what the store could read. For the record of version 3,
    // read in mode 1, the save game holds version 1, flag 1, and a single clan, "first".
    const struct {
        const char* name;
        std::string payload;
        int mode;
        std::string warning;
        std::string otherMode;  // the chunk a save in the other mode writes
    } cases[] = {
        {"layout 2", "\x02" + oneClan, 1, "its layout 2 is unknown",
         FmtBlobWriter().U8(1).I32(1).U32(0).Data()},
        {"layout 0 in a save game", FmtBlobWriter().U8(0).I32(0).Data() + oneClan, 2,
         "its layout 0 is unknown", FmtBlobWriter().U8(1).U32(0).Data()},
        {"a record of version 3", odd.Data(), 1,
         "the configuration of \"odd\" has the unknown version 3 and the ones after it cannot be read",
         FmtBlobWriter()
             .U8(1)
             .I32(1)
             .U32(1)
             .Str("first")
             .U8(2)
             .U32(1)
             .I32(4)
             .I32(2)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .Data()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAiDataStore store;
        // Has to come after the store is made and before the load, because the comparison below
        // expects the console to hold exactly one line.
        CDbgLogger::GetInstance().ClearConsole();  // the missing ranking script's line
        AiLoadFile(store, AiChunkFile(1, c.payload), c.mode);
        EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"[WARN][AI]: Clan AI settings not understood (" +
                                                            c.warning + ")" + tail}));
        EXPECT_TRUE(store.HasUnreadClanSettings());
        EXPECT_EQ(AiChunkPayload(store, c.mode), c.payload);
        // 3 - mode swaps the two modes: 1 becomes 2 and 2 becomes 1.
        EXPECT_EQ(AiChunkPayload(store, 3 - c.mode), c.otherMode);

        // Opened and saved again: still the same bytes.
        CAiDataStore again;
        AiLoadFile(again, AiSavedFile(store, c.mode), c.mode);
        // The kept bytes must survive a second load and save too, or a map would lose them the
        // second time it is edited.
        EXPECT_EQ(AiChunkPayload(again, c.mode), c.payload);
    }
    // The counterpart: the same clan behind layout byte 1 is understood, so the flag is not simply
    // set on each load.
    CAiDataStore understood;
    AiLoadFile(understood, AiChunkFile(1, "\x01" + oneClan), 1);
    EXPECT_FALSE(understood.HasUnreadClanSettings());
}

TEST_F(AiDataStoreChunkTest, TruncatedChunkThrowsAndLeavesTheReaderUsable) {
    // Cut off in the middle of a record: two clans are announced, and the first promises one
    // parameter whose id and value are absent.
    const std::string file = AiChunkFile(1, FmtBlobWriter().U8(1).U32(2).Str("a").U8(2).U32(1).Data());
    CCnkFileInput in(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), true), "ai.map");
    CAiDataStore store;
    EXPECT_THROW(store.Load(in, 1), std::runtime_error);
    // The chunk was closed on the way out: it opens again.
    EXPECT_NE(in.OpenChunk(3000, 0, 1), nullptr);
    in.CloseChunk();
}

// The version byte 0 is consumed and returned, and the config stays as it was made. Of the five
// bytes written, four remain for the caller.
TEST(AiClanConfigRecord, UnknownVersionReadsOnlyItsVersionByte) {
    const std::string bytes = FmtBlobWriter().U8(0).U32(1).Data();
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CAiClanConfig config;
    EXPECT_EQ(AiClanConfigLoad(config, in), 0);
    EXPECT_EQ(config, CAiClanConfig());
    // An empty optional becomes 0 here and fails the comparison, so an unknown remainder cannot
    // pass for the expected 4.
    EXPECT_EQ(in.BytesLeft().value_or(0), 4u);
}
