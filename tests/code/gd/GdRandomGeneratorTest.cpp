/*
 * Checks the exact numbers and bytes of a random generator with three 16-bit words of state, and
 * of the game object that carries it along with difficulty, game mode and options. Payloads are
 * built by hand, wrapped as chunk 900 of a chunk file and handed to the constructor, and the
 * getters are then compared with what went in. The constructor's second argument decides what
 * counts: 2 reads the chunk, 1 leaves it alone and starts from a fixed seed. Saving goes the other
 * way and must reproduce the payload.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdRandomGenerator.h"
#include "GtRandom.h"

namespace {
// All three words are compared because each feeds the next draw; the returned value alone would
// not show a wrong second or third word.
struct State {
    uint16_t r1, r2, r3;
    bool operator==(const State&) const = default;
};
State StateOf(const CGtRandom& r) {
    return {r.GetRandom1(), r.GetRandom2(), r.GetRandom3()};
}

std::string Bytes(const CBaseMemoryStreamOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::unique_ptr<CCnkFileInput> Reader(const std::string& bytes) {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "save.sav");
}

// Version and payload are set independently, so a payload can also be offered under a version
// number it was not written for.
FmtCnkChunk Chunk900(uint16_t version, const std::string& payload) {
    FmtCnkChunk c;
    c.id = 900;
    c.version = version;
    c.payload = payload;
    c.compressed = true;
    return c;
}
}  // namespace

TEST(GtRandom, KnownSequenceAndSeeding) {
    CGtRandom r;
    EXPECT_EQ(StateOf(r), (State{0, 1000, 2000}));
    // The raw value is (r1 + r2) ^ r3 over the words before the draw: (0 + 1000) ^ 2000 = 1080.
    // Limit 0xFFFF multiplies by 65536 and shifts it away again, so the value stays unscaled.
    EXPECT_EQ(r.Next(0xFFFF), 1080);
    EXPECT_EQ(StateOf(r), (State{1080, 1064, 1500}));

    // A limited draw stores its scaled result, so the following draw depends on the limit.
    CGtRandom limited;
    EXPECT_EQ(limited.Next(99), 1);  // (100 * 1080) >> 16
    EXPECT_EQ(StateOf(limited), (State{1, 1064, 1500}));
    EXPECT_EQ(limited.Next(0xFFFF), 501);  // (1 + 1064) ^ 1500

    // The other words are seed + 1000 and seed + 2000, wrapped to 16 bits: 65535 + 1000 - 65536 =
    // 999. Seed() keeps the low 16 bits of its argument, so 0x1FFFF gives the same state.
    EXPECT_EQ(StateOf(CGtRandom(0xFFFF)), (State{0xFFFF, 999, 1999}));
    r.Seed(0x1FFFF);
    EXPECT_EQ(StateOf(r), (State{0xFFFF, 999, 1999}));
    // With limit 0 the factor is 1 and the shift leaves 0, which is also stored as the first word.
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.GetRandom1(), 0);
}

// The limit itself is a possible result: the largest raw value with limit 99 gives (100 * 65535)
// >> 16 = 99.
TEST(GtRandom, LimitedDrawsCoverZeroToTheLimit) {
    for (uint16_t limit : {uint16_t(1), uint16_t(99), uint16_t(100)}) {
        CGtRandom r(0xF0F0);
        uint16_t low = 0xFFFF, high = 0;
        for (int i = 0; i < 20000; ++i) {
            const uint16_t v = r.Next(limit);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_EQ(low, 0) << limit;
        EXPECT_EQ(high, limit) << limit;
    }
}

TEST(GtRandom, SaveLoadAndDump) {
    CGtRandom r(7);
    r.Next(0xFFFF);
    CBaseMemoryStreamOutput out;
    r.Save(out);
    const State s = StateOf(r);
    // The saved form is the bare state in word order, with no version or length in front.
    EXPECT_EQ(Bytes(out), FmtBlobWriter().U16(s.r1).U16(s.r2).U16(s.r3).Data());
    CGtRandom back;
    CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
    back.Load(in);
    EXPECT_EQ(StateOf(back), s);

    CGtRandom fresh;
    CBaseStringTextOutput text;
    fresh.DebugDump(text);
    const std::string fed = FmtBlobWriter().U16(0).U16(1000).U16(2000).Data();
    // The dump's checksum runs over the same six bytes that Save writes, starting from 0.
    const uint32_t crc = CBaseChecksum32::Update(0, fed.data(), uint32_t(fed.size()));
    EXPECT_EQ(text.GetText(), "# CGtRandom #\nCrc: " + std::to_string(crc) +
                                  "\nRandom1 : 0\nRandom2 : 1000\nRandom3 : 2000\n# \\CGtRandom #\n");
}

TEST(GdRandomGenerator, NewValuesAndDifficultyOnlyInGameModeOne) {
    CGdRandomGenerator g;
    EXPECT_EQ(StateOf(g.GetRandom()), (State{0xAB2D, 0xAB2D + 1000, uint16_t(0xAB2D + 2000)}));
    EXPECT_EQ(g.GetDifficulty(), 2);
    EXPECT_EQ(g.GetGameMode(), 1);
    EXPECT_EQ(g.GetOptionA(), 1);
    EXPECT_EQ(g.GetOptionB(), 1);
    EXPECT_EQ(g.GetOptionC(), 0);
    EXPECT_EQ(g.GetValueD(), 0u);
    EXPECT_EQ(g.GetFlag(), 0);
    // In mode 1 the new value replaces the difficulty; the mode 2 generator below keeps its loaded
    // 1.
    g.SetValue(3);
    EXPECT_EQ(g.GetDifficulty(), 3);

    // Game mode 2, from a save game.
    const std::string v4 =
        FmtBlobWriter().U16(1).U16(2).U16(3).U8(1).U8(2).U32(0).U8(0).U32(0).U8(0).U8(5).Data();
    CGdRandomGenerator loaded(*Reader(FmtCnkWriteFile({}, {Chunk900(4, v4)})), 2);
    EXPECT_EQ(loaded.GetGameMode(), 2);
    loaded.SetValue(3);
    EXPECT_EQ(loaded.GetDifficulty(), 1);
}

TEST(GdRandomGenerator, ReadsChunk900OfEveryVersion) {
    const std::string state = FmtBlobWriter().U16(11).U16(22).U16(33).Data();
    struct Case {
        uint16_t version;
        std::string payload;
        int32_t difficulty, gameMode, optionA, optionB;
        uint8_t optionC;
        uint32_t valueD;
        uint8_t modeFactor;
    };
    // After the state, versions 3 and 4 hold difficulty, game mode, option A, option B, value D,
    // option C and the byte GetFlag returns. Version 2 has only difficulty, mode, option A and
    // that last byte; version 1 lacks the difficulty too, so its 3 is the game mode. Absent fields
    // keep the values of a new generator, such as difficulty 2 and option B 1.
    const std::vector<Case> cases = {
        {4, FmtBlobWriter().Bytes(state).U8(4).U8(3).U32(9).U8(0).U32(0xDEADBEEF).U8(1).U8(6).Data(), 4, 3,
         9, 0, 1, 0xDEADBEEF, 6},
        {3, FmtBlobWriter().Bytes(state).U8(1).U8(2).U32(8).U8(7).U32(5).U8(1).U8(2).Data(), 1, 2, 8, 7, 1,
         5, 2},
        {2, FmtBlobWriter().Bytes(state).U8(3).U8(2).U32(7).U8(4).Data(), 3, 2, 7, 1, 0, 0, 4},
        {1, FmtBlobWriter().Bytes(state).U8(3).U32(6).U8(9).Data(), 2, 3, 6, 1, 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The reader is a temporary that is gone after this statement, so the constructor has to
        // take everything it needs.
        CGdRandomGenerator g(*Reader(FmtCnkWriteFile({}, {Chunk900(c.version, c.payload)})), 2);
        EXPECT_EQ(StateOf(g.GetRandom()), (State{11, 22, 33}));
        EXPECT_EQ(g.GetDifficulty(), c.difficulty);
        EXPECT_EQ(g.GetGameMode(), c.gameMode);
        EXPECT_EQ(g.GetOptionA(), c.optionA);
        EXPECT_EQ(g.GetOptionB(), c.optionB);
        EXPECT_EQ(g.GetOptionC(), c.optionC);
        EXPECT_EQ(g.GetValueD(), c.valueD);
        EXPECT_EQ(g.GetFlag(), c.modeFactor);

        // Map files carry no generator: seed 0xA911 and new values.
        CGdRandomGenerator map(*Reader(FmtCnkWriteFile({}, {Chunk900(c.version, c.payload)})), 1);
        EXPECT_EQ(StateOf(map.GetRandom()), (State{0xA911, 0xA911 + 1000, 0xA911 + 2000}));
        EXPECT_EQ(map.GetGameMode(), 1);
    }

    // The newest version present wins; an unknown version counts as no chunk.
    CGdRandomGenerator both(
        *Reader(FmtCnkWriteFile({}, {Chunk900(3, cases[1].payload), Chunk900(2, cases[2].payload)})), 2);
    // Only the version 3 payload can give 7; version 2 carries no option B and would leave 1.
    EXPECT_EQ(both.GetOptionB(), 7);
    CGdRandomGenerator unknown(*Reader(FmtCnkWriteFile({}, {Chunk900(5, cases[0].payload)})), 2);
    EXPECT_EQ(StateOf(unknown.GetRandom()), (State{0xA911, 0xA911 + 1000, 0xA911 + 2000}));
    // The payload under version 5 says difficulty 4, so 2 shows that none of it was used.
    EXPECT_EQ(unknown.GetDifficulty(), 2);
}

TEST(GdRandomGenerator, SavesChunk900Version4InSaveGamesOnly) {
    // Each field differs from its value in a new generator, so one dropped on load or save changes
    // the payload.
    const std::string v4 =
        FmtBlobWriter().U16(11).U16(22).U16(33).U8(4).U8(3).U32(9).U8(0).U32(0xDEADBEEF).U8(1).U8(6).Data();
    CGdRandomGenerator g(*Reader(FmtCnkWriteFile({}, {Chunk900(4, v4)})), 2);
    for (int mode : {1, 2}) {
        CBaseMemoryStreamOutput file;
        {
            // The writer is destroyed before the bytes are parsed, so anything its destructor
            // still writes is included.
            CCnkFileOutput writer(&file, 1, 0, true);
            g.Save(writer, mode);
        }
        const FmtCnkFile parsed = FmtCnkReadFile(Bytes(file));
        if (mode == 1) {
            EXPECT_TRUE(parsed.chunks.empty());
            continue;
        }
        ASSERT_EQ(parsed.chunks.size(), 1u);
        EXPECT_EQ(parsed.chunks[0].id, 900);
        EXPECT_EQ(parsed.chunks[0].version, 4);
        EXPECT_EQ(parsed.chunks[0].payload, v4);
    }
}

TEST(GdRandomGenerator, SingletonFromTheFileOnlyWhenNew) {
    EXPECT_EQ(CGdRandomGenerator::IsGameUnblocked(), 1);
    const std::string v1 = FmtBlobWriter().U16(1).U16(2).U16(3).U8(3).U32(6).U8(9).Data();
    auto reader = Reader(FmtCnkWriteFile({}, {Chunk900(1, v1)}));
    EXPECT_EQ(CGdRandomGenerator::CreateInstance(*reader, 2).GetGameMode(), 3);
    // This draw gives (1 + 2) ^ 3 = 0, moving the first word from 1 to 0, so reading the chunk a
    // second time would be noticed.
    CGdRandomGenerator::GetInstance().GetRandom().Next(0xFFFF);
    const State drawn = StateOf(CGdRandomGenerator::GetInstance().GetRandom());
    EXPECT_EQ(StateOf(CGdRandomGenerator::CreateInstance(*reader, 2).GetRandom()), drawn);
    EXPECT_EQ(CGdRandomGenerator::IsGameUnblocked(), 1);
    // The instance is shared by the whole process; left alive, it would be returned by a later
    // CreateInstance instead of one built from that call's file.
    CGdRandomGenerator::DestroyTheInstance();
}
