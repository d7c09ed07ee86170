/*
 * These tests cover the guarded wrapper round the stb image decoder, which checks a file's header
 * against limits before it decodes. Written TGA, PNG and BMP files must come back with their
 * pixels, both through a vector and through a callback that sees the pixels in place. Files that
 * exceed the limits, lack bytes for their claimed size or use an unwanted format must be refused
 * alike by the probe and by both ways of decoding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DspImageFile.h"
#include "DspStbImage.h"
#include "FmtImageFile.h"

namespace {

FmtImage Pattern(uint32_t width, uint32_t height) {
    FmtImage image{width, height, {}};
    // The channels advance differently and wrap at 256, so swapped channels or rows show: texel 7
    // is (7, 21, 248, 200). Alpha is below 255, so a decoder that drops it and fills in opaque is
    // noticed.
    for (uint32_t i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), uint8_t(200)});
    return image;
}

// Little-endian, as TGA stores its sizes; bits above the lowest 16 are cut off, and both bytes
// must already exist in the string.
void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

// An 18-byte TGA header of the given type and bits per pixel, claiming width × height and holding no pixels.
std::string TgaHeader(uint8_t type, uint32_t width, uint32_t height, uint8_t bits) {
    std::string header(18, '\0');
    header[2] = char(type);
    Put16(header, 12, width);
    Put16(header, 14, height);
    header[16] = char(bits);
    return header;
}

// A 1 × 1 GIF, the smallest picture of a format the engine never reads.
const char kGifBytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                         "\x00\x02\x02\x44\x01\x00;";
// The length is passed because the data contains zero bytes; minus one leaves out the literal's
// own terminator.
const std::string kGif(kGifBytes, sizeof kGifBytes - 1);

bool Probe(const std::string& file, const gpu::ImageLimits& limits = {}) {
    gpu::StbImageHeader header;
    return gpu::ProbeStbImage(file.data(), file.size(), limits, header);
}

}  // namespace

TEST(DspStbImage, ReadableFilesDecodeToTheirPixels) {
    const FmtImage image = Pattern(5, 3);
    for (const std::string& file : {FmtWriteTga(image, true), FmtWritePng(image)}) {
        gpu::StbImageHeader header;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(gpu::DecodeStbImageRgba8(file.data(), file.size(), {}, header, rgba));
        EXPECT_EQ(header.width, 5u);
        EXPECT_EQ(header.height, 3u);
        EXPECT_EQ(header.components, 4);
        EXPECT_EQ(rgba, image.rgba);
        // Handed over in place: the same pixels, the header set before they are.
        std::vector<uint8_t> inPlace;
        gpu::StbImageHeader seen;
        // The callback takes its byte count from seen, which it captures by reference, so the
        // header has to be filled in before the callback runs.
        ASSERT_TRUE(gpu::DecodeStbImageRgba8(file.data(), file.size(), {}, seen, [&](const uint8_t* pixels) {
            inPlace.assign(pixels, pixels + size_t(seen.width) * seen.height * 4);
        }));
        EXPECT_EQ(inPlace, image.rgba);
    }
    gpu::StbImageHeader header;
    std::vector<uint8_t> rgba;
    const std::string bmp = FmtWriteBmp(image);
    ASSERT_TRUE(gpu::DecodeStbImageRgba8(bmp.data(), bmp.size(), {}, header, rgba));
    EXPECT_EQ(header.components, 3);
    // This BMP carries no alpha, so the whole buffers cannot be compared; one green value, that of
    // texel 7 (21), stands for the picture.
    EXPECT_EQ(rgba[4 * 7 + 1], image.rgba[4 * 7 + 1]);
}

TEST(DspStbImage, ImagesBeyondTheLimitsOrTheirBytesAreRefused) {
    const std::string tga = FmtWriteTga(Pattern(8, 4), true);
    std::string shortTga = tga;
    // Five bytes are more than one 4-byte pixel.
    shortTga.resize(tga.size() - 5);
    std::string bmp = FmtWriteBmp(Pattern(8, 4));
    bmp.resize(bmp.size() - 16);
    // The limits are width, height and total pixels, and reaching them is allowed: 8 × 4 = 32
    // passes a budget of 32 and fails one of 31. The bare TGA headers use the default limits;
    // 23000 × 23000 × 4 is 2,116,000,000 bytes, which still fits a signed 32-bit number, so an
    // overflow check alone would not stop it.
    const struct {
        const char* name;
        std::string file;
        gpu::ImageLimits limits;
        bool accepted;
    } cases[] = {
        {"within every limit", tga, {8, 4, 32}, true},
        {"wider than the caller allows", tga, {7, 4, 32}, false},
        {"higher than the caller allows", tga, {8, 3, 32}, false},
        {"more pixels than the budget", tga, {8, 4, 31}, false},
        {"TGA without its last pixels", shortTga, {}, false},
        {"BMP without its last row", bmp, {}, false},
        {"TGA header claiming 23000 x 23000", TgaHeader(2, 23000, 23000, 32), {}, false},
        {"TGA header claiming 16384 x 16384", TgaHeader(2, 16384, 16384, 32), {}, false},
        {"run-length TGA claiming 4096 x 4096 in 16 bytes", TgaHeader(10, 4096, 4096, 32) + std::string(16, '\0'),
         {},
         false},
        {"grey PNM claiming more bytes than it has", "P5\n4000 4000\n255\n" + std::string(64, '\0'), {}, false},
        {"GIF", kGif, {}, false},
        {"PSD magic", "8BPS" + std::string(40, '\0'), {}, false},
        {"empty", "", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Probe(c.file, c.limits), c.accepted);
        gpu::StbImageHeader header;
        std::vector<uint8_t> rgba;
        EXPECT_EQ(gpu::DecodeStbImageRgba8(c.file.data(), c.file.size(), c.limits, header, rgba), c.accepted);
        EXPECT_EQ(rgba.empty(), !c.accepted);
        bool used = false;
        EXPECT_EQ(gpu::DecodeStbImageRgba8(c.file.data(), c.file.size(), c.limits, header,
                                           [&](const uint8_t*) { used = true; }),
                  c.accepted);
        // On refusal the callback must not run at all, since there are no pixels to hand over.
        EXPECT_EQ(used, c.accepted);
    }
}

// The image operations of the device layer go through the same probe.
TEST(DspStbImage, ImageOperationsRefuseHeadersWithoutPixels) {
    gpu::ImageInfo info;
    const std::string header = TgaHeader(2, 16384, 16384, 32);
    EXPECT_TRUE(gpu::Failed(gpu::GetImageInfoFromFileInMemory(header.data(), header.size(), info)));
    // Written without alpha, so the file is reported as R8G8B8 below.
    const std::string tga = FmtWriteTga(Pattern(4, 4), false);
    ASSERT_EQ(gpu::GetImageInfoFromFileInMemory(tga.data(), tga.size(), info), gpu::kOk);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.format, gpu::Format::R8G8B8);
}
