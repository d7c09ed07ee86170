/*
 * These tests write small image files in memory, decode them through the device layer's image
 * functions and compare the RGBA bytes that come out. The whole-image decoder is checked first, at
 * the file's own size and stretched, for PNG and DDS input. Its output then serves as the
 * reference for the corner decoder, which must deliver the same bytes as a cut from the full
 * result. The last tests feed input that has to be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DspImageFile.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"

namespace {

// Corners coloured apart over a grey field, so a stretch that moves or mirrors them shows.
FmtImage Corners(uint32_t width, uint32_t height) {
    FmtImage image{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Red changes in the last column and green in the last row, while blue differs in the
            // very first texel alone. The four corners are therefore (10, 20, 200), (250, 20, 90),
            // (10, 240, 90) and (250, 240, 90).
            const bool right = x == width - 1, bottom = y == height - 1;
            const uint8_t r = right ? 250 : 10, g = bottom ? 240 : 20, b = (x == 0 && y == 0) ? 200 : 90;
            image.rgba.insert(image.rgba.end(), {r, g, b, 255});
        }
    return image;
}

// Texels are four bytes in rows without padding. The width must be that of the decoded buffer, not
// of the file, and the pointer lasts until the vector is next changed.
const uint8_t* At(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    return rgba.data() + (size_t(y) * width + x) * 4;
}

// Compares the three colour channels; tests that care about alpha check it themselves.
void ExpectNear(const uint8_t* pixel, std::vector<int> rgb, int tolerance) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(pixel[c]), rgb[size_t(c)], tolerance) << "channel " << c;
}

// A DXT1 block of one colour (565) in every texel.
std::string SolidBlock(uint16_t colour565) {
    // The last four bytes are the texels' two-bit indices; left at zero, they pick colour 0
    // throughout.
    std::string block(8, '\0');
    block[0] = char(colour565 & 0xFF);
    block[1] = char(colour565 >> 8);  // colour 1 stays 0, so colour 0 > colour 1: four-colour mode
    return block;
}

}  // namespace

TEST(DspImageDecode, StretchesToTheRequestedSizeKeepingTheCorners) {
    const std::string png = FmtWritePng(Corners(200, 120));
    std::vector<uint8_t> rgba;
    gpu::ImageInfo info;
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(png.data(), png.size(), 256, 128, gpu::ImageFilter::Linear, rgba, &info),
              gpu::kOk);
    // The info record reports the size stored in the file, not the stretched size that was asked
    // for.
    EXPECT_EQ(info.width, 200u);
    EXPECT_EQ(info.height, 120u);
    ASSERT_EQ(rgba.size(), 256u * 128u * 4u);
    // When enlarging, the first output texel samples slightly outside the picture (0.5 × 200 / 256
    // − 0.5 is negative), so the filter must clamp to the edge. Wrapping round would mix in the
    // opposite side and spoil the corner values.
    ExpectNear(At(rgba, 256, 0, 0), {10, 20, 200}, 1);
    ExpectNear(At(rgba, 256, 255, 0), {250, 20, 90}, 1);
    ExpectNear(At(rgba, 256, 0, 127), {10, 240, 90}, 1);
    ExpectNear(At(rgba, 256, 255, 127), {250, 240, 90}, 1);
    EXPECT_EQ(At(rgba, 256, 100, 60)[3], 255);

    // Zero sizes keep the file's size, byte for byte.
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(png.data(), png.size(), 0, 0, gpu::ImageFilter::Linear, rgba), gpu::kOk);
    EXPECT_EQ(rgba, Corners(200, 120).rgba);
}

TEST(DspImageDecode, ArgbTexelsComeOutInRgbaOrderAtAnySize) {
    const std::string texels = {1, 2, 3, 4, 5, 6, 7, 8};  // B, G, R, A of two pixels
    const std::string dds = FmtWriteDds({2, 1, 0, 0, false, FmtDds::A8R8G8B8()}, texels);
    std::vector<uint8_t> rgba;
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(dds.data(), dds.size(), 0, 0, gpu::ImageFilter::Linear, rgba), gpu::kOk);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    // Two texels stretched to four without blending: output 0 comes from the first source texel
    // and output 3 from the second.
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(dds.data(), dds.size(), 4, 1, gpu::ImageFilter::Point, rgba), gpu::kOk);
    ASSERT_EQ(rgba.size(), 16u);
    ExpectNear(At(rgba, 4, 0, 0), {3, 2, 1}, 1);
    EXPECT_NEAR(int(At(rgba, 4, 0, 0)[3]), 4, 1);
    ExpectNear(At(rgba, 4, 3, 0), {7, 6, 5}, 1);
}

TEST(DspImageDecode, Dxt1BlocksDecodeToTheirColours) {
    // Two blocks side by side, pure red (0xF800) and pure blue (0x001F). The five-bit maximum must
    // widen to 255, not to 248.
    const std::string dds = FmtWriteDds({8, 4, 0, 0, false, FmtDds::Dxt(1)}, SolidBlock(0xF800) + SolidBlock(0x001F));
    std::vector<uint8_t> rgba;
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(dds.data(), dds.size(), 0, 0, gpu::ImageFilter::Linear, rgba), gpu::kOk);
    ASSERT_EQ(rgba.size(), 8u * 4u * 4u);
    ExpectNear(At(rgba, 8, 0, 0), {255, 0, 0}, 1);
    // Texel 3 is the last of the first block and texel 4 the first of the second, so a wrong block
    // origin shows here.
    ExpectNear(At(rgba, 8, 3, 3), {255, 0, 0}, 1);
    ExpectNear(At(rgba, 8, 4, 0), {0, 0, 255}, 1);
    ExpectNear(At(rgba, 8, 7, 3), {0, 0, 255}, 1);
    // Stretched, the blocks pass through the resampler and keep their colours away from the seam.
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(dds.data(), dds.size(), 16, 8, gpu::ImageFilter::Linear, rgba), gpu::kOk);
    ASSERT_EQ(rgba.size(), 16u * 8u * 4u);
    // The outermost corners are tested because linear filtering mixes red and blue near the
    // middle, where the blocks meet.
    ExpectNear(At(rgba, 16, 0, 0), {255, 0, 0}, 1);
    ExpectNear(At(rgba, 16, 15, 7), {0, 0, 255}, 1);
}

TEST(DspImageDecode, Dxt1BlocksCutAtTheEdgesOfSidesNotOfFour) {
    // 6 × 5 texels: 2 × 2 blocks, the right and bottom ones cut short.
    const std::string dds =
        FmtWriteDds({6, 5, 0, 0, false, FmtDds::Dxt(1)},
                    SolidBlock(0xF800) + SolidBlock(0x07E0) + SolidBlock(0x001F) + SolidBlock(0xFFFF));
    std::vector<uint8_t> rgba;
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(dds.data(), dds.size(), 0, 0, gpu::ImageFilter::Linear, rgba),
              gpu::kOk);
    ASSERT_EQ(rgba.size(), 6u * 5u * 4u);
    // In block order: top left, top right, bottom left, bottom right.
    const std::vector<std::vector<int>> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << "texel " << x << ", " << y);
            // Whole-number division finds the block a texel lies in: texel (5, 4) gives 1 × 2 + 1
            // = 3, the white one.
            ExpectNear(At(rgba, 6, x, y), colours[size_t((y / 4) * 2 + x / 4)], 1);
            EXPECT_EQ(At(rgba, 6, x, y)[3], 255);
        }
}

// Texels that differ from their neighbours every way, so a wrong filter or stride shows.
FmtImage Noise(uint32_t width, uint32_t height) {
    FmtImage image{width, height, {}};
    // The fixed seed makes the picture the same on each run. Unsigned arithmetic wraps by
    // definition, and the top byte is taken because the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 99;
    for (uint32_t i = 0; i < width * height * 4; ++i)
        image.rgba.push_back(uint8_t((seed = seed * 1664525u + 1013904223u) >> 24));
    return image;
}

TEST(DspImageDecode, CornersMatchTheWholeDecodeCut) {
    std::string dxt;
    // Sixteen blocks cover 16 × 16 texels. The first four bytes are the two colours, cut to 16
    // bits (0x1234 × 15 = 0x1110C becomes 0x110C); the four index bytes that follow use all four
    // palette entries in each row, so texels within a block differ.
    for (int i = 0; i < 16; ++i)
        dxt += SolidBlock(uint16_t(0x1234 * (i + 1))).substr(0, 4) + std::string("\x1b\xe4\x39\x93", 4);
    const FmtImage noise = Noise(32, 16);
    const struct {
        const char* what;
        std::string file;
        // A zero width or height stands for the file's own size; the corner sizes may exceed the
        // picture.
        uint32_t width, height, cornerWidth, cornerHeight;
    } cases[] = {
        {"PNG, RGBA, every filter, split stream",
         FmtWritePngFiltered(noise, true, {0, 1, 2, 3, 4, 4, 3, 1}, 97), 0, 0, 28, 12},
        {"PNG, RGB, corner beyond the picture", FmtWritePngFiltered(noise, false, {4, 2, 3, 1}), 0, 0, 40,
         40},
        {"PNG, RGBA at its own size asked for", FmtWritePngFiltered(noise, true, {2}), 32, 16, 5, 16},
        {"PNG, stretched", FmtWritePngFiltered(Noise(24, 12), false, {1}), 32, 16, 28, 28},
        {"PNG with a transparency chunk",
         [&] {
             std::string png = FmtWritePngFiltered(noise, false, {3});
             // A chunk holds a big-endian length (6), its tag, the data (three 16-bit samples
             // naming the transparent colour) and four checksum bytes. The count 14 is given
             // because the literal contains zero bytes that would otherwise end the string.
             const std::string trns = std::string("\0\0\0\6tRNS\0\1\0\2\0\3", 14) + std::string(4, '\0');
             // 33 is the 8-byte signature plus the 25-byte header chunk, so the new chunk lands
             // before the pixel data, as PNG requires.
             return png.insert(33, trns);
         }(),
         0, 0, 28, 9},
        {"DXT1, a corner cutting blocks", FmtWriteDds({16, 16, 0, 0, false, FmtDds::Dxt(1)}, dxt), 16, 16,
         6, 10},
        {"DXT1, stretched", FmtWriteDds({16, 16, 0, 0, false, FmtDds::Dxt(1)}, dxt), 32, 32, 28, 28},
        {"TGA", FmtWriteTga(noise, true), 0, 0, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> whole, corner;
        gpu::ImageInfo info;
        ASSERT_EQ(gpu::DecodeImageFromFileInMemory(c.file.data(), c.file.size(), c.width, c.height,
                                                   gpu::ImageFilter::Linear, whole, &info),
                  gpu::kOk);
        // The row length of the full result is the requested size, or the file's size where zero
        // was passed.
        const uint32_t w = c.width ? c.width : info.width, h = c.height ? c.height : info.height;
        // A corner larger than the picture is cut to it: 40 × 40 asked of 32 × 16 gives 32 × 16.
        const uint32_t cw = std::min(c.cornerWidth, w), ch = std::min(c.cornerHeight, h);
        std::vector<uint8_t> expected;
        for (uint32_t y = 0; y < ch; ++y)
            expected.insert(expected.end(), whole.begin() + (size_t(y) * w) * 4,
                            whole.begin() + (size_t(y) * w + cw) * 4);
        ASSERT_EQ(gpu::DecodeImageCornerFromFileInMemory(c.file.data(), c.file.size(), c.width, c.height,
                                                         gpu::ImageFilter::Linear, c.cornerWidth,
                                                         c.cornerHeight, corner),
                  gpu::kOk);
        // Equality is exact, without tolerance, so a faster path for corners must round just as
        // the full decode does.
        EXPECT_EQ(corner, expected);
    }
    // The plain reader must not take what only the full decoder can judge.
    std::vector<uint8_t> rgba{1};
    const std::string text = "not a picture at all, only words";
    EXPECT_EQ(gpu::DecodeImageCornerFromFileInMemory(text.data(), text.size(), 0, 0, gpu::ImageFilter::Linear,
                                                     4, 4, rgba),
              gpu::kErrFail);
    EXPECT_TRUE(rgba.empty());
}

TEST(DspImageDecode, RefusesWhatNoReaderTakesAndOversizedRequests) {
    const std::string text = "not a picture at all, only words";
    const std::string png = FmtWritePng(Corners(4, 4));
    std::vector<uint8_t> rgba{1, 2, 3};
    EXPECT_EQ(gpu::DecodeImageFromFileInMemory(text.data(), text.size(), 0, 0, gpu::ImageFilter::Linear, rgba),
              gpu::kErrFail);
    EXPECT_TRUE(rgba.empty());
    EXPECT_EQ(gpu::DecodeImageFromFileInMemory(nullptr, 0, 0, 0, gpu::ImageFilter::Linear, rgba), gpu::kErrFail);
    // A width of 1,048,576 has to fail, whichever error code is used.
    EXPECT_TRUE(gpu::Failed(
        gpu::DecodeImageFromFileInMemory(png.data(), png.size(), 1u << 20, 4, gpu::ImageFilter::Linear, rgba)));
    EXPECT_TRUE(rgba.empty());
}

// A PNG whose data chunk claims far more bytes than the file holds is refused before the decoder grows a
// buffer to the claim (2 GB from a thousand bytes once).
TEST(DspImageDecode, RefusesPngChunksReachingPastTheFile) {
    const std::string png = FmtWritePngFiltered(Corners(32, 32), true, {1, 2}, 64);
    std::vector<uint8_t> rgba;
    // The untouched file must decode first, otherwise the refusals below would prove nothing about
    // the changed length.
    ASSERT_EQ(gpu::DecodeImageFromFileInMemory(png.data(), png.size(), 0, 0, gpu::ImageFilter::Linear, rgba), gpu::kOk);
    // The length field sits in the four bytes before the tag, and the second data chunk is used so
    // that valid data precedes it. Were the tag not found, the index would wrap to a huge number
    // and fail the next check.
    const std::size_t second = png.find("IDAT", png.find("IDAT") + 4) - 4;
    ASSERT_LT(second, png.size());
    // One claim lies near the top of the signed 32-bit range. The other equals the file's size,
    // which already runs past the end because the chunk starts well inside the file.
    for (const uint32_t claim : {0x7FFFFFF0u, uint32_t(png.size())}) {
        std::string bad = png;
        // PNG lengths are big-endian: the shifts run 24, 16, 8, 0.
        for (int i = 0; i < 4; ++i) bad[second + i] = char(claim >> (24 - 8 * i));
        EXPECT_EQ(gpu::DecodeImageFromFileInMemory(bad.data(), bad.size(), 0, 0, gpu::ImageFilter::Linear, rgba),
                  gpu::kErrFail)
            << claim;
    }
}
