/*
 * Checks that the AI settings of the clans travel with a whole map. A test saves a CGdMain into
 * memory, may replace the payload of chunk 3000, opens the bytes again and compares what the store
 * holds or what a second save writes. The store is a shared instance that goes away with its
 * CGdMain, so the first main is closed in an inner block before another opens; the test with a
 * world held aside swaps two stores instead.
 */
#include <gtest/gtest.h>

#include "AiStoreTestKit.h"
#include "FmtBlobWriter.h"
#include "GdGameDataServices.h"
#include "GdMain.h"
#include "GdWorldAside.h"
#include "TestMessageBox.h"

namespace {

std::string AiRootSaveBytes(CGdMain& main, int mode) {
    CBaseMemoryStreamOutput file;
    {
        // The writer lives in a block of its own so that it is destroyed before the bytes are
        // taken; anything it still writes on closing is then included.
        CCnkFileOutput writer(&file, 1, 1, false);
        main.Save(writer, mode);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

std::unique_ptr<CCnkFileInput> AiRootOpen(const std::string& bytes) {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "maps\\level.map");
}

// The payload of the file's chunk 3000, which must be there once, of version 1.
std::string AiRootChunk(const std::string& file) {
    // Stays in place when the chunk is absent, so a failed lookup also fails the caller's
    // comparison of payloads.
    std::string payload = "none";
    int found = 0;
    for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(file).chunks) {
        if (chunk.id != 3000) continue;
        EXPECT_EQ(chunk.version, 1);
        payload = chunk.payload;
        ++found;
    }
    EXPECT_EQ(found, 1);
    return payload;
}

// The map with its chunk 3000 replaced.
std::string AiRootWithChunk(const std::string& map, uint16_t version, const std::string& payload) {
    const FmtCnkFile parsed = FmtCnkReadFile(map);
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& read : parsed.chunks) {
        FmtCnkChunk chunk{read.id, read.key, read.version, read.payload, false, {}, {}, {}};
        if (read.id == 3000) {
            chunk.version = version;
            chunk.payload = payload;
        }
        chunks.push_back(chunk);
    }
    return FmtCnkWriteFile(parsed.header, chunks);
}

class AiDataStoreRootTest : public AiStoreTest {
protected:
    TestMessageBoxRecorder boxes;
};

}  // namespace

TEST_F(AiDataStoreRootTest, NewMapCarriesTheEmptyConfiguration) {
    std::string map;
    {
        CGdMain main(256, 256);
        map = AiRootSaveBytes(main, 1);
    }
    EXPECT_FALSE(CAiDataStore::HasInstance());
    // The length 5 is given because a plain literal would end at the first zero byte. The bytes
    // are layout 1 and a 32-bit clan count of 0.
    EXPECT_EQ(AiRootChunk(map), std::string("\x01\x00\x00\x00\x00", 5));
    CGdMain main(*AiRootOpen(map), 1, 1, nullptr, 0xF0F0);
    EXPECT_TRUE(CAiDataStore::Instance().GetClanConfigs().empty());
    EXPECT_EQ(AiRootSaveBytes(main, 1), map);
}

TEST_F(AiDataStoreRootTest, ConfiguredClanSavesReopensAndSavesTheSameBytes) {
    std::string map;
    {
        CGdMain main(256, 256);
        CAiClanConfig clan;
        clan.Parameters = {{CAiDataStore::AttackFrequency, 4}, {CAiDataStore::ResourceMod, 100}};
        clan.Enemies = {"pl_human"};
        clan.TechTree = {{122, 0}};
        clan.UnitUpgradeTechTree = {3};
        clan.MilitaryOnlyUnits = {69};
        IGdAiDataStore::Get().SetClanConfig("pl_clan", clan);
        map = AiRootSaveBytes(main, 1);
    }
    CGdMain main(*AiRootOpen(map), 1, 1, nullptr, 0xF0F0);
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameter("pl_clan", CAiDataStore::AttackFrequency), 4);
    // A parameter the clan has no entry for reads as -1.
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameter("pl_clan", CAiDataStore::Level), -1);
    // Comparing the whole file also covers the enemies, tech trees and unit list, which are not
    // queried here.
    EXPECT_EQ(AiRootSaveBytes(main, 1), map);
}

TEST_F(AiDataStoreRootTest, OlderChunkIsWrittenBackAsVersionOne) {
    std::string map;
    {
        CGdMain main(256, 256);
        map = AiRootSaveBytes(main, 1);
    }
    // The old payload starts at the clan count: no layout byte, no version byte in the record, and
    // two empty lists after the parameter pair (4, 2). Written back it gains layout 1, record
    // version 2 and two more empty counts, and the chunk header goes from version 3000 to 1.
    const std::string older = FmtBlobWriter().U32(1).Str("c").U32(1).I32(4).I32(2).U32(0).U32(0).Data();
    CGdMain main(*AiRootOpen(AiRootWithChunk(map, 3000, older)), 1, 1, nullptr, 0xF0F0);
    EXPECT_EQ(AiRootChunk(AiRootSaveBytes(main, 1)),
              FmtBlobWriter().U8(1).U32(1).Str("c").U8(2).U32(1).I32(4).I32(2).U32(0).U32(0).U32(0).U32(0).Data());
}

TEST_F(AiDataStoreRootTest, AWorldHeldAsideKeepsItsStore) {
    std::string map;
    {
        CGdMain main(256, 256);
        map = AiRootSaveBytes(main, 1);
    }
    const std::string kept = FmtBlobWriter().U32(1).Str("kept").U32(1).I32(0).I32(9).U32(0).U32(0).Data();
    auto first = std::make_unique<CGdMain>(*AiRootOpen(AiRootWithChunk(map, 3000, kept)), 1, 1, nullptr, 0xF0F0);
    // Differs from the value 1 of a fresh store, so the checks after the swaps can tell the two
    // apart.
    IGdAiDataStore::Get().SetActiveFlag(0);

    CGdWorldAside aside;
    aside.Swap();
    EXPECT_EQ(IGdAiDataStore::Get().GetActiveFlag(), 1);
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameters("kept"), nullptr);
    auto second = std::make_unique<CGdMain>(512, 256);
    CAiDataStore::Instance().SetClanParameter("second", 0, 1);

    aside.Swap();
    EXPECT_EQ(IGdAiDataStore::Get().GetActiveFlag(), 0);
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameter("kept", 0), 9);
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameters("second"), nullptr);
    // Destroyed while its own store is in place; the next swap then brings back the second one,
    // which must have outlived this.
    first.reset();

    aside.Swap();
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameter("second", 0), 1);
    second.reset();
}

// Clan settings the build cannot read are kept through an open and a save of the map, byte for byte.
TEST_F(AiDataStoreRootTest, ClanSettingsNotUnderstoodOpenAndSaveUnchanged) {
    std::string map;
    {
        CGdMain main(256, 256);
        map = AiRootSaveBytes(main, 1);
    }
    const std::string clan = FmtBlobWriter().U8(2).U32(1).I32(4).I32(2).U32(0).U32(0).U32(0).U32(0).Data();
    // A record carries no length, so a reader that does not know version 7 cannot find where clan
    // c begins after b. The payload is therefore kept as a whole, including the records in a known
    // version.
    const struct {
        const char* name;
        std::string payload;
    } cases[] = {
        {"layout 2", FmtBlobWriter().U8(2).U32(1).Str("a").Bytes(clan).Data()},
        {"a record of an unknown version between two", FmtBlobWriter()
                                                           .U8(1)
                                                           .U32(3)
                                                           .Str("a")
                                                           .Bytes(clan)
                                                           .Str("b")
                                                           .U8(7)
                                                           .U32(1)
                                                           .I32(4)
                                                           .I32(9)
                                                           .Str("c")
                                                           .Bytes(clan)
                                                           .Data()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string saved;
        {
            // Drops lines from earlier maps, so the count covers just this open; one warning is
            // expected for the whole payload, not one for each clan.
            CDbgLogger::GetInstance().ClearConsole();
            CGdMain main(*AiRootOpen(AiRootWithChunk(map, 1, c.payload)), 1, 1, nullptr, 0xF0F0);
            size_t warnings = 0;
            for (const std::string& line : ConsoleLines())
                warnings += line.rfind("[WARN][AI]: Clan AI settings not understood", 0) == 0;
            EXPECT_EQ(warnings, 1u);
            EXPECT_TRUE(boxes.Requests().empty());
            saved = AiRootSaveBytes(main, 1);
        }
        EXPECT_EQ(AiRootChunk(saved), c.payload);
        CGdMain main(*AiRootOpen(saved), 1, 1, nullptr, 0xF0F0);
        EXPECT_EQ(AiRootChunk(AiRootSaveBytes(main, 1)), c.payload);
    }
}
