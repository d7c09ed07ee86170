/*
 * Checks the chunk file writer by writing into a memory stream and reading the result back, with
 * the independent parser FmtCnkReadFile and in one test with the program's own CCnkFileInput. A
 * chunk is written in three steps: BeginChunk returns a buffer, the caller fills it, and EndChunk
 * puts header and payload into the file, so a chunk that is not ended leaves no trace. Errors are
 * kept in the writer and asked for later instead of being thrown. The last tests compare the two
 * compressors on payloads of different character.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"

namespace {
std::string Bytes(const CBaseMemoryStreamOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The seed is a parameter so that payloads can hold different noise while each stays the same from
// run to run.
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

// Covers the edges of the fields: an empty payload, a nonzero key, ids and keys at the 16-bit
// maximum, and noise that does not compress.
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
            // The inner block ends the writer's life before the bytes are examined, so they are
            // the final state of the file.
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
        // Compares raw bytes so that the layout does not rest on the parser alone: the magic
        // 0xDD72DD12 and format 3, both little-endian. The explicit length keeps the zero bytes in
        // the string.
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x12\xDD\x72\xDD\x03\x00\x00\x00", 8));
        const FmtCnkFile parsed = FmtCnkReadFile(bytes);
        EXPECT_EQ(parsed.header.callerWordA, 1u);
        EXPECT_EQ(parsed.header.callerWordB, 0x01020304u);
        EXPECT_EQ(parsed.header.reserved, 0u);
        ASSERT_EQ(parsed.chunks.size(), kChunks.size());
        for (size_t i = 0; i < kChunks.size(); ++i) {
            const FmtCnkReadChunk& c = parsed.chunks[i];
            EXPECT_EQ(c.id, kChunks[i].id);
            EXPECT_EQ(c.key, kChunks[i].key);
            EXPECT_EQ(c.version, kChunks[i].version);
            EXPECT_EQ(c.flags, compress ? 1 : 0);
            // The unpacked size is the payload's length in both modes, and flag 1 alone tells a
            // reader whether to inflate.
            EXPECT_EQ(c.unpackedSize, kChunks[i].payload.size());
            EXPECT_EQ(c.payload, kChunks[i].payload);
            if (!compress) {
                EXPECT_EQ(c.storedBytes, kChunks[i].payload);
            }
        }
        // An empty compressed payload is still a zlib stream.
        if (compress) {
            EXPECT_EQ(parsed.chunks[1].storedSize, FmtZlibCompress("").size());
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

// The values fit size + size / 64 + 12 with integer division: 1000 + 15 + 12 = 1027. For the
// largest 32-bit size the sum no longer fits 32 bits, so the result has to be wider than the
// argument.
TEST(CnkFileOutput, CompressionBufferFollowsTheSizeRule) {
    EXPECT_EQ(CCnkFileOutput::CompressBufferSize(1000), 1027u);
    EXPECT_EQ(CCnkFileOutput::CompressBufferSize(0), 12u);
    EXPECT_EQ(CCnkFileOutput::CompressBufferSize(0xFFFFFFFFu), 0xFFFFFFFFull + 0x3FFFFFF + 12);
}

TEST(CnkFileOutput, ProtocolErrorsAreStoredNotThrown) {
    CBaseMemoryStreamOutput file;
    CCnkFileOutput writer(&file, 0, 0, false);
    // Ending a chunk that was never begun returns false and records the error, which a caller can
    // pick up later through GetError or IsOk.
    EXPECT_FALSE(writer.EndChunk());
    EXPECT_EQ(writer.GetError(), CCnkFileOutput::ERROR_NO_CHUNK);
    EXPECT_FALSE(writer.IsOk());

    CCnkFileOutput noFile(nullptr, 0, 0, true);
    EXPECT_EQ(noFile.GetError(), CCnkFileOutput::ERROR_NO_FILE);
    // Even without a file BeginChunk returns a usable buffer, so code that writes into it needs no
    // check of its own. EndChunk then fails, and the first error stays in place.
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
        // The writer is destroyed with this chunk still open. The destructor must not finish it,
        // so the file ends after chunk 2.
        writer.BeginChunk(3, 0, 1, 0)->Write("never ended", 11);
    }
    const FmtCnkFile parsed = FmtCnkReadFile(Bytes(file));
    ASSERT_EQ(parsed.chunks.size(), 1u);
    EXPECT_EQ(parsed.chunks[0].id, 2);
    EXPECT_EQ(parsed.chunks[0].payload, "kept");
}

// The header sits at the start of the file, so rewriting it moves the write position back. Unless
// the position returns to the end, the second chunk would overwrite the first.
TEST(CnkFileOutput, RewriteHeaderKeepsTheChunksWrittenAfterIt) {
    CBaseMemoryStreamOutput file;
    CCnkFileOutput writer(&file, 4, 5, true);
    writer.BeginChunk(1, 0, 1, 0)->Write("one", 3);
    writer.EndChunk();
    writer.RewriteHeader();
    writer.BeginChunk(2, 0, 1, 0)->Write("two", 3);
    writer.EndChunk();
    // The writer is still alive here, which works because EndChunk has already put both chunks
    // into the file.
    const FmtCnkFile parsed = FmtCnkReadFile(Bytes(file));
    EXPECT_EQ(parsed.header.callerWordB, 5u);
    ASSERT_EQ(parsed.chunks.size(), 2u);
    EXPECT_EQ(parsed.chunks[1].payload, "two");
}

namespace {
// Payloads of the kinds a save holds: nothing, a few bytes, long runs, noise, and smooth floats (height
// fields), in an order where a large chunk comes before small and larger ones.
std::vector<Written> SavePayloads() {
    std::string floats(1 << 20, '\0');
    for (size_t i = 0; i + 4 <= floats.size(); i += 4) {
        // The index i counts bytes, so a row is 4096 bytes or 1024 floats. Within a row the value
        // climbs from 20 towards 30, and each new row starts 0.01 higher: offset 4092 gives about
        // 29.99, offset 4096 gives 20.01.
        const float value = 20.0f + 10.0f * float(i % 4096) / 4096.0f + float(i / 4096) * 0.01f;
        // Copying the bytes avoids writing floats through a char buffer, which the aliasing rules
        // do not allow.
        std::memcpy(floats.data() + i, &value, 4);
    }
    return {{1, 0, 1, std::move(floats)},   {2, 0, 1, ""},
            {3, 0, 1, "abc"},               {4, 0, 1, std::string(300000, '\0') + Noise(1000, 3)},
            {5, 0, 1, Noise(200000, 4)},    {6, 0, 1, std::string(70000, 'z')}};
}

std::string WriteAll(const std::vector<Written>& chunks, CCnkFileOutput::ECompressor compressor) {
    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 1, 2, true);
        // The compressor is chosen before the first chunk, so the whole file is coded by one of
        // them.
        writer.SetCompressor(compressor);
        for (const Written& w : chunks) {
            // The last argument is no limit on the payload: 16 is passed here although the first
            // payload has 1048576 bytes, so the buffer has to grow.
            CBaseMemoryStreamOutput* buffer = writer.BeginChunk(w.id, w.key, w.version, 16);
            buffer->Write(w.payload.data(), uint32_t(w.payload.size()));
            EXPECT_TRUE(writer.EndChunk());
        }
    }
    return Bytes(file);
}
}  // namespace

TEST(CnkFileOutput, EveryCompressorWritesStreamsZlibInflates) {
    const std::vector<Written> chunks = SavePayloads();
    for (auto compressor : {CCnkFileOutput::COMPRESSOR_LIBDEFLATE, CCnkFileOutput::COMPRESSOR_ZLIB}) {
        SCOPED_TRACE(compressor == CCnkFileOutput::COMPRESSOR_ZLIB ? "zlib" : "libdeflate");
        const std::string bytes = WriteAll(chunks, compressor);
        // Deterministic: the same payloads give the same file.
        EXPECT_EQ(WriteAll(chunks, compressor), bytes);
        const FmtCnkFile parsed = FmtCnkReadFile(bytes);
        ASSERT_EQ(parsed.chunks.size(), chunks.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            SCOPED_TRACE(i);
            const FmtCnkReadChunk& c = parsed.chunks[i];
            EXPECT_EQ(c.flags, 1);
            EXPECT_EQ(c.unpackedSize, chunks[i].payload.size());
            EXPECT_EQ(c.storedSize, c.storedBytes.size());
            // zlib's own uncompress, told the exact size, gives the payload back.
            std::string inflated(chunks[i].payload.size() + 1, '\0');
            // For uncompress this is the room available on entry and the number of bytes written
            // on return. The spare byte in the string is not counted, so a stream that inflates to
            // more than the payload fails with an error.
            uLongf size = uLongf(chunks[i].payload.size());
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                                 reinterpret_cast<const Bytef*>(c.storedBytes.data()), uLong(c.storedBytes.size())),
                      Z_OK);
            // Cuts the string to what was really written, so a stream that ends early fails the
            // comparison below.
            inflated.resize(size);
            // Comparing inside EXPECT_TRUE keeps a failure from printing both payloads, which can
            // be a megabyte each.
            EXPECT_TRUE(inflated == chunks[i].payload);
            // The zlib choice writes exactly what zlib's compress writes; empty payloads are always coded so.
            if (compressor == CCnkFileOutput::COMPRESSOR_ZLIB || chunks[i].payload.empty()) {
                EXPECT_TRUE(c.storedBytes == FmtZlibCompress(chunks[i].payload));
            }
        }
        // The large chunks compress, whoever compresses them.
        EXPECT_LT(parsed.chunks[0].storedSize, chunks[0].payload.size() / 2);
        // Payload 3 is 300000 zeros and 1000 bytes of noise. The noise hardly shrinks and deflate
        // needs about 300 bytes for the zeros, so a working compressor stays well below 3000.
        EXPECT_LT(parsed.chunks[3].storedSize, 3000u);
    }
}
