/*
 * Checks the texture service from loading to device loss by running it over the test kit's device
 * and comparing the texels it holds with images built here. The tests generate DDS, TGA, BMP, PNG
 * or JPG bytes in memory or in a temporary directory, load them to a handle, and read the result
 * back through DeviceImage for raw level bytes or Argb for converted colour. LoadBytes and both
 * readers reach the service through the singleton, so a test constructs its CTestTextureService
 * before calling them. That object is made anew for each table case where entry counts, device
 * calls or handles matter, which keeps one case from sharing entries with the next. A handle of -1
 * stands for a refused or failed load throughout.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "DspBaseTexturesDX9.h"
#include "DspFormats.h"
#include "DspGlFormats.h"
#include "DspImageFile.h"
#include "DspTexture.h"
#include "DspTextureShader.h"
#include "DspTextureTestKit.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "OsPath.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

namespace {

// Loads an in-memory file the way the service reads a stream, giving the whole string as the byte
// count. No name is involved, so two loads of equal bytes are not tied together by a shared name.
// The result is the service's handle, or -1 when it refuses the data. The byte count is narrowed
// to 32 bits, which the small files made here fit.
std::int32_t LoadBytes(const std::string& bytes, std::uint32_t flags = 0, float bias = 0.0f) {
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return CDspBaseTexturesDX9::GetInstance()->LoadFromStream(in, static_cast<std::uint32_t>(bytes.size()), flags, bias);
}

// A DDS file whose every (face, level) holds its own pattern; `images` receives them in file order.
std::string MakeDds(const FmtDdsDescription& d, std::vector<std::string>& images) {
    // Faces run in the outer loop and levels in the inner one, so the image of a face and level
    // sits at face * levels + level. `images` is appended to and not cleared, so a caller that
    // indexes it must pass an empty vector.
    std::string data;
    // A level count of 0 still yields one level of data, and a depth of 0 counts as 1 below. The
    // header written at the end keeps the description as given.
    const std::uint32_t faces = d.cube ? 6 : 1, levels = std::max(1u, d.mipCount);
    for (std::uint32_t face = 0; face < faces; ++face)
        for (std::uint32_t l = 0; l < levels; ++l) {
            // Width, height and depth halve per level and stop at 1, so a depth of 4 gives slices
            // of 4, 2, 1, 1 over four levels.
            const std::uint32_t size = FmtDdsLevelSize(d.format, std::max(1u, d.width >> l), std::max(1u, d.height >> l),
                                                       std::max(1u, std::max(1u, d.depth) >> l));
            // The seed differs for each face and level (face 2, level 1 gives 202), so a loader
            // that mixes up faces or levels produces bytes that do not match. The scheme holds
            // while there are fewer than 100 levels.
            images.push_back(TestPattern(size, face * 100 + l + 1));
            data += images.back();
        }
    return FmtWriteDds(d, data);
}

// Reads one level of a texture back from the device as tightly packed bytes in the level's own
// format, so the result can be compared directly with what MakeDds stored. The handle must be
// valid: the entry is dereferenced without a check, which is why callers assert on the handle
// first. `face` has no effect for a volume.
std::string DeviceImage(std::int32_t handle, std::uint32_t face, std::uint32_t level) {
    CDspBaseTexturesDX9& t = *CDspBaseTexturesDX9::GetInstance();
    const SDspTextureEntry& e = *t.GetEntry(handle);
    gpu::SurfaceDesc desc;
    e.texture->GetLevelDesc(level, desc);
    const gpu::FormatInfo& info = *gpu::FindFormatInfo(desc.format);
    // Block formats are measured in blocks: a DXT1 level of 16 x 8 is 4 x 2 blocks of 8 bytes,
    // hence 2 rows of 32 bytes and not 8 rows.
    const std::uint32_t rowBytes = gpu::FormatRowPitch(info, desc.width), rows = gpu::FormatRowCount(info, desc.height);
    if (e.kind == DSP_TEXKIND_VOLUME) {
        gpu::LockedBox box;
        // A failed lock gives an empty string, which then fails the caller's comparison with a
        // non-empty image.
        if (gpu::Failed(e.texture->LockBox(level, box, gpu::kLockReadOnly))) return {};
        std::string out;
        // Copies just rowBytes from each row. The locked box may have wider row and slice pitches
        // than the data, and that padding must not end up in the compared bytes.
        for (std::uint32_t z = 0; z < e.texture->GetDepth(level); ++z)
            for (std::uint32_t y = 0; y < rows; ++y)
                out.append(static_cast<const char*>(box.bits) + z * box.slicePitch + y * box.rowPitch, rowBytes);
        e.texture->UnlockBox(level);
        return out;
    }
    // GetSurface takes the level before the face, the reverse of this function's own parameters.
    return TestReadImage(t.GetSurface(handle, level, face), rowBytes, rows);
}

// Level 0 converted to A8R8G8B8 bytes (B, G, R, A).
std::vector<std::uint8_t> Argb(std::int32_t handle) {
    // The surface of level 0, face 0 is converted by copying it into a system-memory surface of
    // the same size, which can be read whatever pool the source is in. Equal sizes and the None
    // filter mean that the format changes and nothing is resampled.
    std::shared_ptr<gpu::IDspSurface> surface = CDspBaseTexturesDX9::GetInstance()->GetSurface(handle, 0, 0);
    const gpu::SurfaceDesc desc = surface->GetDesc();
    std::shared_ptr<gpu::IDspSurface> copy;
    CDspBaseTexturesDX9::GetInstance()->GetDevice().CreateOffscreenPlainSurface(desc.width, desc.height,
                                                                                gpu::Format::A8R8G8B8,
                                                                                gpu::Pool::SystemMem, copy);
    // EXPECT and not ASSERT, since the fatal form returns from the function without a value and
    // does not compile in one that returns a vector.
    EXPECT_EQ(gpu::LoadSurfaceFromSurface(copy, nullptr, surface, nullptr, gpu::ImageFilter::None), gpu::kOk);
    const std::string bytes = TestReadImage(copy, desc.width * 4, desc.height);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Makes an RGBA test image: red rises from left to right, green from top to bottom, and blue mixes
// both so that swapped axes or channels show. With w = 8 the red of column 1 is 255 / 7 = 36. The
// colours do not depend on `alpha`, so the opaque and translucent images of one size differ in
// alpha alone. std::max keeps the divisor at 1 for a one-texel side. Alpha reaches 160 at 8 x 4
// and 224 at 8 x 8, so it does not wrap at the sizes used.
FmtImage Gradient(std::uint32_t w, std::uint32_t h, bool alpha) {
    FmtImage image{w, h, {}};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x * 255 / std::max(1u, w - 1)),
                                                 static_cast<std::uint8_t>(y * 255 / std::max(1u, h - 1)),
                                                 static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF),
                                                 static_cast<std::uint8_t>(alpha ? (x + y) * 16 : 255)});
    return image;
}

// Reorders R, G, B, A to the B, G, R, A that Argb returns, so both sides of a comparison have the
// same byte order.
std::vector<std::uint8_t> AsArgb(const FmtImage& image) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        out.insert(out.end(), {image.rgba[i + 2], image.rgba[i + 1], image.rgba[i], image.rgba[i + 3]});
    return out;
}

// The largest per-byte difference, to be held against a tolerance. Vectors of unequal size give
// 1000, above the 255 two bytes can differ by, so a wrong size fails under the tolerances used
// here. The bytes are widened to int before subtracting so that the difference can be negative.
int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return 1000;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace

// Loads one file per format and shape and checks the description, the level count and the texels.
// The cases named "direct" keep the level count of the file: DXT3 at 16 x 16 with 3 levels stays
// at 3. The others are completed down to 1 x 1: A8L8 at 8 x 8 comes with 2 levels and ends with 4.
TEST(DspTextureService, DdsFilesOfEachFormatLoadWithEveryFaceAndLevel) {
    struct Case {
        const char* name;
        FmtDdsDescription dds;
        // In the expectations `kind` is 2 for flat textures, 3 for volumes and 4 for cubes.
        // `levels` is the count after loading, which may be above dds.mipCount.
        std::uint32_t format, kind;
        std::uint16_t levels;
    };
    // Through the image loader every level the file lacks is made (the full chain).
    const Case cases[] = {
        {"A8R8G8B8 direct", {16, 16, 0, 5, false, FmtDds::A8R8G8B8()}, DSP_FMT_A8R8G8B8, 2, 5},
        {"DXT1 direct", {16, 8, 0, 5, false, FmtDds::Dxt(1)}, DSP_FMT_DXT1, 2, 5},
        {"DXT3 direct", {16, 16, 0, 3, false, FmtDds::Dxt(3)}, DSP_FMT_DXT3, 2, 3},
        {"DXT5 direct", {8, 8, 0, 4, false, FmtDds::Dxt(5)}, DSP_FMT_DXT5, 2, 4},
        {"X8R8G8B8", {8, 4, 0, 4, false, FmtDds::X8R8G8B8()}, DSP_FMT_X8R8G8B8, 2, 4},
        {"L8", {8, 8, 0, 4, false, FmtDds::L8()}, DSP_FMT_L8, 2, 4},
        {"A8L8", {8, 8, 0, 2, false, FmtDds::A8L8()}, DSP_FMT_A8L8, 2, 4},
        {"A8", {4, 4, 0, 3, false, FmtDds::A8()}, DSP_FMT_A8, 2, 3},
        {"R5G6B5", {8, 8, 0, 4, false, FmtDds::R5G6B5()}, DSP_FMT_R5G6B5, 2, 4},
        {"A1R5G5B5", {8, 8, 0, 4, false, FmtDds::A1R5G5B5()}, DSP_FMT_A1R5G5B5, 2, 4},
        {"X1R5G5B5", {8, 8, 0, 1, false, FmtDds::X1R5G5B5()}, DSP_FMT_X1R5G5B5, 2, 4},
        {"A4R4G4B4", {8, 8, 0, 4, false, FmtDds::A4R4G4B4()}, DSP_FMT_A4R4G4B4, 2, 4},
        {"cube A8R8G8B8", {8, 8, 0, 4, true, FmtDds::A8R8G8B8()}, DSP_FMT_A8R8G8B8, 4, 4},
        {"cube DXT1", {8, 8, 0, 2, true, FmtDds::Dxt(1)}, DSP_FMT_DXT1, 4, 4},
        {"volume A8R8G8B8", {8, 4, 4, 4, false, FmtDds::A8R8G8B8()}, DSP_FMT_A8R8G8B8, 3, 4},
        {"volume L8", {4, 4, 2, 3, false, FmtDds::L8()}, DSP_FMT_L8, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestTextureService service;
        std::vector<std::string> images;
        const std::int32_t handle = LoadBytes(MakeDds(c.dds, images));
        // Stops the case here on failure, because DeviceImage would dereference the entry of an
        // invalid handle.
        ASSERT_GE(handle, 0);
        SDspTextureInfo info;
        ASSERT_TRUE(service->GetInfo(handle, info));
        EXPECT_EQ(info.width, c.dds.width);
        EXPECT_EQ(info.height, c.dds.height);
        EXPECT_EQ(info.format, c.format);
        // These formats are kept on the device as they are in the file. The 24-bit case, where the
        // two fields differ, has its own test.
        EXPECT_EQ(info.deviceFormat, c.format);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.mipLevels, c.levels);
        EXPECT_EQ(service->GetCount(), 1);
        const std::uint32_t faces = c.dds.cube ? 6 : 1;
        // Compares the levels the file holds and no more, since `images` has nothing for levels
        // the loader generated. For the DXT1 cube, face 3 level 1 is images[3 * 2 + 1], the eighth
        // image.
        for (std::uint32_t face = 0; face < faces; ++face)
            for (std::uint32_t l = 0; l < c.dds.mipCount; ++l)
                EXPECT_EQ(DeviceImage(handle, face, l), images[face * c.dds.mipCount + l]) << face << "/" << l;
    }
}

TEST(DspTextureService, TwentyFourBitColourBecomesXrgb) {
    CTestTextureService service;
    // Rows of 6 bytes follow each other without padding to a multiple of four, so the second row
    // starts at byte 6.
    const std::string texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // B, G, R per texel, 2 × 2
    const std::int32_t handle = LoadBytes(FmtWriteDds({2, 2, 0, 1, false, FmtDds::R8G8B8()}, texels));
    ASSERT_GE(handle, 0);
    // `format` reports what the file held and `deviceFormat` what was created for it. Code that
    // computes sizes or pitches from a locked level needs the second.
    EXPECT_EQ(service->GetInfoPointer(handle)->format, static_cast<std::uint32_t>(DSP_FMT_R8G8B8));
    EXPECT_EQ(service->GetInfoPointer(handle)->deviceFormat, static_cast<std::uint32_t>(DSP_FMT_X8R8G8B8));
    // The first row of two texels takes 8 bytes on the device, with the added fourth byte set to
    // 0xFF.
    EXPECT_EQ(DeviceImage(handle, 0, 0).substr(0, 8), std::string({1, 2, 3, '\xFF', 4, 5, 6, '\xFF'}));
}

TEST(DspTextureService, SizeBiasDropsTheFinestLevelsButKeepsThree) {
    struct Case {
        std::uint32_t levels;
        float bias;
        // Levels the device texture must have, as opposed to `levels`, the number in the file.
        std::uint32_t created;
    };
    const Case cases[] = {{10, -2.3f, 8}, {10, 0.0f, 10}, {10, 0.7f, 10}, {3, -5.0f, 3}, {4, -3.0f, 3}, {2, -4.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + " levels, bias " + std::to_string(c.bias));
        CTestTextureService service;
        // The side whose full chain has exactly c.levels levels: 10 levels give 1 << 9 = 512,
        // halving down to 1.
        const std::uint32_t size = 1u << (c.levels - 1);
        std::vector<std::string> images;
        const std::int32_t handle = LoadBytes(MakeDds({size, size, 0, c.levels, false, FmtDds::A8R8G8B8()}, images), 0,
                                              c.bias);
        ASSERT_GE(handle, 0);
        const SDspTextureEntry& e = *service->GetEntry(handle);
        EXPECT_EQ(e.texture->GetLevelCount(), c.created);
        // With 10 levels in the file and 8 created, drop is 2: device level 0 is 512 >> 2 = 128
        // texels wide and must hold the file's third image, while the last device level still
        // holds the 1 x 1 image. This shows that the finest levels were skipped and not the
        // coarsest ones.
        const std::uint32_t drop = c.levels - c.created;
        gpu::SurfaceDesc desc;
        e.texture->GetLevelDesc(0, desc);
        EXPECT_EQ(desc.width, size >> drop);
        EXPECT_EQ(DeviceImage(handle, 0, 0), images[drop]);
        EXPECT_EQ(DeviceImage(handle, 0, c.created - 1), images.back());
        // The description still tells the file's size.
        EXPECT_EQ(e.info.width, size);
        EXPECT_EQ(e.info.mipLevels, c.levels);
        // The bias is stored as it was given, fraction included, even where the three-level floor
        // kept more levels than it asked for.
        EXPECT_FLOAT_EQ(e.effectiveBias, c.bias);
    }
    // Image files shrink by the same rule, without the three-level floor.
    CTestTextureService service;
    // Two levels are dropped from a 64 x 32 image, so the texture starts at 64 >> 2 = 16 by 32 >>
    // 2 = 8.
    const std::int32_t handle = LoadBytes(FmtWriteTga(Gradient(64, 32, false), false), 0, -2.3f);
    ASSERT_GE(handle, 0);
    gpu::SurfaceDesc desc;
    service->GetEntry(handle)->texture->GetLevelDesc(0, desc);
    EXPECT_EQ(desc.width, 16u);
    EXPECT_EQ(desc.height, 8u);
}

// Starts from well-formed files and damages one property per case. A refusal must give -1 and also
// leave no entry behind in the service. `images` merely receives the generated patterns here and
// is not compared.
TEST(DspTextureService, BrokenDdsFilesAreRefusedWithoutCrashing) {
    std::vector<std::string> images;
    const std::string argb = MakeDds({16, 16, 0, 5, false, FmtDds::A8R8G8B8()}, images);
    const std::string dxt = MakeDds({16, 16, 0, 3, false, FmtDds::Dxt(5)}, images);
    const std::string l8 = MakeDds({8, 8, 0, 4, false, FmtDds::L8()}, images);
    std::string hugeLevels = MakeDds({16, 16, 0, 3, false, FmtDds::A8R8G8B8()}, images);
    // The patched variants begin as full copies, so the field changed below is the one difference
    // from a file that is otherwise whole.
    std::string badSize = argb, hugeSize = argb, zeroWidth = l8, badCode = dxt, partialCube;
    // Offsets count from the start of the file, including the 4-byte magic. The header that
    // follows is 124 bytes long, so its size field at offset 4 should say 124, and texel data
    // begin at 128.
    FmtPatchU32(badSize, 4, 123);
    // A full 16 x 16 chain in A8R8G8B8 takes 1024 + 256 + 64 + 16 + 4 = 1364 bytes, while the
    // three levels present give 1344. The clamped count is thus still 20 bytes short.
    FmtPatchU32(hugeLevels, 28, 40);       // clamped to the chain of 5: the data hold 3
    FmtPatchU32(hugeSize, 16, 0x40000000);  // width far beyond the data
    FmtPatchU32(zeroWidth, 16, 0);
    FmtPatchU32(badCode, 84, 0x30315844);  // "DX10"
    partialCube = MakeDds({8, 8, 0, 1, true, FmtDds::L8()}, images);
    // Offset 112 holds the cube bits: 0x200 marks a cube map and 0x400 its +X face. The other five
    // face bits are left out.
    FmtPatchU32(partialCube, 112, 0x200 | 0x400);  // one face only
    const std::pair<const char*, std::string> cases[] = {
        {"A8R8G8B8 cut in its last level", argb.substr(0, argb.size() - 1)},
        {"A8R8G8B8 cut in its first level", argb.substr(0, 200)},
        {"DXT5 cut", dxt.substr(0, dxt.size() - 8)},
        {"L8 cut", l8.substr(0, l8.size() - 1)},
        {"header only", argb.substr(0, 128)},
        {"header cut", argb.substr(0, 100)},
        {"header size 123", badSize},
        {"40 levels declared", hugeLevels},
        {"width beyond the data", hugeSize},
        {"zero width", zeroWidth},
        {"DX10 code", badCode},
        {"cube with one face", partialCube},
        {"empty", ""},
    };
    // The cuts are chosen at different depths: one byte short of the end, within level 0 (200
    // bytes leave 72 of 1024), half of a 16-byte DXT5 block, right after the header and inside it.
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        CTestTextureService service;
        EXPECT_EQ(LoadBytes(file), -1);
        EXPECT_EQ(service->GetCount(), 0);
    }
}

// Covers headers whose size field at offset 20 does not fit the dimensions. If the data are too
// short, the load is refused before a texture is created; if the data are complete, the wrong
// field does no harm and the texels load correctly.
TEST(DspTextureService, DdsHeadersWhoseSizesDisagreeWithTheirDimensionsAreNotReadDirectly) {
    // A header may claim a huge texture over a few bytes through its linear size or pitch.
    std::string dxt1Huge = FmtWriteDds({16384, 16384, 0, 0, false, FmtDds::Dxt(1)}, TestPattern(2048, 1));
    // At 4 x 4 texels and 16 bytes a block, level 0 alone would need 5824 * 4112 * 16, about 383
    // million bytes, against 2048 present.
    std::string dxt5Wide = FmtWriteDds({23296, 16448, 0, 15, false, FmtDds::Dxt(5)}, TestPattern(2048, 2));
    std::string argbPitch = FmtWriteDds({4096, 4096, 0, 0, false, FmtDds::A8R8G8B8()}, TestPattern(4096, 3));
    // For compressed formats offset 20 is the linear size of level 0, and here it matches the 2048
    // bytes present. A check of that field against the data would pass, so the dimensions must be
    // taken into account. For the uncompressed file it is the row pitch, truly 4096 * 4 = 16384.
    FmtPatchU32(dxt1Huge, 20, 2048);
    FmtPatchU32(dxt5Wide, 20, 2048);
    FmtPatchU32(argbPitch, 20, 1);
    const std::pair<const char*, std::string> refused[] = {
        {"DXT1 16384 x 16384 in 2 KB", dxt1Huge},
        {"DXT5 23296 x 16448 with a chain in 2 KB", dxt5Wide},
        {"A8R8G8B8 4096 x 4096 whose pitch says 1", argbPitch},
    };
    for (const auto& [name, file] : refused)
        for (float bias : {0.0f, -2.0f}) {
            // The bias of -2.0 repeats the cases with level dropping requested, so that skipping
            // the finest levels does not get round the size check.
            SCOPED_TRACE(std::string(name) + ", bias " + std::to_string(bias));
            CTestTextureService service;
            EXPECT_EQ(LoadBytes(file, 0, bias), -1);
            EXPECT_EQ(service->GetCount(), 0);
            // The handle alone does not show when the load was refused. An empty call list proves
            // that no device texture of the claimed size was even attempted.
            EXPECT_EQ(service.device.CallsStartingWith("CreateTexture").size(), 0u);
        }

    // Whole data under a wrong size field (or sizes the probe's proportional rule gets wrong, as for blocks of
    // a size that is no power of two) load through the image loader with every level's own texels.
    struct Case {
        const char* name;
        FmtDdsDescription dds;
        // Value patched over the size field. The first case says 64 where level 0 really has 4 * 4
        // blocks of 8 bytes, 128.
        std::uint32_t linearSize;  // 0: as written
    };
    const Case loaded[] = {
        {"DXT1 16 x 16 whose linear size says 64", {16, 16, 0, 3, false, FmtDds::Dxt(1)}, 64},
        {"DXT1 20 x 12", {20, 12, 0, 3, false, FmtDds::Dxt(1)}, 0},
        {"DXT5 12 x 12", {12, 12, 0, 2, false, FmtDds::Dxt(5)}, 0},
    };
    for (const Case& c : loaded) {
        SCOPED_TRACE(c.name);
        CTestTextureService service;
        std::vector<std::string> images;
        // Block counts round up, so levels of such sizes do not shrink to a quarter. DXT1 at 20 x
        // 12 has 5 * 3 blocks, 120 bytes, and its next level of 10 x 6 has 3 * 2 blocks, 48 bytes
        // and not 30. Reading at offsets derived by quartering would give shifted texels.
        std::string file = MakeDds(c.dds, images);
        if (c.linearSize) FmtPatchU32(file, 20, c.linearSize);
        const std::int32_t handle = LoadBytes(file);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(service->GetInfoPointer(handle)->width, c.dds.width);
        // Compares every level the file holds, because a wrong offset can leave level 0 intact and
        // first show in level 1.
        for (std::uint32_t l = 0; l < c.dds.mipCount; ++l) EXPECT_EQ(DeviceImage(handle, 0, l), images[l]) << l;
    }

    // By name: refused, and the log names the file.
    TestTempDir dir;
    // Makes the temporary directory the place where relative names are looked up. It is declared
    // after `dir`, so it is undone before the directory goes away.
    TestScopedHome home(dir.Path());
    dir.WriteFile("huge.dds", dxt1Huge);
    CTestTextureService service;
    // Cleared after the service is constructed, so the count of exactly one line below covers the
    // load alone.
    CDbgLogger::GetInstance().ClearConsole();
    // Asked for without an extension, yet the warning must contain the resolved name huge.dds.
    EXPECT_EQ(service->Load("huge", 0, 0.0f), -1);
    ASSERT_EQ(CDbgLogger::GetInstance().GetConsoleLineCount(), 1u);
    const std::string line = CDbgLogger::GetInstance().GetConsoleLine(0);
    EXPECT_EQ(line.rfind("[WARN][DSP]: CDspBaseTexturesDX9::Load: ", 0), 0u) << line;
    EXPECT_NE(line.find("huge.dds"), std::string::npos) << line;
}

// Saving to an image format needs the texels decoded, which is limited, whereas saving DXT1 as DDS
// can pass the blocks on. The save call does not return a result here, so the test judges by the
// stream's size.
TEST(DspTextureService, SavingAsAnImageKeepsToTheDecodersTexelBudget) {
    // Just above 2^26 texels: the image writers would decode it at 16 bytes a texel. DDS copies the blocks.
    CTestTextureService service;
    // 8192 * 8196 is 67141632 texels, 32768 above 2^26 = 67108864. At 16 bytes each that would be
    // more than 1 GiB decoded. The height is a multiple of 4, so the blocks fit exactly.
    const std::int32_t handle = service->Create(DSP_FMT_DXT1, 8192, 8196, 0, DSP_TEXKIND_2D);
    ASSERT_GE(handle, 0);
    CBaseMemoryStreamOutput bmp, dds;
    service->SaveToStream(handle, DSP_IFF_BMP, bmp, true);
    EXPECT_EQ(bmp.GetSize(), 4u);  // the size prefix of nothing
    service->SaveToStream(handle, DSP_IFF_DDS, dds, true);
    // DXT1 takes half a byte per texel, about 33.6 million bytes. The written size must exceed
    // that because the header and the size prefix are added.
    EXPECT_GT(dds.GetSize(), 8192u * 8196u / 2);
}

// Pins the lookup order for a name without extension. For one extension the places are tried in
// turn: the name as given, its base name alone, directory 0, directory 1; then the next extension
// starts over. This is why d1/orc.dds beats units/orc.jpg. A name with an extension goes through
// places too, but not through other extensions.
TEST(DspTextureService, NamesAreFoundThroughExtensionsAndSearchDirectories) {
    // The same BMP bytes are written under every name, .dds and .jpg included, so a load succeeds
    // whichever file is picked and the entry's path tells which one it was.
    const std::string bmp = FmtWriteBmp(Gradient(4, 4, false));
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string request, expected;  // expected "" = not found
    };
    const Case cases[] = {
        {"directory 1 .dds beats units .jpg", {"units/orc.jpg", "d1/orc.dds"}, "units/orc", "d1/orc.dds"},
        {"the name itself first", {"units/orc.dds", "orc.dds", "d0/orc.dds"}, "units/orc", "units/orc.dds"},
        {"then the bare key", {"orc.dds", "d0/orc.dds"}, "units/orc", "orc.dds"},
        {"then directory 0", {"d0/orc.dds", "d1/orc.dds"}, "units/orc", "d0/orc.dds"},
        {".jpg after every .dds place", {"units/orc.jpg", "units/orc.tga"}, "units/orc", "units/orc.jpg"},
        {".bmp last", {"d1/orc.bmp"}, "units/orc", "d1/orc.bmp"},
        {"a given extension has no fallback", {"units/stone.tga"}, "units/stone.dds", ""},
        {"a given extension in directory 0", {"d0/rock.bmp"}, "x/rock.bmp", "d0/rock.bmp"},
        {"nothing", {}, "units/orc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory per case, since a file left from an earlier case could win the search in
        // a later one.
        TestTempDir dir;
        TestScopedHome home(dir.Path());
        for (const std::string& f : c.files) dir.WriteFile(f, bmp);
        CTestTextureService service;
        service->SetSearchPath("d0/", 0);
        service->SetSearchPath("d1/", 1);
        const std::int32_t handle = service->Load(c.request, 0, 0.0f);
        if (c.expected.empty()) {
            EXPECT_EQ(handle, -1);
            // The path check below needs a valid entry, which a case expecting no file does not
            // have.
            continue;
        }
        ASSERT_GE(handle, 0);
        EXPECT_EQ(service->GetEntry(handle)->path, c.expected);
    }
    // An empty file is not a texture.
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("empty.tga", "");
    CTestTextureService service;
    EXPECT_EQ(service->Load("empty.tga", 0, 0.0f), -1);
}

// The sharing key is the base name in lower case, without directory or extension. A name found
// among the entries is answered without looking at the file system again, and each holder adds a
// reference.
TEST(DspTextureService, EntriesAreSharedByLowerCaseBaseName) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("a/b/Stone.DDS", FmtWriteBmp(Gradient(4, 4, false)));
    dir.WriteFile("orc.dds", FmtWriteBmp(Gradient(4, 4, false)));
    dir.WriteFile("x/orc.tga", FmtWriteBmp(Gradient(8, 8, false)));
    CTestTextureService service;
    // Held by pointer so that it can be destroyed in the middle of the test, while `second` is
    // still alive.
    auto first = std::make_unique<CDspStdTexture>("a/b/Stone.DDS", 0.0f);
    // No file c/stone exists in the directory. The handle can only come from the entry already
    // loaded as "stone".
    CDspStdTexture second("c/stone", 0.0f);
    ASSERT_GE(first->GetHandle(), 0);
    EXPECT_EQ(second.GetHandle(), first->GetHandle());
    EXPECT_EQ(second.GetInfo(), first->GetInfo());
    EXPECT_EQ(service->GetCount(), 1);
    std::string name;
    EXPECT_TRUE(service->GetName(first->GetHandle(), name));
    EXPECT_EQ(name, "stone");
    const std::int32_t handle = first->GetHandle();
    first.reset();  // the other holder keeps the entry and its name
    EXPECT_EQ(service->FindByName("elsewhere/STONE.png"), handle);
    EXPECT_NE(service->GetInfoPointer(handle), nullptr);

    // Directory and extension do not count; a pixel buffer of that name is the same entry.
    const std::int32_t orc = service->Load("orc.dds", 0, 0.0f);
    EXPECT_EQ(service->Load("x/orc.tga", 0, 0.0f), orc);
    EXPECT_EQ(service->LoadPixelBuffer("y/ORC.bmp"), orc);
    // Two Load calls and one LoadPixelBuffer make three references, so three releases are needed
    // before the name is gone. The one entry left is "stone", still held by `second`.
    EXPECT_EQ(service->GetEntry(orc)->references, 3u);
    for (int i = 0; i < 3; ++i) service->Release(orc);
    EXPECT_EQ(service->FindByName("orc"), -1);
    EXPECT_EQ(service->GetCount(), 1);
}

TEST(DspTextureService, AskingForMoreDetailReloadsTheSharedEntryInPlace) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    std::vector<std::string> images;
    dir.WriteFile("rock.dds", MakeDds({16, 16, 0, 5, false, FmtDds::A8R8G8B8()}, images));
    CTestTextureService service;
    // -2.3 drops two of the five levels, leaving 4 x 4 as the finest of three.
    const std::int32_t small = service->Load("rock", 0, -2.3f);
    ASSERT_GE(small, 0);
    EXPECT_EQ(service->GetEntry(small)->texture->GetLevelCount(), 3u);
    EXPECT_EQ(service->Load("rock", 0, -3.0f), small);  // less detail than it has: shared as it is
    EXPECT_EQ(service->GetEntry(small)->texture->GetLevelCount(), 3u);
    EXPECT_EQ(service->Load("rock", 0, 0.0f), small);  // more: the same entry, loaded again
    const SDspTextureEntry& e = *service->GetEntry(small);
    EXPECT_EQ(e.texture->GetLevelCount(), 5u);
    EXPECT_EQ(e.references, 3u);
    // The stored bias now matches the reload, and later requests are compared with it: 0.0 already
    // covers the -2.3 asked for below, so that request does not shrink the texture again.
    EXPECT_FLOAT_EQ(e.requestedBias, 0.0f);
    EXPECT_EQ(DeviceImage(small, 0, 0), images[0]);
    EXPECT_EQ(service->Load("rock", 0, -2.3f), small);  // full detail serves everyone
    EXPECT_EQ(service->GetEntry(small)->texture->GetLevelCount(), 5u);
}

// The shared entry is used by others, so a reload that fails must leave texture, levels and
// requested bias as they were. The failed request still returns the handle and takes a reference,
// which its caller has to release like any other.
TEST(DspTextureService, AFailedReloadForMoreDetailKeepsTheSharedTexture) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    std::vector<std::string> images;
    // Complete data are 1364 bytes after the 128-byte header. The cut version keeps 64 * 4 + 10 =
    // 266 of them, so it ends inside the 1024 bytes of level 0.
    const std::string good = MakeDds({16, 16, 0, 5, false, FmtDds::A8R8G8B8()}, images);
    // The file changes on disk after the first holder loaded it: cut short, replaced by junk, emptied, gone.
    const struct {
        const char* name;
        std::string bytes;  // empty: the file is removed
        // Selects between deleting the file and writing `bytes` over it. The "empty" case has
        // empty bytes too, but leaves a file of length zero in place.
        bool remove;
    } cases[] = {
        {"cut short", good.substr(0, 128 + 64 * 4 + 10), false},
        {"junk", std::string(300, 'x'), false},
        {"empty", "", false},
        {"removed", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile("rock.dds", good);
        CTestTextureService service;
        const std::int32_t handle = service->Load("rock", 0, -2.3f);
        ASSERT_GE(handle, 0);
        // A copy of the texels, taken before the file changes, to compare with after the failed
        // reload.
        const std::string level0 = DeviceImage(handle, 0, 0);
        if (c.remove)
            std::filesystem::remove(dir / "rock.dds");
        else
            dir.WriteFile("rock.dds", c.bytes);
        // The file was changed or removed directly on disk, so remembered path lookups are
        // discarded before the name is asked for again.
        os::ForgetResolvedPaths();
        CDbgLogger::GetInstance().ClearConsole();

        EXPECT_EQ(service->Load("rock", 0, 0.0f), handle);  // the old texture, its reference counted
        const SDspTextureEntry& e = *service->GetEntry(handle);
        ASSERT_TRUE(e.texture);
        EXPECT_EQ(e.texture->GetLevelCount(), 3u);
        EXPECT_EQ(DeviceImage(handle, 0, 0), level0);
        EXPECT_EQ(e.references, 2u);
        // The bias must stay at -2.3 after the failure. If 0.0 were recorded, the next request for
        // 0.0 would look already satisfied and the repaired file below would not be loaded.
        EXPECT_FLOAT_EQ(e.requestedBias, -2.3f);
        ASSERT_EQ(CDbgLogger::GetInstance().GetConsoleLineCount(), 1u);
        const std::string line = CDbgLogger::GetInstance().GetConsoleLine(0);
        EXPECT_EQ(line.rfind("[WARN][DSP]: CDspBaseTexturesDX9::Load: ", 0), 0u) << line;
        EXPECT_NE(line.find("rock.dds"), std::string::npos) << line;

        // Once the file is whole again, more detail loads.
        dir.WriteFile("rock.dds", good);
        os::ForgetResolvedPaths();
        EXPECT_EQ(service->Load("rock", 0, 0.0f), handle);
        EXPECT_EQ(service->GetEntry(handle)->texture->GetLevelCount(), 5u);
        // One reference from the first load, one from the failed request and one from the
        // successful reload.
        EXPECT_EQ(service->GetEntry(handle)->references, 3u);
    }
}

// Loads the same picture through several file formats and compares level 0 after conversion.
// Images with 24 bits per texel become X8R8G8B8 on the device, and their alpha has to read as 255
// to match the opaque image.
TEST(DspTextureService, ImageFilesLoadThroughTheirDecoders) {
    const FmtImage opaque = Gradient(8, 4, false), translucent = Gradient(8, 4, true);
    std::string jpg;
    // JPEG is lossy, so the sample is one flat grey in three channels. Without edges or gradients
    // the decoded values stay within the tolerance of 3.
    const std::vector<std::uint8_t> flat(8 * 4 * 3, 0x80);
    // stb passes the encoded file in pieces through the callback, so the lambda appends. It
    // captures nothing, as a plain function pointer is required, and gets the string through the
    // context argument.
    stbi_write_jpg_to_func([](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), n); },
                           &jpg, 8, 4, 3, flat.data(), 95);
    FmtImage grey{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 0x80)};
    // The expected image was filled with 0x80 throughout; its alpha is raised to 255 because the
    // JPEG has none.
    for (std::size_t i = 3; i < grey.rgba.size(); i += 4) grey.rgba[i] = 255;
    struct Case {
        const char* name;
        std::string file;
        // Points at one of the images declared above, which outlive the table.
        const FmtImage* expected;
        std::uint32_t format, deviceFormat;
        int tolerance;
    };
    const Case cases[] = {
        {"TGA 32", FmtWriteTga(translucent, true), &translucent, DSP_FMT_A8R8G8B8, DSP_FMT_A8R8G8B8, 0},
        {"TGA 24", FmtWriteTga(opaque, false), &opaque, DSP_FMT_R8G8B8, DSP_FMT_X8R8G8B8, 0},
        {"BMP", FmtWriteBmp(opaque), &opaque, DSP_FMT_R8G8B8, DSP_FMT_X8R8G8B8, 0},
        {"PNG", FmtWritePng(translucent), &translucent, DSP_FMT_A8R8G8B8, DSP_FMT_A8R8G8B8, 0},
        {"JPG", jpg, &grey, DSP_FMT_X8R8G8B8, DSP_FMT_X8R8G8B8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestTextureService service;
        const std::int32_t handle = LoadBytes(c.file);
        ASSERT_GE(handle, 0);
        const SDspTextureInfo& info = *service->GetInfoPointer(handle);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.deviceFormat, c.deviceFormat);
        EXPECT_EQ(info.kind, 2u);
        // 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
        EXPECT_EQ(info.mipLevels, 4u);  // the full chain of 8 × 4
        EXPECT_LE(MaxDifference(Argb(handle), AsArgb(*c.expected)), c.tolerance);
    }
}

// Saves one translucent image in each format and loads the bytes again. The load is told nothing
// about the format, so it has to recognise the data by itself.
TEST(DspTextureService, SavedImagesReadBackInEveryFormat) {
    const FmtImage opaque = Gradient(8, 4, false), translucent = Gradient(8, 4, true);
    struct Case {
        std::uint32_t format;
        // Zero for the formats that keep 8-bit colour exactly. HDR gets 2 for its shared-exponent
        // rounding and JPG gets 24 because this gradient, unlike a flat image, suffers from lossy
        // compression.
        int tolerance;
        // When false, the alpha is lost in saving and comes back as 255. The opaque gradient is
        // then the right expectation, as its colours equal those of the translucent one.
        bool keepsAlpha;
    };
    const Case cases[] = {{DSP_IFF_BMP, 0, false}, {DSP_IFF_TGA, 0, true},  {DSP_IFF_PNG, 0, true},
                          {DSP_IFF_DDS, 0, true},  {DSP_IFF_PPM, 0, false}, {DSP_IFF_DIB, 0, true},
                          {DSP_IFF_PFM, 0, false}, {DSP_IFF_HDR, 2, false}, {DSP_IFF_JPG, 24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CTestTextureService service;
        const std::int32_t source = LoadBytes(FmtWritePng(translucent));
        CBaseMemoryStreamOutput out;
        // The last argument leaves out the byte-count prefix, so the output is a plain image file
        // that LoadBytes can take.
        service->SaveToStream(source, c.format, out, false);
        ASSERT_GT(out.GetSize(), 0u);
        const std::string saved(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
        const std::int32_t back = LoadBytes(saved);
        ASSERT_GE(back, 0);
        FmtImage expected = c.keepsAlpha ? translucent : opaque;
        EXPECT_LE(MaxDifference(Argb(back), AsArgb(expected)), c.tolerance);
    }
    // PNG and TGA as an independent reader sees them.
    CTestTextureService service;
    const std::int32_t source = LoadBytes(FmtWritePng(translucent));
    // The round trip above would also pass if writer and loader made the same mistake, for
    // instance swapped channels. The kit's own readers rule that out by comparing the raw RGBA
    // values.
    for (std::uint32_t format : {DSP_IFF_PNG, DSP_IFF_TGA}) {
        CBaseMemoryStreamOutput out;
        service->SaveToStream(source, format, out, false);
        const std::string saved(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
        FmtImage read;
        ASSERT_TRUE(format == DSP_IFF_PNG ? FmtReadPng(saved, read) : FmtReadTga(saved, read)) << format;
        EXPECT_EQ(read.width, 8u);
        EXPECT_EQ(read.rgba, translucent.rgba) << format;
    }
}

// With the prefix an image can be embedded in a longer stream. The reader must stop right at its
// end, whether or not the image decodes, because the caller goes on reading from there.
TEST(DspTextureService, TheStreamFormCarriesItsByteCount) {
    CTestTextureService service;
    const std::int32_t source = LoadBytes(FmtWritePng(Gradient(8, 4, true)));
    CDspStdTexture original(8, 4, DSP_FMT_A8R8G8B8);
    // Copies level 0 of the loaded image into a texture created with one level.
    ASSERT_TRUE(service->Copy(source, original.GetHandle(), 0, 0, 0));
    CBaseMemoryStreamOutput out;
    original.SaveToStream(out, DSP_IFF_PNG, true);
    out << static_cast<std::uint32_t>(0xABCD);  // what follows the image in the stream
    {
        CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
        CDspStdTexture copy(in, 0.0f);
        ASSERT_GE(copy.GetHandle(), 0);
        EXPECT_EQ(Argb(copy.GetHandle()), Argb(source));
        // Reading the marker back proves that the constructor took the prefix and the image and
        // not a byte more or less.
        std::uint32_t next = 0;
        in >> next;
        EXPECT_EQ(next, 0xABCDu);
    }
    // A byte count beyond the data is a broken stream.
    std::string broken(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    // The count is set to the length of the whole stream, but the prefix has already used 4 of
    // those bytes, so the claim exceeds what remains by 4.
    FmtPatchU32(broken, 0, static_cast<std::uint32_t>(broken.size()));
    CBaseMemoryStreamInput in(broken.data(), static_cast<std::uint32_t>(broken.size()), false);
    EXPECT_THROW(CDspStdSysMemTexture texture(in), CBaseStreamException);
    // An image that does not decode is consumed and leaves no texture.
    CBaseMemoryStreamOutput junk;
    // A correct count over 5 bytes that are no image. Unlike a wrong count this does not throw:
    // the object ends up without a texture, and the 7 behind the junk is still read correctly.
    junk << static_cast<std::uint32_t>(5);
    junk.Write("junk!", 5);
    junk << static_cast<std::uint32_t>(7);
    CBaseMemoryStreamInput junkIn(junk.GetData(), junk.GetSize(), false);
    CDspStdTexture nothing(junkIn, 0.0f);
    EXPECT_EQ(nothing.GetHandle(), -1);
    std::uint32_t next = 0;
    junkIn >> next;
    EXPECT_EQ(next, 7u);
}

// Each case checks two things separately: the flags the wrapper class passes on, and the pool the
// device really used, read from the level's description.
TEST(DspTextureService, CreatedTexturesTakeTheirPoolAndLevelsFromTheFlags) {
    CTestTextureService service;
    struct Case {
        const char* name;
        // A factory and not a finished object, so the texture is created inside the loop and
        // destroyed at the end of its turn. The entry count of 0 after the loop relies on that.
        std::function<std::unique_ptr<CDspTexture>()> make;
        std::uint32_t flags, kind, levels;
        gpu::Pool pool;
    };
    const Case cases[] = {
        {"std", [] { return std::make_unique<CDspStdTexture>(64, 32, DSP_FMT_A8R8G8B8); }, 0, 2, 1, gpu::Pool::Managed},
        {"render target", [] { return std::make_unique<CDspRendertargetTexture>(64, 32, DSP_FMT_A8R8G8B8); }, 0x28, 2, 1,
         gpu::Pool::Default},
        {"dynamic all off", [] { return std::make_unique<CDspDynamicTexture>(16, 16, DSP_FMT_L8, false, false, 2, false); },
         0, 2, 1, gpu::Pool::Managed},
        {"dynamic", [] { return std::make_unique<CDspDynamicTexture>(16, 16, DSP_FMT_L8, true, false, 2, false); }, 9, 2, 1,
         gpu::Pool::Default},
        {"system memory", [] { return std::make_unique<CDspStdSysMemTexture>(16, 16, DSP_FMT_A8R8G8B8); }, 4, 2, 1,
         gpu::Pool::SystemMem},
        {"single level wins", [] { return std::make_unique<CDspStdTexture>(16, 16, DSP_FMT_A8R8G8B8, 0xC0u); }, 0xC0, 2, 1,
         gpu::Pool::Managed},
        {"cube target", [] { return std::make_unique<CDspRendertargetCubeTexture>(32, 32, DSP_FMT_A8R8G8B8, false); }, 0x28,
         4, 1, gpu::Pool::Default},
        {"volume", [] { return std::make_unique<CDspDynamicTexture>(3u, DSP_FMT_A8R8G8B8, 0u, 8u, 4u, 99u); }, 0, 3, 1,
         gpu::Pool::Managed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDspTexture> texture = c.make();
        // Compared before the handle is checked, so a wrong flag value is reported even if the
        // creation fails because of it.
        EXPECT_EQ(texture->GetFlags(), c.flags);
        ASSERT_GE(texture->GetHandle(), 0);
        const SDspTextureEntry& e = *service->GetEntry(texture->GetHandle());
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.info.mipLevels, c.levels);
        gpu::SurfaceDesc desc;
        e.texture->GetLevelDesc(0, desc);
        EXPECT_EQ(desc.pool, c.pool);
        if (c.kind == 3) {
            EXPECT_EQ(e.texture->GetDepth(0), 4u);  // depth = height
        }
    }
    EXPECT_EQ(service->GetCount(), 0);

    // A failed creation is a fatal report, and the object keeps no texture.
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ok);
    // Creating a texture with this format number fails. The recorder above must already exist,
    // since the report is raised inside the constructor; it answers the box with Ok and keeps the
    // text for the checks.
    CDspStdTexture broken(16, 16, 38);
    EXPECT_EQ(broken.GetHandle(), -1);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Fatal DX9 Error");
    EXPECT_NE(boxes.Requests()[0].text.find("'Create Texture'"), std::string::npos);
    SDspTextureLock lock;
    // An object without a texture must refuse the lock, so callers can rely on the return value
    // after a failed creation.
    EXPECT_FALSE(broken.Lock(lock));
}

// The service tracks a single locked texture. While `a` is locked, a lock of `b` is refused, and
// it works again once `a` is unlocked. A caller must therefore check the result and pair each
// successful lock with an unlock.
TEST(DspTextureService, OneTextureIsLockedAtATime) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    CTestTextureService service;
    CDspStdTexture a(8, 8, DSP_FMT_A8R8G8B8), b(8, 8, DSP_FMT_A8R8G8B8);
    SDspTextureLock lock;
    ASSERT_TRUE(a.Lock(lock));
    EXPECT_EQ(lock.width, 8u);
    // 8 texels of 4 bytes each.
    EXPECT_EQ(lock.pitch, 32u);
    EXPECT_EQ(lock.format, static_cast<std::uint32_t>(DSP_FMT_A8R8G8B8));
    // Written through the lock and read back below by another route, which shows that the pointer
    // leads to level 0 itself.
    static_cast<std::uint8_t*>(lock.bits)[0] = 0x5A;
    EXPECT_FALSE(b.Lock(lock));
    a.Unlock();
    EXPECT_EQ(DeviceImage(a.GetHandle(), 0, 0)[0], 0x5A);
    ASSERT_TRUE(b.Lock(lock, DSP_LOCK_READ));
    b.Unlock();
    // Pixel-buffer locks do not take part.
    const std::int32_t buffer = service->CreatePixelBuffer(4, 4, DSP_FMT_A8R8G8B8);
    ASSERT_TRUE(a.Lock(lock));
    // Taken while `a` is still locked, and `a` stays locked until after the buffer is unlocked, so
    // the two kinds of lock overlap.
    EXPECT_NE(service->LockPixelBuffer(buffer, 0), nullptr);
    service->UnlockPixelBuffer(buffer);
    a.Unlock();

    // Default-pool textures lock only when dynamic; cubes lock face +X.
    CDspRendertargetTexture target(8, 8, DSP_FMT_A8R8G8B8);
    CDspDynamicTexture dynamic(8, 8, DSP_FMT_A8R8G8B8, true, false, 2, false);
    CDspDynamicTexture cube(4u, DSP_FMT_A8R8G8B8, 0u, 4u, 4u, 1u);
    EXPECT_FALSE(target.Lock(lock));
    ASSERT_TRUE(dynamic.Lock(lock));
    dynamic.Unlock();
    ASSERT_TRUE(cube.Lock(lock));
    EXPECT_EQ(lock.width, 4u);
    cube.Unlock();

    // Volumes are reported and refused.
    TestMessageBoxRecorder boxes;
    CDspDynamicTexture volume(3u, DSP_FMT_A8R8G8B8, 0u, 4u, 4u, 4u);
    EXPECT_FALSE(volume.Lock(lock));
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_NE(boxes.Requests()[0].text.find("Locking volume textures isn't supported yet"), std::string::npos);
    // A refused lock must not leave the volume recorded as the locked texture, or the lock of `a`
    // that follows would be refused too.
    EXPECT_EQ(service->GetLockedHandle(), -1);
    EXPECT_TRUE(a.Lock(lock));
    a.Unlock();
}

// The y passed to the copy is the distance between the lower edges of buffer and texture, while
// image rows count from the top. For 16 rows in a texture of 64 the first row is 64 - 16 - y: y =
// 0 gives 48, y = 4 gives 44 and y = 48 gives 0.
TEST(DspTextureService, PixelBuffersLandWithYCountedFromTheBottom) {
    struct Case {
        std::int32_t x, y;
        std::uint32_t firstRow, firstColumn;
    };
    const Case cases[] = {{0, 0, 48, 0}, {8, 4, 44, 8}, {48, 48, 0, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        CTestTextureService service;
        const std::int32_t buffer = service->CreatePixelBuffer(16, 16, DSP_FMT_A8R8G8B8);
        ASSERT_GE(buffer, 0);
        EXPECT_EQ(service->GetInfoPointer(buffer)->kind, static_cast<std::uint32_t>(DSP_TEXKIND_PIXELBUFFER));
        auto* texels = static_cast<std::uint32_t*>(service->LockPixelBuffer(buffer, 0));
        ASSERT_NE(texels, nullptr);
        // Each texel stores its own index, so a flipped or shifted block is noticed. Linear
        // indexing takes the 16 x 16 buffer to be 64 bytes per row without padding.
        for (std::uint32_t i = 0; i < 256; ++i) texels[i] = 0xFF000000u | i;
        service->UnlockPixelBuffer(buffer);
        CDspStdTexture texture(64, 64, DSP_FMT_A8R8G8B8);
        service->CopyPixelBufferToTexture(buffer, texture.GetHandle(), c.x, c.y);
        const std::string image = DeviceImage(texture.GetHandle(), 0, 0);
        for (std::uint32_t row = 0; row < 64; ++row)
            for (std::uint32_t column = 0; column < 64; ++column) {
                std::uint32_t texel;
                // Copied out because a string's bytes are not guaranteed to be aligned for a
                // 32-bit read.
                std::memcpy(&texel, image.data() + (row * 64 + column) * 4, 4);
                const bool inside = row >= c.firstRow && row < c.firstRow + 16 && column >= c.firstColumn &&
                                    column < c.firstColumn + 16;
                // The buffer keeps its row order while it is placed from the bottom. In the second
                // case, row 45 and column 10 lie at row 1, column 2 of the buffer, so the index is
                // 1 * 16 + 2 = 18. Texels outside the block must still be 0.
                const std::uint32_t expected =
                    inside ? 0xFF000000u | ((row - c.firstRow) * 16 + column - c.firstColumn) : 0u;
                ASSERT_EQ(texel, expected) << row << "," << column;
            }
    }
}

// A pixel buffer loads through a name like a texture but is always held here as A8R8G8B8, where
// Load would keep R8G8B8 as the described format. The TGA is read by the kit's reader, so its
// check does not depend on the service's own loader.
TEST(DspTextureService, PixelBuffersLoadSaveAndConvert) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    const FmtImage image = Gradient(8, 4, false);
    dir.WriteFile("shot.bmp", FmtWriteBmp(image));
    CTestTextureService service;
    const std::int32_t buffer = service->LoadPixelBuffer("shot.bmp");
    ASSERT_GE(buffer, 0);
    const SDspTextureEntry& e = *service->GetEntry(buffer);
    EXPECT_EQ(e.kind, static_cast<std::uint32_t>(DSP_TEXKIND_PIXELBUFFER));
    EXPECT_EQ(e.info.format, static_cast<std::uint32_t>(DSP_FMT_A8R8G8B8));  // 24-bit images become A8R8G8B8
    EXPECT_EQ(Argb(buffer), AsArgb(image));
    // Saving takes the full path, whereas the load above used a name relative to the home
    // directory.
    service->SavePixelBufferToFile(buffer, (dir / "out.tga").string(), DSP_IFF_TGA);
    FmtImage read;
    ASSERT_TRUE(FmtReadTga(dir.ReadFile("out.tga"), read));
    EXPECT_EQ(read.rgba, image.rgba);
    EXPECT_EQ(service->LoadPixelBuffer("missing.bmp"), -1);
}

TEST(DspTextureService, SamplerStatesOfAnEntry) {
    CTestTextureService service;
    CDspStdTexture single(8, 8, DSP_FMT_A8R8G8B8);
    CDspStdTexture generated(8, 8, DSP_FMT_A8R8G8B8, DSP_USAGE_AUTOGENMIPMAP);
    const std::int32_t h = single.GetHandle();
    // A reference into the entry, so the checks below see each change without fetching the states
    // again. It is valid as long as `single` keeps the entry alive.
    const SDspSamplerStates& s = service->GetEntry(h)->samplerStates;
    EXPECT_EQ(s.addressU, CDspBaseTextures::kAddressWrap);
    EXPECT_EQ(s.magFilter, CDspBaseTextures::kFilterPoint);
    EXPECT_EQ(s.mipFilter, CDspBaseTextures::kFilterNone);

    // The one filter id sets several filters together. The mip filter follows only if the texture
    // has mips to filter, which separates `single` from `generated`.
    single.SetSamplerState(CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
    EXPECT_EQ(s.minFilter, CDspBaseTextures::kFilterLinear);
    EXPECT_EQ(s.mipFilter, CDspBaseTextures::kFilterNone);  // one level, no generated mips
    generated.SetSamplerState(CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
    EXPECT_EQ(service->GetEntry(generated.GetHandle())->samplerStates.mipFilter, CDspBaseTextures::kFilterLinear);
    EXPECT_TRUE(service->HaveSamplerStatesChanged());

    // Resets the flag so that it can show whether one of the three ignored calls below counts as a
    // change.
    service->ClearSamplerStatesChanged();
    single.SetSamplerState(CDspBaseTextures::SAMPLER_MIPMAPLODBIAS, 5);  // not a state id: nothing
    single.SetSamplerState(9999, 5);
    service->SetSamplerState(-1, CDspBaseTextures::SAMPLER_ADDRESS, 1282);
    EXPECT_FALSE(service->HaveSamplerStatesChanged());

    single.SetSamplerState(CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressClamp);
    // Has to come after the call for all three axes, which would otherwise overwrite it. V ends as
    // mirror while U and W stay clamped.
    single.SetSamplerState(CDspBaseTextures::SAMPLER_ADDRESSV, CDspBaseTextures::kAddressMirror);
    single.SetSamplerState(CDspBaseTextures::SAMPLER_MAXANISOTROPY, 4);
    single.SetSamplerState(CDspBaseTextures::SAMPLER_SRGB, 1);
    // The level-of-detail bias is set through the float form. The integer call with the same id
    // had no effect above.
    service->SetSamplerFloat(h, CDspBaseTextures::SAMPLER_MIPMAPLODBIAS, -0.5f);
    service->SetSamplerColor(h, CDspBaseTextures::SAMPLER_BORDERCOLOR, 0.1f, 0.2f, 0.3f, 0.4f);
    service->SetOwnSamplerStates(h, true);
    EXPECT_EQ(s.addressU, CDspBaseTextures::kAddressClamp);
    EXPECT_EQ(s.addressV, CDspBaseTextures::kAddressMirror);
    EXPECT_EQ(s.addressW, CDspBaseTextures::kAddressClamp);
    EXPECT_EQ(s.maxAnisotropy, 4u);
    EXPECT_EQ(s.srgb, 1u);
    EXPECT_FLOAT_EQ(s.mipLodBias, -0.5f);
    EXPECT_FLOAT_EQ(s.borderColor[2], 0.3f);
    // What the render-state apply reads through the display's hook.
    SDspTextureBinding binding;
    ASSERT_TRUE(DspTextureService().GetBinding(h, binding));
    EXPECT_TRUE(binding.useOwnSamplerStates);
    EXPECT_EQ(binding.samplerStates.addressV, CDspBaseTextures::kAddressMirror);
    EXPECT_TRUE(DspTextureService().GetSamplerStatesChanged());
    EXPECT_FALSE(DspTextureService().GetBinding(-1, binding));
}

// A device stage remembers a handle, not the texture behind it. The changed flag must therefore
// rise both when a handle is freed and when a new texture takes it over, or a stage could go on
// using the old one.
TEST(DspTextureService, FreeingOrReusingAHandleRebindsTheStages) {
    CTestTextureService service;
    auto first = std::make_unique<CDspStdTexture>(8, 8, DSP_FMT_A8R8G8B8);
    const std::int32_t h = first->GetHandle();
    // Creation raises the flag as well, so it is cleared before each step to tell which one set
    // it.
    service->ClearSamplerStatesChanged();
    first.reset();
    EXPECT_TRUE(service->HaveSamplerStatesChanged()) << "freed";
    service->ClearSamplerStatesChanged();
    const CDspStdTexture second(4, 4, DSP_FMT_A8R8G8B8);
    // Fatal if it fails, since the last check means nothing unless the handle was really reused.
    ASSERT_EQ(second.GetHandle(), h) << "the freed handle is taken again";
    EXPECT_TRUE(service->HaveSamplerStatesChanged()) << "a new texture under a handle a stage may hold";
}

// Losing the device releases default-pool textures and pixel buffers but keeps their entries and
// handles. The reset then creates them again, and those loaded from a file must show the file's
// texels. OnDeviceLost comes first, because resources that are still held would block a reset.
TEST(DspTextureService, ADeviceResetRestoresWhatItReleased) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    const FmtImage image = Gradient(8, 4, false);
    dir.WriteFile("shot.bmp", FmtWriteBmp(image));
    dir.WriteFile("wall.tga", FmtWriteTga(image, false));
    CTestTextureService service;
    CDspRendertargetTexture target(16, 16, DSP_FMT_A8R8G8B8);
    CDspDynamicTexture dynamic(2u, DSP_FMT_A8R8G8B8, DSP_USAGE_DEFAULTPOOL | DSP_USAGE_NORESTORE, 8u, 8u, 1u);
    CDspStdTexture managed(8, 8, DSP_FMT_A8R8G8B8);
    CDspStdTexture loaded("wall.tga", 0.0f, DSP_USAGE_DEFAULTPOOL);
    const std::int32_t buffer = service->LoadPixelBuffer("shot.bmp");
    ASSERT_GE(loaded.GetHandle(), 0);
    // The render target, the dynamic texture and the file texture with the default-pool flag. The
    // managed texture and the pixel buffer are not counted, although the buffer gives up its
    // surface as well.
    EXPECT_EQ(service.device.LiveDefaultPoolResources(), 3u);

    service->OnDeviceLost();
    EXPECT_EQ(service.device.LiveDefaultPoolResources(), 0u);
    EXPECT_FALSE(service->GetEntry(buffer)->HasResource());
    EXPECT_TRUE(service->GetEntry(managed.GetHandle())->HasResource());

    service->OnDeviceReset(service.device);
    EXPECT_TRUE(service->GetEntry(target.GetHandle())->HasResource());
    EXPECT_FALSE(service->GetEntry(dynamic.GetHandle())->HasResource());  // flagged not to be restored
    EXPECT_EQ(Argb(loaded.GetHandle()), AsArgb(image));
    const SDspTextureEntry& restored = *service->GetEntry(buffer);
    EXPECT_EQ(restored.kind, static_cast<std::uint32_t>(DSP_TEXKIND_PIXELBUFFER));
    ASSERT_NE(restored.surface, nullptr);  // a pixel buffer again, not a texture
    EXPECT_EQ(Argb(buffer), AsArgb(image));
    // All five entries remain, including the one that has no resource after the reset.
    EXPECT_EQ(service->GetCount(), 5);
}

TEST(DspTextureService, TextureShadersFillEveryTexelOnTheCpu) {
    CTestTextureService service;
    SDspTextureShaderCode code;
    // The output order is R, G, B, A, whereas the bytes compared below are B, G, R, A. The
    // constant written to rgba[2] therefore appears as the leading 255 of each texel.
    code.function = [](const gpu::TexelFillInput& in, const SDspTextureShaderConstants& c, float rgba[4]) {
        rgba[0] = in.u;
        rgba[1] = in.v;
        rgba[2] = c.c[2][0];
        rgba[3] = 1.0f;
    };
    // Lists the registers the shader uses. SetVector for a register not in the list leaves the
    // constants as they are, which the call with register 3 checks.
    code.constantRegisters = {2};
    std::unique_ptr<CDspTextureShader> shader = CDspTextureShader::Create(code);
    ASSERT_NE(shader, nullptr);
    const float blue[4] = {1.0f, 0, 0, 0}, ignored[4] = {9, 9, 9, 9};
    shader->SetVector(2, blue);
    shader->SetVector(3, ignored);  // not one of its constants
    EXPECT_EQ(shader->GetConstants().c[3][0], 0.0f);
    CDspStdTexture texture(2, 2, DSP_FMT_A8R8G8B8);
    shader->FillTexture(texture.GetHandle());
    // Texel centres (0.25, 0.75): bytes B, G, R, A.
    EXPECT_EQ(Argb(texture.GetHandle()),
              (std::vector<std::uint8_t>{255, 64, 64, 255, 255, 64, 191, 255, 255, 191, 64, 255, 255, 191, 191, 255}));

    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ok);
    // A code block without a function yields no shader: the result is null and one message box
    // reports it, so the caller must test the pointer.
    EXPECT_EQ(CDspTextureShader::Create(SDspTextureShaderCode{}), nullptr);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("Failed to create Texture Shader"), std::string::npos);
}

// The pools of source and target decide the device call: system memory to default pool uses
// UpdateSurface, default pool to system memory uses GetRenderTargetData, and default to default
// uses StretchRect. The remaining pairs are copied by the CPU. The recorded calls show which way
// was taken, as the texels alone would not.
TEST(DspTextureService, CopiesChooseTheirWayByPool) {
    CTestTextureService service;
    const std::int32_t source = LoadBytes(FmtWritePng(Gradient(8, 8, true)));
    CDspStdSysMemTexture system(8, 8, DSP_FMT_A8R8G8B8);
    CDspStdTexture managed(16, 16, DSP_FMT_A8R8G8B8);
    CDspRendertargetTexture target(8, 8, DSP_FMT_A8R8G8B8);
    ASSERT_TRUE(service->Copy(source, system.GetHandle(), 0, 0, 0));
    EXPECT_EQ(Argb(system.GetHandle()), Argb(source));
    // Creating and loading the textures may have recorded calls, so the list is emptied before the
    // first copy that is checked.
    service.device.ClearCalls();
    EXPECT_TRUE(system.CopyTo(target, 0, 0, 0));
    EXPECT_EQ(service.device.CallsStartingWith("UpdateSurface"), std::vector<std::string>{"UpdateSurface(0,0)"});
    EXPECT_TRUE(target.CopyTo(system, 0, 0, 0));
    EXPECT_EQ(service.device.CallsStartingWith("GetRenderTargetData").size(), 1u);
    CDspRendertargetTexture other(8, 8, DSP_FMT_A8R8G8B8);
    EXPECT_TRUE(target.CopyTo(other, 2, 2, 0));
    EXPECT_EQ(service.device.CallsStartingWith("StretchRect").size(), 1u);
    // Through the CPU: into a corner of a larger texture; beyond the texture is refused.
    EXPECT_TRUE(system.CopyTo(managed, 8, 8, 0));
    // The 8 x 8 source fits at offset 8 because 8 + 8 = 16 is the target's size. At 9 it would end
    // at 17, and the copy is refused instead of being clipped.
    EXPECT_FALSE(system.CopyTo(managed, 9, 9, 0));
    EXPECT_FALSE(system.CopyTo(managed, 0, 0, 1));  // the system texture has one level
    EXPECT_FALSE(service->Copy(-1, managed.GetHandle(), 0, 0, 0));
}
