#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "TestChunkFile.h"

namespace {
std::string Bytes(const CBaseMemoryStreamOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::string Noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return s;
}

struct Written {
    uint16_t id, key, version;
    std::string payload;
};

const std::vector<Written> kChunks = {
    {1000, 0, 7, std::string(1000, 'a')},
    {5, 3, 1, ""},
    {0xFFFF, 0xFFFF, 0xFFFE, Noise(5000, 9)},
    {12, 0, 2, "x"},
};
}  // namespace

TEST(CnkFileOutput, WritesHeaderAndChunksFieldByField) {
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "stored");
        CBaseMemoryStreamOutput file;
        {
            CCnkFileOutput writer(&file, 1, 0x01020304, compress);
            for (const Written& w : kChunks) {
                CBaseMemoryStreamOutput* buffer = writer.BeginChunk(w.id, w.key, w.version, 0x40000);
                ASSERT_NE(buffer, nullptr);
                buffer->Write(w.payload.data(), uint32_t(w.payload.size()));
                EXPECT_TRUE(writer.EndChunk());
            }
            EXPECT_TRUE(writer.IsOk());
            EXPECT_TRUE(writer.IsEof());
        }
        const std::string bytes = Bytes(file);
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x12\xDD\x72\xDD\x03\x00\x00\x00", 8));
        const TestCnkFile parsed = TestCnkReadFile(bytes);
        EXPECT_EQ(parsed.header.callerWordA, 1u);
        EXPECT_EQ(parsed.header.callerWordB, 0x01020304u);
        EXPECT_EQ(parsed.header.reserved, 0u);
        ASSERT_EQ(parsed.chunks.size(), kChunks.size());
        for (size_t i = 0; i < kChunks.size(); ++i) {
            const TestCnkReadChunk& c = parsed.chunks[i];
            EXPECT_EQ(c.id, kChunks[i].id);
            EXPECT_EQ(c.key, kChunks[i].key);
            EXPECT_EQ(c.version, kChunks[i].version);
            EXPECT_EQ(c.flags, compress ? 1 : 0);
            EXPECT_EQ(c.unpackedSize, kChunks[i].payload.size());
            EXPECT_EQ(c.payload, kChunks[i].payload);
            if (!compress) {
                EXPECT_EQ(c.storedBytes, kChunks[i].payload);
            }
        }
        // An empty compressed payload is still a zlib stream.
        if (compress) {
            EXPECT_EQ(parsed.chunks[1].storedSize, TestZlibCompress("").size());
        }

        // And the program's own reader takes it back.
        CCnkFileInput reader(
            std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "mem");
        for (const Written& w : kChunks) {
            CBaseMemoryStreamInput* in = reader.OpenChunk(w.id, w.key, w.version);
            ASSERT_NE(in, nullptr);
            std::string back(in->GetWindowLength(), '\0');
            in->Read(back.data(), uint32_t(back.size()));
            EXPECT_EQ(back, w.payload);
            reader.CloseChunk();
        }
    }
}

TEST(CnkFileOutput, CompressionBufferFollowsTheSizeRule) {
    EXPECT_EQ(CCnkFileOutput::CompressBufferSize(1000), 1027u);
    EXPECT_EQ(CCnkFileOutput::CompressBufferSize(0), 12u);
    EXPECT_EQ(CCnkFileOutput::CompressBufferSize(0xFFFFFFFFu), 0xFFFFFFFFull + 0x3FFFFFF + 12);
}

TEST(CnkFileOutput, ProtocolErrorsAreStoredNotThrown) {
    CBaseMemoryStreamOutput file;
    CCnkFileOutput writer(&file, 0, 0, false);
    EXPECT_FALSE(writer.EndChunk());
    EXPECT_EQ(writer.GetError(), CCnkFileOutput::ERROR_NO_CHUNK);
    EXPECT_FALSE(writer.IsOk());

    CCnkFileOutput noFile(nullptr, 0, 0, true);
    EXPECT_EQ(noFile.GetError(), CCnkFileOutput::ERROR_NO_FILE);
    ASSERT_NE(noFile.BeginChunk(1, 0, 1, 0), nullptr);
    EXPECT_FALSE(noFile.EndChunk());
    EXPECT_EQ(noFile.GetError(), CCnkFileOutput::ERROR_NO_FILE);
}

TEST(CnkFileOutput, UnfinishedChunksAreDropped) {
    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 0, 0, false);
        writer.BeginChunk(1, 0, 1, 0)->Write("dropped", 7);
        writer.BeginChunk(2, 0, 1, 0)->Write("kept", 4);  // a new BeginChunk discards the unfinished one
        ASSERT_TRUE(writer.EndChunk());
        writer.BeginChunk(3, 0, 1, 0)->Write("never ended", 11);
    }
    const TestCnkFile parsed = TestCnkReadFile(Bytes(file));
    ASSERT_EQ(parsed.chunks.size(), 1u);
    EXPECT_EQ(parsed.chunks[0].id, 2);
    EXPECT_EQ(parsed.chunks[0].payload, "kept");
}

TEST(CnkFileOutput, RewriteHeaderKeepsTheChunksWrittenAfterIt) {
    CBaseMemoryStreamOutput file;
    CCnkFileOutput writer(&file, 4, 5, true);
    writer.BeginChunk(1, 0, 1, 0)->Write("one", 3);
    writer.EndChunk();
    writer.RewriteHeader();
    writer.BeginChunk(2, 0, 1, 0)->Write("two", 3);
    writer.EndChunk();
    const TestCnkFile parsed = TestCnkReadFile(Bytes(file));
    EXPECT_EQ(parsed.header.callerWordB, 5u);
    ASSERT_EQ(parsed.chunks.size(), 2u);
    EXPECT_EQ(parsed.chunks[1].payload, "two");
}
