/*
 * Builds DDS files in memory with FmtWriteDds, sometimes patches single header words at fixed byte
 * offsets, and passes each file through Probe to compare what CDspDdsInfo reads with the expected
 * format code, mip layout and texture kind. The stream position counts as part of the result:
 * after an accepted header it stands at 128, just past the 4-byte magic and the 124-byte header,
 * and after a rejected one it is back at 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "BaseMemoryStream.h"
#include "DspDdsInfo.h"
#include "DspFormats.h"
#include "FmtDdsFile.h"

namespace {

// Takes the claimed byte count separately from the real size of the string, so that a test can let
// the two disagree. The position goes out through a reference because the stream itself dies with
// this call.
CDspDdsInfo Probe(const std::string& file, std::uint32_t available, std::uint32_t& positionAfter) {
    CBaseMemoryStreamInput in(file.data(), static_cast<std::uint32_t>(file.size()), false);
    CDspDdsInfo info;
    info.Read(in, available);
    positionAfter = in.Tell();
    return info;
}

CDspDdsInfo Probe(const std::string& file) {
    std::uint32_t position = 0;
    return Probe(file, static_cast<std::uint32_t>(file.size()), position);
}

}  // namespace

TEST(DspDdsInfo, RecognisesTheCommonFormatsByExactRecordOrCode) {
    struct Case {
        const char* name;
        FmtDdsPixelFormat format;
        std::uint32_t code, bits, block;
    };
    const Case cases[] = {
        {"A8R8G8B8", FmtDds::A8R8G8B8(), DSP_FMT_A8R8G8B8, 32, 1}, {"R8G8B8", FmtDds::R8G8B8(), DSP_FMT_R8G8B8, 24, 1},
        {"R5G6B5", FmtDds::R5G6B5(), DSP_FMT_R5G6B5, 16, 1},       {"A1R5G5B5", FmtDds::A1R5G5B5(), DSP_FMT_A1R5G5B5, 16, 1},
        {"A4R4G4B4", FmtDds::A4R4G4B4(), DSP_FMT_A4R4G4B4, 16, 1}, {"L8", FmtDds::L8(), DSP_FMT_L8, 8, 1},
        {"A8L8", FmtDds::A8L8(), DSP_FMT_A8L8, 16, 1},             {"A8", FmtDds::A8(), DSP_FMT_A8, 8, 1},
        {"DXT1", FmtDds::Dxt(1), DSP_FMT_DXT1, 4, 4},              {"DXT2", FmtDds::Dxt(2), DSP_FMT_DXT2, 8, 4},
        {"DXT3", FmtDds::Dxt(3), DSP_FMT_DXT3, 8, 4},              {"DXT5", FmtDds::Dxt(5), DSP_FMT_DXT5, 8, 4},
        // Left to the general loader.
        {"X8R8G8B8", FmtDds::X8R8G8B8(), 0, 0, 1},                 {"X1R5G5B5", FmtDds::X1R5G5B5(), 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The formats left to the general loader still give valid info, with code 0, 0 bits and
        // block size 1, so a true valid flag does not mean that the format was recognised.
        const CDspDdsInfo info = Probe(FmtWriteDds({8, 8, 0, 0, false, c.format}, ""));
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.format, c.code);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        EXPECT_EQ(info.blockSize, c.block);
        EXPECT_EQ(info.kind, 2u);
    }
}

TEST(DspDdsInfo, LevelSizesAndOffsetsFollowTheTopSize) {
    // DXT1 16 × 8 with a full chain: blocks never shrink below 4 × 4.
    const CDspDdsInfo dxt = Probe(FmtWriteDds({16, 8, 0, 5, false, FmtDds::Dxt(1)}, ""));
    ASSERT_TRUE(dxt.valid);
    EXPECT_EQ(dxt.mipLevels, 5);
    EXPECT_EQ(dxt.topSize, 64u);
    // At 4 bits per pixel a 4 × 4 block takes 8 bytes: 16 × 8 is 4 × 2 blocks or 64 bytes, 8 × 4
    // is 2 blocks or 16, and the three smaller levels take one block each. Each offset is the sum
    // of the sizes before it.
    const std::uint32_t sizes[] = {64, 16, 8, 8, 8}, offsets[] = {0, 64, 80, 88, 96};
    for (std::uint32_t l = 0; l < 5; ++l) {
        EXPECT_EQ(dxt.levelSize[l], sizes[l]) << l;
        EXPECT_EQ(dxt.levelOffset[l], offsets[l]) << l;
    }
    // Without pitch or linear size the top size comes from the bits per pixel; mip count 0 counts as 1.
    std::string file = FmtWriteDds({4, 2, 0, 0, false, FmtDds::A8R8G8B8()}, "");
    FmtPatchU32(file, 8, 0x1007);  // caps, height, width, pixel format
    const CDspDdsInfo plain = Probe(file);
    // 4 × 2 pixels at 32 bits make 32 bytes.
    EXPECT_EQ(plain.topSize, 32u);
    EXPECT_EQ(plain.mipLevels, 1);
    // The declared count is clamped to the chain the size allows.
    EXPECT_EQ(Probe(FmtWriteDds({1024, 4, 0, 40, false, FmtDds::A8R8G8B8()}, "")).mipLevels, 11);
}

TEST(DspDdsInfo, KindComesFromTheCaps) {
    EXPECT_EQ(Probe(FmtWriteDds({8, 8, 0, 1, true, FmtDds::L8()}, "")).kind, 4u);
    EXPECT_EQ(Probe(FmtWriteDds({8, 8, 0, 1, true, FmtDds::L8()}, "")).faces, 6u);
    EXPECT_EQ(Probe(FmtWriteDds({8, 8, 4, 1, false, FmtDds::L8()}, "")).kind, 3u);
    std::string noTexture = FmtWriteDds({8, 8, 0, 1, false, FmtDds::L8()}, "");
    // Byte 108 is the caps word, 4 bytes of magic plus offset 104 in the header; with the texture
    // bit gone the kind is 0.
    FmtPatchU32(noTexture, 108, 0);
    EXPECT_EQ(Probe(noTexture).kind, 0u);
}

TEST(DspDdsInfo, InvalidHeadersLeaveTheStreamWhereItWas) {
    const std::string good = FmtWriteDds({8, 8, 0, 1, false, FmtDds::A8R8G8B8()}, std::string(256, 'x'));
    std::uint32_t position = 0;
    EXPECT_TRUE(Probe(good, 1000, position).valid);
    EXPECT_EQ(position, 128u);

    struct Case {
        const char* name;
        std::string file;
        std::uint32_t available;
    };
    // A width of 2^20 allows 21 levels, so the clamped count is still too large and the header is
    // refused.
    std::string badMagic = good, badSize = good, tooManyLevels = FmtWriteDds({1u << 20, 1, 0, 40, false, FmtDds::L8()}, "");
    // 2^29 × 2^27 × 2^26 elements: the top level's count passes 64 bits.
    const std::string hugeVolume = FmtWriteDds({1u << 29, 1u << 27, 1u << 26, 1, false, FmtDds::L8()}, "");
    FmtPatchU32(badMagic, 0, 0x20534443);
    FmtPatchU32(badSize, 4, 123);
    const Case cases[] = {
        {"magic", badMagic, 1000},
        {"header size", badSize, 1000},
        {"fewer bytes than a header", good, 127},
        {"truncated stream", good.substr(0, 100), 1000},
        {"21 levels", tooManyLevels, 1000},
        {"top level past 64 bits", hugeVolume, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Probe(c.file, c.available, position).valid);
        EXPECT_EQ(position, 0u);
    }
}
