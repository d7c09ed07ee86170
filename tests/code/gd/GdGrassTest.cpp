/*
 * Tests how CGdGrass is built, loaded, saved, checksummed and edited. The load tests write a
 * record byte by byte with SLayerFields and Record, read it through a memory stream and compare
 * the fields with what that version should convert to. The other tests build grass from world
 * sizes, change it through its setters and compare the bytes or checksums that Saved and CrcOf
 * return. The byte layout is spelled out here apart from the class's own Save, so an error made
 * alike in saving and loading still shows; a change of the format has to be made in these helpers
 * too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdGrass.h"
#include "GdWorldTestKit.h"

namespace {
// One layer block of a record of `version`, written from the format: the old versions keep colour
// variance and luminance factors as integers A, B, C and lack the later fields.
struct SLayerFields {
    std::string texture = "grass.dds";
    uint32_t maxCount = 40;
    float width = 2.0f, heightScale = 3.0f, heightVariance = 19.2f, wobbleRadius = 0.1f,
          wobbleSpeed = 3.1415927f, luminanceModulator = 0.25f;
    int32_t a = 38, b = 38, c = 77;
    float colorVariance = 0.3f, luminanceMin = 0.8f, luminanceMax = 0.6f;
    float color[3] = {0.1f, 0.2f, 0.3f};
    float upper = 0.9f, lower = 0.1f;
    uint32_t u = 2, v = 3;
    // Density bytes count up from this value, so with u = 2 and v = 3 the cells hold 7 to 12 and a
    // shifted or transposed read is noticed.
    uint8_t fill = 7;

    // The fields carry no tags, so one written out of order or for the wrong version shifts
    // everything after it. One set of values serves each version, which lets the tests compare how
    // the versions convert the same input.
    void Write(FmtBlobWriter& w, int version) const {
        w.Str(texture)
            .U32(maxCount)
            .F32(width)
            .F32(heightScale)
            .F32(heightVariance)
            .F32(wobbleRadius)
            .F32(wobbleSpeed);
        if (version >= 2) w.F32(luminanceModulator);
        // Both branches write 12 bytes. A reader that took the wrong one would stay in step and
        // merely get wrong numbers, so the value checks have to catch that, not the end-of-stream
        // check.
        if (version == 4) {
            w.F32(colorVariance).F32(luminanceMin).F32(luminanceMax);
        } else {
            w.I32(a).I32(b).I32(c);
        }
        if (version >= 3) w.F32(color[0]).F32(color[1]).F32(color[2]).F32(upper).F32(lower);
        w.U32(u).U32(v);
        // Sizes too large for the data get a few bytes only.
        const uint64_t count = std::min<uint64_t>(uint64_t(u) * v, 4096);
        for (uint64_t i = 0; i < count; ++i) w.U8(uint8_t(fill + i));
    }
};

// Builds a whole record: version byte, stencil width and height, stencil words, then the same
// layer three times. The two stencil sizes lie at bytes 1 to 8, and the test of oversized records
// overwrites them there.
std::string Record(int version, const SLayerFields& layer, uint32_t stencilWidth = 40,
                   uint32_t stencilHeight = 2) {
    FmtBlobWriter w;
    w.U8(uint8_t(version)).U32(stencilWidth).U32(stencilHeight);
    // Stencil rows are padded to full 32-bit words: 40 bits need (40 + 31) / 32 = 2 words, so two
    // rows give four words, 0x12340000 to 0x12340003.
    for (uint32_t i = 0; i < stencilHeight * ((stencilWidth + 31) / 32); ++i) w.U32(0x12340000u + i);
    for (int i = 0; i < 3; ++i) layer.Write(w, version);
    return w.Data();
}

std::string Saved(const CGdGrass& grass) {
    CBaseMemoryStreamOutput out;
    grass.Save(out);
    return BytesOf(out);
}

// Starts from a fresh checksum on each call, so two results differ just by what Crc feeds in.
uint32_t CrcOf(const CGdGrass& grass) {
    CBaseChecksum32 crc;
    grass.Crc(crc);
    return crc.GetRegister();
}
}  // namespace

TEST(GdGrass, NewGrassOfAWorld) {
    const CGdGrass grass(256, 256);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(grass.GetDensityMap(i), CGdGrass::CDensityMap(64, 64, 0));
        EXPECT_EQ(grass.GetLayer(i), CGdGrass::SGrassLayer{});
    }
    EXPECT_EQ(grass.GetLayer(0).BladeTextureFilename, "base/gfx/common/grass01.dds");
    EXPECT_EQ(grass.GetStencil().GetWordsPerRow(), 8u);
    EXPECT_EQ(grass.GetStencil().GetWords(), std::vector<uint32_t>(256 * 8, 0xFFFFFFFFu));
    // Version byte, two stencil sizes, 256 rows of 8 words, then per layer: a 4-byte length and
    // the 27 characters of the name, the count, 14 floats, two map sizes and 64 x 64 density
    // bytes.
    EXPECT_EQ(Saved(grass).size(), 1u + 8 + 8192 + 3 * (4 + 27 + 4 + 56 + 8 + 4096));
    EXPECT_EQ(Saved(grass).size(), 20786u);

    // Density sizes round down and stencil words round up: 250 / 4 gives 62 cells, while 33 bits
    // need 2 words.
    const struct {
        uint32_t width, densityWidth, words;
    } sizes[] = {{250, 62, 8}, {1000, 250, 32}, {33, 8, 2}};
    for (const auto& s : sizes) {
        const CGdGrass other(s.width, 16);
        EXPECT_EQ(other.GetDensityMap(2).GetWidth(), s.densityWidth);
        EXPECT_EQ(other.GetDensityMap(2).GetHeight(), 4u);
        EXPECT_EQ(other.GetStencil().GetWordsPerRow(), s.words);
    }
}

TEST(GdGrass, RecordsOfEveryVersionReadWithTheirConversions) {
    SLayerFields layer;
    const CMatVector3 defaultColor = CGdGrass::SGrassLayer{}.BladeColor;
    // Versions below 4 are converted. Wobble speed is multiplied by 0.15915494, the integer 38
    // gives 38 / 256 = 0.1484375 and 1 - 38 / 256 = 0.8515625, and 77 gives 1 - 77 / 256 =
    // 0.69921875. Fields that a version lacks get fixed values: modulator 0 in version 1, default
    // colour and weights 1 and 0 below version 3. The speed product is taken in double and rounded
    // once, because it is compared exactly.
    const struct {
        int version;
        float heightVariance, wobbleSpeed, luminanceModulator, colorVariance, luminanceMin, luminanceMax;
        CMatVector3 color;
        float upper, lower;
    } cases[] = {
        {4, 0.15f, 3.1415927f, 0.25f, 0.3f, 0.8f, 0.6f, {0.1f, 0.2f, 0.3f}, 0.9f, 0.1f},
        {3,
         0.15f,
         float(double(3.1415927f) * double(0.15915494f)),
         0.25f,
         0.1484375f,
         0.8515625f,
         0.69921875f,
         {0.1f, 0.2f, 0.3f},
         0.9f,
         0.1f},
        {2, 0.15f, float(double(3.1415927f) * double(0.15915494f)), 0.25f, 0.1484375f, 0.8515625f,
         0.69921875f, defaultColor, 1.0f, 0.0f},
        {1, 0.15f, float(double(3.1415927f) * double(0.15915494f)), 0.0f, 0.1484375f, 0.8515625f, 0.69921875f,
         defaultColor, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes = Record(c.version, layer);
        CBaseMemoryStreamInput in = InputOf(bytes);
        const CGdGrass grass(in);
        // The record must be used up to its last byte; a field read or skipped for the wrong
        // version would leave the stream elsewhere.
        EXPECT_TRUE(in.IsEof());
        for (uint32_t i = 0; i < 3; ++i) {
            const CGdGrass::SGrassLayer read = grass.GetLayer(i);
            EXPECT_EQ(read.BladeTextureFilename, "grass.dds");
            EXPECT_EQ(read.MaxGrassCount, 40u);
            EXPECT_EQ(read.Width, 2.0f);
            EXPECT_EQ(read.HeightScale, 3.0f);
            EXPECT_FLOAT_EQ(read.HeightVariance, c.heightVariance);
            EXPECT_EQ(read.WindWobbelSpeed, c.wobbleSpeed);
            EXPECT_EQ(read.WindLuminanceModulator, c.luminanceModulator);
            EXPECT_EQ(read.ColorVariance, c.colorVariance);
            EXPECT_EQ(read.LuminanceFactorMin, c.luminanceMin);
            EXPECT_EQ(read.LuminanceFactorMax, c.luminanceMax);
            EXPECT_EQ(read.BladeColor, c.color);
            EXPECT_EQ(read.BladeColorWeightUpper, c.upper);
            EXPECT_EQ(read.BladeColorWeightLower, c.lower);
            EXPECT_EQ(grass.GetDensityMap(i).GetWidth(), 2u);
            // Cells are stored row by row: (1, 2) in a map 2 wide is index 2 * 2 + 1 = 5, which
            // holds 7 + 5 = 12.
            EXPECT_EQ(grass.GetDensityMap(i).At(1, 2), 12);
        }
        EXPECT_EQ(grass.GetStencil().GetWidth(), 40u);
        EXPECT_EQ(grass.GetStencil().GetWords()[3], 0x12340003u);
    }

    // Height variances: version 4 converts only values above 1, older versions always.
    const struct {
        int version;
        float stored, read;
    } variances[] = {{4, 19.2f, 0.15f}, {4, 0.15f, 0.15f}, {3, 19.2f, 0.15f}, {3, 0.5f, 0.00390625f}};
    // The conversion divides by 128: 19.2 becomes 0.15 and 0.5 becomes 0.00390625. A version 4
    // value of 0.15 must come back untouched, or repeated loading and saving would shrink it.
    for (const auto& v : variances) {
        layer.heightVariance = v.stored;
        CBaseMemoryStreamInput in = InputOf(Record(v.version, layer));
        EXPECT_FLOAT_EQ(CGdGrass(in).GetLayer(1).HeightVariance, v.read) << v.version << " " << v.stored;
    }

    for (int version : {0, 5}) {
        // Swaps the version byte alone and keeps a valid version 4 body, so the failure can come
        // from nothing but the version check. 0 and 5 are the nearest values outside 1 to 4.
        CBaseMemoryStreamInput in = InputOf(Record(4, layer).replace(0, 1, 1, char(version)));
        try {
            CGdGrass grass(in);
            ADD_FAILURE() << version;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "CGdGrass::CGdGrass: mapfile: wrong version!");
        }
    }
}

TEST(GdGrass, SavedRecordsReadBackExactly) {
    CGdGrass grass(64, 32);
    CGdGrass::SGrassLayer layer;
    layer.BladeTextureFilename = "base/gfx/common/grass07.dds";
    layer.MaxGrassCount = 99;
    layer.HeightVariance = 0.5f;
    layer.BladeColor = {0.3f, 0.4f, 0.5f};
    grass.SetLayer(layer, 2);
    grass.SetDensity(0, 3, 4, 200);
    // Cell (15, 7) is the last one of the 16 x 8 map, as bit (63, 31) is the last of the stencil;
    // an error of one in a size would lose them.
    grass.SetDensity(2, 15, 7, 9);
    grass.SetStencilBit(63, 31, false);
    const std::string bytes = Saved(grass);
    CBaseMemoryStreamInput in = InputOf(bytes);
    const CGdGrass read(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(read.GetLayer(2), layer);
    EXPECT_EQ(read.GetDensityMap(0), grass.GetDensityMap(0));
    EXPECT_EQ(read.GetDensityMap(2), grass.GetDensityMap(2));
    EXPECT_EQ(read.GetStencil(), grass.GetStencil());
    EXPECT_FALSE(read.GetStencil().Get(63, 31));
    // Saving the copy again also covers what is not compared above, such as layers 0 and 1.
    EXPECT_EQ(Saved(read), bytes);
}

TEST(GdGrass, CrcCoversTheLookButNotTheDensity) {
    CGdGrass grass(32, 32);
    const uint32_t crc = CrcOf(grass);
    CGdGrass::SGrassLayer layer = grass.GetLayer(1);
    layer.MaxGrassCount = 5;
    grass.SetLayer(layer, 1);
    grass.SetDensity(1, 2, 2, 50);
    grass.SetStencilBit(3, 3, false);
    // The blade count, a density cell and a stencil bit have changed by now, and none of them may
    // show in the checksum.
    EXPECT_EQ(CrcOf(grass), crc);
    layer.BladeTextureFilename[5] = 'X';
    grass.SetLayer(layer, 1);
    EXPECT_NE(CrcOf(grass), crc);

    CBaseStringTextOutput dump;
    grass.DebugDump(dump);
    const std::string& text = dump.GetText();
    // With start position 0, rfind can match at the very beginning alone, so this tests what the
    // dump starts with.
    EXPECT_EQ(
        text.rfind("# CGdGrass #\nCrc: " + std::to_string(CrcOf(grass)) + "\nGrasLayer: 0\nHeightScale: 2\n",
                   0),
        0u);
    EXPECT_NE(text.find("LuminanceFactorMax: 0.7\nLuminanceFactorMin: 0.85\nBladeTextureFilename: "
                        "base/gfx/common/grass01.dds\nDensity ResolutionU: 8\nDensity ResolutionV: 8\n"
                        "BladeColorRed: 0.05\n"),
              std::string::npos);
    const std::string tail =
        "BladeColorWeightLower: 0\nStencil ResolutionU: 32\nStencil ResolutionV: 32\n# \\CGdGrass #\n";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("MaxGrassCount"), std::string::npos);
}

TEST(GdGrass, WipeDensityClearsOneLayer) {
    CGdGrass grass(32, 32);
    for (uint32_t i = 0; i < 3; ++i) grass.GetDensityMap(i).Fill(9);
    grass.WipeDensity(1);
    EXPECT_EQ(grass.GetDensityMap(0), CGdGrass::CDensityMap(8, 8, 9));
    EXPECT_EQ(grass.GetDensityMap(1), CGdGrass::CDensityMap(8, 8, 0));
    EXPECT_EQ(grass.GetDensityMap(2), CGdGrass::CDensityMap(8, 8, 9));
    EXPECT_EQ(grass.GetStencil(), CGdBitGrid(32, 32, true));

    // The recorder must exist before the bad index is used. Index 3 is one past the last layer:
    // the call asks for one message box and still returns the map of layer 2.
    TestMessageBoxRecorder boxes;
    EXPECT_EQ(&grass.GetDensityMap(3), &grass.GetDensityMap(2));
    EXPECT_EQ(boxes.Requests().size(), 1u);
}

TEST(GdGrass, StoredSizesAreKeptAndBoundEveryAccess) {
    // Sizes other than the world's load as they are; writes outside them are ignored.
    SLayerFields layer;
    layer.u = 3;
    layer.v = 1;
    CBaseMemoryStreamInput in = InputOf(Record(4, layer, 5, 1));
    CGdGrass grass(in);
    EXPECT_EQ(grass.GetDensityMap(0).GetWidth(), 3u);
    EXPECT_EQ(grass.GetStencil().GetWidth(), 5u);
    // The map is 3 x 1 and the stencil 5 x 1, so x = 3, x = 5 and y = 1 are the first positions
    // outside.
    grass.SetDensity(0, 3, 0, 1);
    grass.SetDensity(0, 0, 1, 1);
    grass.SetDensity(0, -1, 0, 1);
    grass.SetStencilBit(5, 0, false);
    grass.SetStencilBit(0, 1, false);
    EXPECT_EQ(grass.GetDensityMap(0).GetData(), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(grass.GetStencil().GetWords(), std::vector<uint32_t>{0x12340000u});

    // Sizes whose bytes run past the data fail before anything of their size is allocated.
    for (const auto& [stencilW, stencilH, u, v] :
         {std::tuple{0xFFFFFFFFu, 0xFFFFFFFFu, 2u, 2u}, std::tuple{40u, 2u, 0xFFFFu, 0xFFFFu}}) {
        layer.u = u;
        layer.v = v;
        // The record is built with a small stencil and its size fields are patched afterwards. In
        // 32 bits (0xFFFFFFFF + 31) / 32 would wrap to 0 and make the huge stencil look empty.
        std::string bytes = Record(4, layer, 40, 2);
        FmtBlobWriter sizes;
        sizes.U32(stencilW).U32(stencilH);
        bytes.replace(1, 8, sizes.Data());
        // Cuts the second case, whose layers carry 4096 density bytes each, to 600; the first is
        // shorter and stays whole.
        bytes.resize(bytes.size() > 600 ? 600 : bytes.size());
        CBaseMemoryStreamInput short_ = InputOf(bytes);
        EXPECT_THROW(CGdGrass read(short_), CBaseStreamException) << stencilW << " " << u;
    }
}
