/*
 * Writes and reads chunk files on a real disk, in a temporary folder. One test writes with the
 * production writer and checks the result with both a separate parser and the production reader.
 * Others damage the files and check which exception appears with which code. The last runs the two
 * reading modes over the same files and requires identical results, by turning a whole read,
 * errors included, into one string that can be compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "TestTempDir.h"

// The chunk files over real files: opened by name through the file system.

TEST(CnkFileDisk, WritesAndReadsBackAFile) {
    TestTempDir dir;
    const std::string path = (dir / "a.map").string();
    {
        // The block ends the writer's life before the file is read back.
        CCnkFileOutput writer(path, 1, 42, true);
        // BeginChunk returns the stream for the payload, and EndChunk must follow before the next
        // chunk begins. The first three arguments are what OpenChunk needs later to find the
        // chunk.
        writer.BeginChunk(9000, 0, 3, 0x40000)->Write("setup", 5);
        EXPECT_TRUE(writer.EndChunk());
        writer.BeginChunk(1000, 0, 2, 0)->Write("world", 5);
        EXPECT_TRUE(writer.EndChunk());
        EXPECT_TRUE(writer.IsEof());
    }
    // Parsing with a second implementation keeps a mistake shared by writer and reader from going
    // unnoticed.
    const FmtCnkFile parsed = FmtCnkReadFile(dir.ReadFile("a.map"));
    EXPECT_EQ(parsed.header.callerWordB, 42u);
    ASSERT_EQ(parsed.chunks.size(), 2u);
    EXPECT_EQ(parsed.chunks[1].payload, "world");

    CCnkFileInput reader(path);
    EXPECT_EQ(reader.GetFileName(), path);
    EXPECT_EQ(reader.GetCallerWordB(), 42u);
    CBaseMemoryStreamInput* in = reader.OpenChunk(9000, 0, 3);
    ASSERT_NE(in, nullptr);
    char text[5];
    in->Read(text, 5);
    EXPECT_EQ(std::string(text, 5), "setup");
}

TEST(CnkFileDisk, OpenErrors) {
    TestTempDir dir;
    const std::string missing = (dir / "missing.map").string();
    try {
        // The file is opened in the constructor, so the exception comes from there and no reader
        // exists afterwards.
        CCnkFileInput reader(missing);
        FAIL();
    } catch (const CCnkException& e) {
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_EQ(e.GetMessage(), "File not found");
        EXPECT_EQ(e.GetFileName(), missing);
    }

    FmtCnkChunk chunk;
    chunk.id = 1;
    chunk.payload = "abc";
    // Keeps the first 30 bytes only. Running out of data is reported as CFsException, whereas the
    // missing file above gave a CCnkException.
    dir.WriteFile("cut.map", FmtCnkWriteFile({}, {chunk}).substr(0, 30));
    try {
        CCnkFileInput reader((dir / "cut.map").string());
        FAIL();
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetMessage(), "Could not read all data.");
    }

    EXPECT_THROW(CCnkFileOutput((dir / "no/such/folder/x.map").string(), 1, 0, false), CFsException);
    CFsFileSystem::DestroyTheInstance();
}

namespace {
FmtCnkChunk DiskChunk(uint16_t id, std::string payload, bool compressed) {
    FmtCnkChunk c;
    c.id = id;
    c.version = 1;
    c.payload = std::move(payload);
    c.compressed = compressed;
    return c;
}

// What opening every chunk of `path` gives: each payload, or the error it stopped at.
std::string ReadEveryChunk(const std::string& path, CCnkFileInput::EReading reading) {
    // Declared outside the try block, so payloads read before an error stay in the result and show
    // how far the reader got.
    std::string seen;
    try {
        CCnkFileInput reader(path, reading);
        for (const CCnkFileInput::SEntry& entry : reader.GetEntries()) {
            CBaseMemoryStreamInput* in = reader.OpenChunk(entry.header.id, entry.header.key, entry.header.version);
            if (!in) return seen + "<null>";
            // Sized from the opened stream, which for a compressed chunk is the unpacked length:
            // the 70000-byte chunk comes back complete.
            std::string payload(in->GetWindowLength(), '\0');
            in->Read(payload.data(), uint32_t(payload.size()));
            seen += payload + "|";
            reader.CloseChunk();
        }
        // A chunk opened again reads the same.
        if (!reader.GetEntries().empty()) {
            const SCnkChunkHeader first = reader.GetEntries().front().header;
            // Adds the length of the first chunk, 5 for "plain", after that chunk has been closed
            // and others opened in between.
            seen += std::to_string(reader.OpenChunk(first.id, first.key, first.version)->GetWindowLength());
        }
    } catch (const CCnkException& e) {
        seen += "cnk " + std::to_string(e.GetCode()) + " " + e.GetMessage();
    } catch (const CFsException& e) {
        seen += "fs " + std::to_string(e.GetCode()) + " " + e.GetMessage();
    }
    return seen;
}
}  // namespace

// A file read whole serves the same chunks, and fails at the same place with the same error, as one read
// chunk by chunk.
TEST(CnkFileDisk, ReadWholeGivesWhatReadingByChunkGives) {
    const std::string packed(70000, 'p');
    const std::vector<FmtCnkChunk> chunks = {DiskChunk(1, "plain", false), DiskChunk(2, packed, true),
                                             DiskChunk(3, "", true), DiskChunk(4, "last", true)};
    const std::string good = FmtCnkWriteFile({}, chunks);
    FmtCnkChunk notZlib = DiskChunk(2, "x", true);
    // The chunk is marked as compressed, but these bytes are stored in place of zlib data, so
    // unpacking has to fail.
    notZlib.storedBytes = "not zlib";
    // The expected text covers the start alone; the rest, such as the error message, is fixed by
    // comparing the two modes.
    const struct {
        const char* name;
        std::string bytes;
        const char* expected;  // start of what reading by chunk gives
    } cases[] = {
        {"whole file", good, "plain|"},
        {"cut in file header", good.substr(0, 10), "fs 1"},
        {"cut in chunk header", good.substr(0, 20 + 8), "fs 1"},
        {"cut in a packed payload", good.substr(0, good.size() - 30), "plain|"},
        {"payload not zlib", FmtCnkWriteFile({}, {chunks[0], notZlib}), "plain|cnk 3"},
    };
    TestTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name. That works because the reader inside ReadEveryChunk is
        // gone before the next case rewrites the file.
        dir.WriteFile("f.cff", c.bytes);
        const std::string path = (dir / "f.cff").string();
        // Reading by chunk is the reference. Checking it against the expected start first keeps
        // both modes from passing by failing in the same wrong way.
        const std::string byChunk = ReadEveryChunk(path, CCnkFileInput::EReading::eByChunk);
        EXPECT_EQ(byChunk.rfind(c.expected, 0), 0u) << byChunk;
        EXPECT_EQ(ReadEveryChunk(path, CCnkFileInput::EReading::eWhole), byChunk);
    }
    dir.WriteFile("f.cff", good);
    // The undamaged file is compared in full. The two bars in a row are the end of the packed
    // chunk and the empty chunk 3, and the 5 is the length from reopening the first chunk.
    EXPECT_EQ(ReadEveryChunk((dir / "f.cff").string(), CCnkFileInput::EReading::eWhole),
              "plain|" + packed + "||last|5");
    CFsFileSystem::DestroyTheInstance();
}
