/*
 * Checks the chunk file reader against files that FmtCnkWriteFile builds in memory, from
 * well-formed ones to files damaged at a chosen byte or size. Small helpers make headers, chunks
 * and repeatable noise, and Open hands the finished bytes to a CCnkFileInput. The reader scans the
 * chunk headers in its constructor, and a payload is read and inflated when OpenChunk is called,
 * so a fault may surface at either stage and the tests say which. One chunk is open at a time:
 * OpenChunk lends a stream, GetChunkHeader describes the open chunk, and CloseChunk resets that
 * header.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseSingleton.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

namespace {
// Callers pass temporaries that are gone before the reader is used, hence the true flag here; the
// test that needs borrowed bytes builds its stream with false.
std::unique_ptr<CCnkFileInput> Open(const std::string& bytes) {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "mem.map");
}

// Sizes the string from the window of the open chunk and expects the end right after it, so a
// window longer or shorter than the payload shows up in the caller's comparison.
std::string ReadAll(CBaseMemoryStreamInput& in) {
    std::string s(in.GetWindowLength(), '\0');
    in.Read(s.data(), uint32_t(s.size()));
    EXPECT_TRUE(in.IsEof());
    return s;
}

// Leaves storedBytes, storedSize and unpackedSize untouched. The broken-file test assigns those
// afterwards to make a chunk header disagree with its payload.
FmtCnkChunk Chunk(uint16_t id, uint16_t version, std::string payload, bool compressed, uint16_t key = 0) {
    FmtCnkChunk c;
    c.id = id;
    c.key = key;
    c.version = version;
    c.payload = std::move(payload);
    c.compressed = compressed;
    return c;
}

FmtCnkFileHeader Header(uint32_t format) {
    FmtCnkFileHeader h;
    h.format = format;
    h.callerWordA = 1;
    h.callerWordB = 77;
    return h;
}

// A linear congruential generator with a fixed seed, so each run gets the same bytes. It takes
// bits 16 to 23 because the low bits of such a generator repeat after a short period. Seed 5
// becomes 1222621274, which shifted right by 16 is 18655, so the first byte is 0xDF.
std::string Noise(size_t n) {
    std::string s(n, '\0');
    uint32_t seed = 5;
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return s;
}

// Critical errors also go to the log in the diagnostics folder: keep that in a temporary home.
struct ScopedDiagnosticsHome {
    // The directory is declared before the home that uses its path, so it exists first and is
    // destroyed last.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    // A destructor body runs before the members are destroyed, so the singletons go away while the
    // temporary home is still in place.
    ~ScopedDiagnosticsHome() {
        CBaseSingleton::DestroyAll();
        CFsFileSystem::ResetProcessState();
    }
};
}  // namespace

TEST(CnkFileInput, ReadsFormatsTwoAndThreeByteExact) {
    // Format 2 has no unpacked size: a compressed payload inflates within its stored size, so only
    // incompressible data fits there.
    const std::string compressible(70000, 'q'), incompressible = Noise(70000);
    for (uint32_t format : {2u, 3u}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE("format " + std::to_string(format) + (compressed ? " compressed" : " stored"));
            // The two chunks with id 17 differ by key, so a lookup that ignored the key would
            // return the wrong payload. The three-byte payload passes its length explicitly
            // because it begins with a zero byte.
            const std::vector<FmtCnkChunk> chunks = {
                Chunk(1000, 3, format == 2 ? incompressible : compressible, compressed),
                Chunk(900, 4, std::string("\0\x01\xFF", 3), compressed), Chunk(17, 1, "", compressed),
                Chunk(17, 1, "other key", compressed, 2)};
            auto reader = Open(FmtCnkWriteFile(Header(format), chunks));
            EXPECT_EQ(reader->GetCallerWordB(), 77u);
            EXPECT_EQ(reader->GetFileName(), "mem.map");
            EXPECT_EQ(reader->GetEntries().size(), chunks.size());
            for (const FmtCnkChunk& c : chunks) {
                ASSERT_TRUE(reader->HasChunk(c.id, c.key, c.version));
                CBaseMemoryStreamInput* in = reader->OpenChunk(c.id, c.key, c.version);
                ASSERT_NE(in, nullptr);
                // For a compressed format 2 chunk the window must have the inflated length, not
                // the stored one: the empty payload still occupies a few bytes as a zlib stream
                // but has to read back as empty.
                EXPECT_EQ(ReadAll(*in), c.payload);
                const SCnkChunkHeader h = reader->GetChunkHeader();
                EXPECT_EQ(h.id, c.id);
                EXPECT_EQ(h.key, c.key);
                EXPECT_EQ(h.version, c.version);
                EXPECT_EQ(h.flags, compressed ? 1 : 0);
                // With no unpacked size on disk, format 2 reports the stored size in its place.
                EXPECT_EQ(h.unpackedSize, format == 3 ? c.payload.size() : h.storedSize);
                reader->CloseChunk();
                EXPECT_EQ(reader->GetChunkHeader(), SCnkChunkHeader{});
            }
        }
    }
}

// The same three chunks are written in both formats. In format 3 the scan stops at id 0, so chunk
// 6 behind it is not found; in format 2 an id of 0 is an ordinary chunk that can be opened.
TEST(CnkFileInput, IdZeroEndsOnlyFormatThree) {
    const std::vector<FmtCnkChunk> chunks = {Chunk(5, 1, "a", false), Chunk(0, 1, "zero", false),
                                             Chunk(6, 1, "b", false)};
    auto v3 = Open(FmtCnkWriteFile(Header(3), chunks));
    EXPECT_EQ(v3->GetEntries().size(), 1u);
    EXPECT_FALSE(v3->HasChunk(6, 0, 1));

    auto v2 = Open(FmtCnkWriteFile(Header(2), chunks));
    ASSERT_EQ(v2->GetEntries().size(), 3u);
    EXPECT_EQ(ReadAll(*v2->OpenChunk(0, 0, 1)), "zero");
    // An entry's offset points at the chunk header, not at the payload. After the 20-byte file
    // header come two chunks with 12-byte headers and payloads of 1 and 4 bytes, so the third
    // starts at 20 + 13 + 16 = 49.
    EXPECT_EQ(v2->GetEntries()[2].offset, 20u + (12 + 1) + (12 + 4));
}

// HasChunk searches on until the version matches too, and finds version 2 at index 1. OpenChunk
// stops at the first entry with the id and key, which has version 1, so asking it for version 2
// throws although HasChunk said yes.
TEST(CnkFileInput, OpenChunkLooksOnlyAtTheFirstEntryOfAnIdAndKey) {
    auto reader = Open(FmtCnkWriteFile(Header(3), {Chunk(9, 1, "old", true), Chunk(9, 2, "new", true)}));
    uint32_t index = 99;
    EXPECT_TRUE(reader->HasChunk(9, 0, 2, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(reader->HasChunk(9, 0, 3));
    EXPECT_EQ(ReadAll(*reader->OpenChunk(9, 0, kCnkAnyVersion)), "old");
    try {
        reader->OpenChunk(9, 0, 2);
        FAIL();
    } catch (const CCnkException& e) {
        EXPECT_EQ(e.GetCode(), 4);
        EXPECT_EQ(e.GetMessage(), "Chunk not found");
        EXPECT_EQ(e.GetFileName(), "");
    }
}

TEST(CnkFileInput, AHeaderOnlyFileHasNoChunks) {
    auto reader = Open(FmtCnkWriteFile(Header(3), {}));
    EXPECT_TRUE(reader->GetEntries().empty());
    // An empty table must not match an all-zero query, as a lookup that examined a zeroed entry
    // would.
    EXPECT_FALSE(reader->HasChunk(0, 0, 0));
    EXPECT_THROW(reader->OpenChunk(1, 0, kCnkAnyVersion), CCnkException);
}

TEST(CnkFileInput, OpeningAnotherChunkClosesTheOpenOne) {
    std::string bytes =
        FmtCnkWriteFile(Header(3), {Chunk(1, 1, "first", false), Chunk(2, 1, "second", false)});
    // Borrowed bytes, so the file can change under the reader after the scan.
    auto reader = std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), false), "borrowed");
    ASSERT_NE(reader->OpenChunk(1, 0, 1), nullptr);
    // Chunk 1 is still open here and no CloseChunk came between, so the reader itself has to move
    // on to chunk 2.
    EXPECT_EQ(ReadAll(*reader->OpenChunk(2, 0, 1)), "second");
    EXPECT_EQ(reader->GetChunkHeader().id, 2);

    // Offset 20 is the low byte of the first chunk's id, right after the file header. OpenChunk
    // reads the header again and compares it with the entry from the scan; a mismatch gives null,
    // not an exception.
    bytes[20] = 3;  // the first chunk's id on disk no longer matches its entry
    EXPECT_EQ(reader->OpenChunk(1, 0, 1), nullptr);
}

TEST(CnkFileInput, BrokenFilesAreRejectedWithTheirErrors) {
    auto withChunk = [](FmtCnkChunk c, uint32_t format = 3) {
        return FmtCnkWriteFile(Header(format), {c});
    };
    FmtCnkChunk badStream = Chunk(1, 1, "payload", true);
    badStream.storedBytes = "not zlib at all";
    // The payload inflates to 100 bytes, and the declared sizes of 101 and 99 miss that by one on
    // either side. Format 3 demands an exact match.
    FmtCnkChunk tooShort = Chunk(1, 1, std::string(100, 'z'), true);
    tooShort.unpackedSize = 101;
    FmtCnkChunk tooLong = Chunk(1, 1, std::string(100, 'z'), true);
    tooLong.unpackedSize = 99;
    FmtCnkChunk huge = Chunk(1, 1, std::string(100, 'z'), true);
    huge.unpackedSize = 0xFFFFFFFFu;
    FmtCnkChunk wrapping = Chunk(1, 1, "abc", false);
    // The payload starts at 20 + 16 = 36, and 36 + 0xFFFFFFF0 is 20 in 32 bits, the offset of this
    // same header. A scan that followed the wrapped position would meet the chunk again; the file
    // must open, and the size must fail as a read error in OpenChunk.
    wrapping.storedSize = 0xFFFFFFF0u;  // position + size wraps to an earlier header in 32 bits
    FmtCnkFileHeader wrongMagic = Header(3);
    wrongMagic.magic = 0xDD72DD13u;
    const std::string good = withChunk(Chunk(1, 1, "payload", false));

    struct Case {
        const char* name;
        std::string bytes;
        bool failsOnOpen;  // else the constructor fails
        int cnkCode;       // -1: the stream's own read error (code 1)
        const char* message;
    };
    // The cuts fall one byte short of a whole part: 19 of 20 file header bytes, 15 of 16 chunk
    // header bytes in format 3 and 11 of 12 in format 2. A cut payload passes the constructor
    // because the scan does not read payloads.
    const std::vector<Case> cases = {
        {"wrong magic", FmtCnkWriteFile(wrongMagic, {}), false, 2, "Invalid file (wrong magic)"},
        {"format 4", FmtCnkWriteFile(Header(4), {}), false, 2, "Invalid file (wrong format)"},
        {"format 1", FmtCnkWriteFile(Header(1), {}), false, 2, "Invalid file (wrong format)"},
        {"cut in file header", good.substr(0, 19), false, -1, nullptr},
        {"cut in chunk header", good.substr(0, 20 + 15), false, -1, nullptr},
        {"cut in format 2 chunk header", withChunk(Chunk(1, 1, "p", false), 2).substr(0, 20 + 11), false, -1,
         nullptr},
        {"cut in payload", good.substr(0, good.size() - 1), true, -1, nullptr},
        {"stored size wraps", withChunk(wrapping), true, -1, nullptr},
        {"not a zlib stream", withChunk(badStream), true, 3, "Error unzipping chunk"},
        {"inflates to fewer bytes", withChunk(tooShort), true, 3, "Error unzipping chunk"},
        {"inflates to more bytes", withChunk(tooLong), true, 3, "Error unzipping chunk"},
        {"unpacked size beyond zlib", withChunk(huge), true, 3, "Error unzipping chunk"},
        {"format 2 payload inflating past its size", withChunk(Chunk(1, 1, std::string(100, 'z'), true), 2),
         true, 3, "Error unzipping chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> act = [&] { Open(c.bytes); };
        // Declared outside the try block so that its state can be checked after the exception. It
        // stays null in the cases where the constructor is the part that throws.
        std::unique_ptr<CCnkFileInput> reader;
        if (c.failsOnOpen) {
            ASSERT_NO_THROW(reader = Open(c.bytes));
            EXPECT_TRUE(reader->HasChunk(1, 0, 1));
            act = [&] { reader->OpenChunk(1, 0, 1); };
        }
        try {
            act();
            ADD_FAILURE() << "no exception";
        } catch (const CCnkException& e) {
            EXPECT_EQ(e.GetCode(), c.cnkCode);
            EXPECT_EQ(e.GetMessage(), c.message);
            EXPECT_EQ(e.GetFileName(), "");
            EXPECT_STREQ(e.what(), "Chunk file exception");
        } catch (const CBaseStreamException& e) {
            EXPECT_EQ(c.cnkCode, -1);
            EXPECT_EQ(e.GetCode(), 1);
        }
        if (reader) {
            // A failed OpenChunk must leave no chunk open, so the header is back at its default.
            EXPECT_EQ(reader->GetChunkHeader(), SCnkChunkHeader{});
        }
    }
}

// This error carries the file name, while the exceptions for bad contents and missing chunks above
// leave it empty.
TEST(CnkFileInput, AStreamThatCannotBeOpenedIsCodeOne) {
    try {
        CCnkFileInput reader(nullptr, "gone.map");
        FAIL();
    } catch (const CCnkException& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetMessage(), "Error opening file");
        EXPECT_EQ(e.GetFileName(), "gone.map");
    }
}

TEST(CnkFileInput, TheTableStopsAt8192Entries) {
    ScopedDiagnosticsHome diagnostics;
    for (uint32_t count : {8192u, 8194u}) {
        SCOPED_TRACE(count);
        std::vector<FmtCnkChunk> chunks;
        // Ids start at 1 because an id of 0 would end the format 3 scan at once.
        for (uint32_t i = 0; i < count; ++i) chunks.push_back(Chunk(uint16_t(i + 1), 1, "", false));
        // Answering Ignore lets the failed assertion return, so the constructor finishes and the
        // table can be examined. The recorder is made anew for each count and starts without
        // requests.
        TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
        auto reader = Open(FmtCnkWriteFile(Header(3), chunks));
        EXPECT_EQ(reader->GetEntries().size(), 8192u);
        EXPECT_TRUE(reader->HasChunk(8192, 0, 1));
        EXPECT_FALSE(reader->HasChunk(8193, 0, 1));
        if (count == 8192) {
            EXPECT_TRUE(boxes.Requests().empty());
        } else {
            // Two chunks exceed the limit, yet one box is expected, not one for each.
            ASSERT_EQ(boxes.Requests().size(), 1u);
            EXPECT_EQ(boxes.Requests()[0].text,
                      ".\\CnkFileInput.cpp\n[85]\n: error: Assertment failed!\n"
                      "Message: CCnkFileInput::CCnkFileInput: Cache overflow!");
        }
    }
}
