/*
 * Tests how stored material records become material objects and which render keys those objects
 * derive. The record tests fill an FmtMaterialRecord, have FmtWriteMaterialRecord turn it into
 * bytes and pass these to Read, which hands back the created material and the number of bytes
 * taken. Other tests build materials directly to check alpha reference, blend normalisation,
 * descriptions and CopyFrom, and one covers the per-draw dynamic data. The tests share constants
 * and helpers but no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "DspStdMaterials.h"
#include "FmtMaterialRecord.h"

// Material records of every version and the old form, and the keys and modes the standard kinds derive.
namespace {

// Entry keys of four ASCII characters, the first in the top byte: 0x63737431 is 'cst1'. Textures,
// colours and floats are stored under such keys.
constexpr std::uint32_t kDffs = 0x64666673, kSpcl = 0x7370636C, kCst1 = 0x63737431;

// The material is null for an unknown type code, but consumed is set even then, so a test can see
// how far reading went.
struct CRead {
    std::unique_ptr<CDspMaterial> material;
    std::uint32_t consumed = 0;
};

// The stream ends with this call and callers pass temporary strings, so the material must hold
// copies of what it read. Exceptions from CreateFromStream pass through, which the refusal tests
// rely on.
CRead Read(const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    CRead r;
    r.material = CDspMaterial::CreateFromStream(in);
    r.consumed = in.Tell();
    return r;
}

// Fills the same fields whatever the version, so a difference between versions in the result comes
// from the record format and not from the input.
FmtMaterialRecord Full(std::uint32_t version) {
    FmtMaterialRecord r;
    r.typeCode = CDspVertexColorMaterial::kType;
    r.version = version;
    r.subKind = 7;
    r.flags = 0x20000;
    r.textures = {{kDffs, "maps\\rock.dds", 3}, {kSpcl, "b", 0}};
    r.colors = {{kDffs, 0.25f, 0.5f, 0.75f}, {kSpcl, 1.5f, -2.0f, 3.0f}};
    r.floats = {{kCst1, 0.125f}};
    r.integers = {779, 1};
    r.strings = {"first", ""};
    return r;
}

}  // namespace

TEST(DspMaterialRecord, EveryVersionAndTheOldFormReadFieldExact) {
    const std::vector<CDspMaterial::STextureEntry> textures = {{kDffs, "maps\\rock.dds", 3}, {kSpcl, "b", 0}};
    const std::vector<CDspMaterial::SColorEntry> colors = {{kDffs, 0.25f, 0.5f, 0.75f}, {kSpcl, 1.5f, -2.0f, 3.0f}};
    const std::vector<CDspMaterial::SFloatEntry> floats = {{kCst1, 0.125f}};
    struct Case {
        std::uint32_t version;
        std::int32_t subKind;
        std::uint32_t flags;
        std::size_t integers, strings;
    };
    // Versions 1 to 4 come back with bit 0 set: the stored 0x20000 reads as 0x20001. The sub-kind
    // is -1 until version 4 stores it, integers arrive with version 2 and strings with version 3.
    const Case cases[] = {
        {0, -1, 0x20000, 0, 0},  // old form: flags as stored
        {1, -1, 0x20001, 0, 0},  {2, -1, 0x20001, 2, 0}, {3, -1, 0x20001, 2, 2},
        {4, 7, 0x20001, 2, 2},   {5, 7, 0x20000, 2, 2},  // version 5 keeps alpha test off
    };
    const FmtMaterialRecord full = Full(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes = FmtWriteMaterialRecord(Full(c.version));
        const CRead r = Read(bytes);
        ASSERT_NE(r.material, nullptr);
        // Equality catches both bytes left over and a reader that expects fields this version does
        // not have.
        EXPECT_EQ(r.consumed, bytes.size());
        const CDspMaterial& m = *r.material;
        EXPECT_EQ(m.GetMaterialType(), CDspVertexColorMaterial::kType);
        EXPECT_EQ(m.subKind, c.subKind);
        EXPECT_EQ(m.flags, c.flags);
        EXPECT_EQ(m.textures, textures);
        EXPECT_EQ(m.colors, colors);
        EXPECT_EQ(m.floats, floats);
        // Takes the first c.integers values of the full list, so 0 expects an empty list and 2
        // expects {779, 1}.
        EXPECT_EQ(m.integers, std::vector<std::uint32_t>(full.integers.begin(), full.integers.begin() + static_cast<std::ptrdiff_t>(c.integers)));
        EXPECT_EQ(m.strings, std::vector<std::string>(full.strings.begin(), full.strings.begin() + static_cast<std::ptrdiff_t>(c.strings)));
        // This kind keeps 1024 even where bit 0 is set or the integer 779 is present.
        EXPECT_EQ(m.renderKeys[0], 1024u);
        EXPECT_FLOAT_EQ(m.alphaReference, 0.5f);
    }
}

TEST(DspMaterialRecord, EmptyOldFormUnknownCodesAndOversizedCounts) {
    FmtMaterialRecord old;
    old.typeCode = CDspVertexColorMaterial::kType;
    old.version = 0;
    old.flags = 0x1234;
    // With its lists empty the old form is 9 bytes long, and the reader must stop exactly there.
    EXPECT_EQ(Read(FmtWriteMaterialRecord(old)).consumed, 2u + 4u + 3u);

    FmtMaterialRecord record;
    record.typeCode = 0x1111;
    const std::string unknown = FmtWriteMaterialRecord(record);
    const CRead r = Read(unknown);
    EXPECT_EQ(r.material, nullptr);
    // Just the two-byte type code is taken, so the rest of an unknown record is still in the
    // stream.
    EXPECT_EQ(r.consumed, 2u);

    // A count the bytes left cannot hold is refused before anything is allocated.
    record.typeCode = CDspVertexColorMaterial::kType;
    record.version = 2;
    std::string huge = FmtWriteMaterialRecord(record);
    // Two bytes of type code and five four-byte values put the little-endian integer count at
    // offsets 22 to 25. Writing 0x7F at 25 raises it to at least 0x7F000000 entries. The offset
    // holds only while the lists before it are empty.
    huge[2 + 4 + 4 + 4 + 4 + 4 + 3] = '\x7F';  // the integer count's top byte
    EXPECT_THROW(Read(huge), CBaseStreamException);
    // A short record throws the stream's read error.
    EXPECT_THROW(Read(FmtWriteMaterialRecord(Full(5)).substr(0, 20)), CBaseStreamException);
}

TEST(DspStdMaterials, RenderKeysFromFlags) {
    struct Case {
        std::uint16_t type;
        std::uint32_t version, flags;
        std::vector<std::uint32_t> integers;
        std::uint32_t key;
    };
    // For the standard kind, bit 0 gives 2048 and adding 0x10000 gives 5120. Version 4 with flags
    // 0 yields 2048 because reading it sets bit 0. For the textured kind the integer is the blend
    // mode: 771 gives 5120 even with bit 0 set, and a missing one acts like 770. The last two
    // kinds stay at 1024 whatever bit 0 says.
    const Case cases[] = {
        {CDspStdMaterial::kType, 5, 0, {}, 1024},          {CDspStdMaterial::kType, 5, 1, {}, 2048},
        {CDspStdMaterial::kType, 5, 0x10001, {}, 5120},    {CDspStdMaterial::kType, 4, 0, {}, 2048},
        {CDspTexturedMaterial::kType, 5, 0, {770}, 1024},  {CDspTexturedMaterial::kType, 5, 1, {770}, 2048},
        {CDspTexturedMaterial::kType, 5, 1, {771}, 5120},  {CDspTexturedMaterial::kType, 5, 0, {}, 1024},
        {CDspSingleColorMaterial::kType, 5, 1, {}, 1024},  {CDspMonoColorMaterial::kType, 1, 0, {}, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.flags));
        FmtMaterialRecord r;
        r.typeCode = c.type;
        r.version = c.version;
        r.flags = c.flags;
        r.integers = c.integers;
        const CRead read = Read(FmtWriteMaterialRecord(r));
        ASSERT_NE(read.material, nullptr);
        EXPECT_EQ(read.material->GetMaterialType(), c.type);
        EXPECT_EQ(read.material->renderKeys[0], c.key);
    }
}

TEST(DspStdMaterials, ParametersAndDefaults) {
    FmtMaterialRecord r;
    r.typeCode = CDspSingleColorMaterial::kType;
    // No 'dffs' colour is given, so the diffuse must fall back to {1, 0, 1} while the specular
    // comes from the record.
    r.colors = {{kSpcl, 0.1f, 0.2f, 0.3f}};
    auto single = Read(FmtWriteMaterialRecord(r)).material;
    // The cast relies on the type code set above. The reference is used again further down, so the
    // owning pointer has to stay in scope.
    auto& s = static_cast<CDspSingleColorMaterial&>(*single);
    EXPECT_EQ(std::vector<float>(s.diffuse, s.diffuse + 3), (std::vector<float>{1, 0, 1}));
    EXPECT_EQ(std::vector<float>(s.specular, s.specular + 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(s.alpha, 1.0f);  // no 'cst1'

    r.typeCode = CDspTexturedMaterial::kType;
    r.subKind = 1;
    // Sets 0x10000 and 0x20000 together; depthWriteOff and useVertexColor are both expected on.
    r.flags = 0x30000;
    r.integers = {};
    auto textured = Read(FmtWriteMaterialRecord(r)).material;
    auto& t = static_cast<CDspTexturedMaterial&>(*textured);
    EXPECT_EQ(t.blendMode, 770u);
    EXPECT_EQ(t.glowAlpha, 0.0f);  // sub-kind 1 without floats
    EXPECT_TRUE(t.depthWriteOff);
    EXPECT_TRUE(t.useVertexColor);
    r.floats = {{kCst1, 0.75f}};
    // The temporary material lives until the end of the full expression, so the value can be
    // compared but no reference to it may be kept.
    EXPECT_EQ(static_cast<CDspTexturedMaterial&>(*Read(FmtWriteMaterialRecord(r)).material).glowAlpha, 0.75f);

    // Sentinel values: a failed lookup must return false and leave the caller's variables as they
    // were.
    float found[3] = {9, 9, 9};
    std::string name = "x";
    std::uint32_t value = 5;
    EXPECT_FALSE(s.FindColor(kDffs, found[0], found[1], found[2]));
    EXPECT_FALSE(s.FindTexture(kDffs, name, value));
    EXPECT_EQ(found[0], 9.0f);
    EXPECT_EQ(name, "x");
    EXPECT_EQ(value, 5u);

    const float white[3] = {1, 1, 1};
    // An alpha of 0.5 selects 5120 straight from the constructor, with no record involved.
    EXPECT_EQ(CDspSingleColorMaterial(white, 0.5f, 0).renderKeys[0], 5120u);
    EXPECT_EQ(CDspSingleColorMaterial(white, 0).diffuse[0], 0.8f);
}

TEST(DspStdMaterials, TexturedAlphaReferenceAndBlendNormalisation) {
    // The cast picks the constructor that takes a texture pointer; a bare nullptr could be
    // ambiguous.
    CDspTexturedMaterial m(static_cast<CDspTexture*>(nullptr));
    m.SetAlphaReference(0.3f);
    EXPECT_EQ(m.renderKeys[0], 2048u);
    m.SetAlphaReference(0.0f);
    EXPECT_EQ(m.renderKeys[0], 1024u);
    // 5120 must survive a new alpha reference; only the switch between 1024 and 2048 follows
    // whether the reference is above zero.
    m.renderKeys[0] = 5120;
    m.SetAlphaReference(0.3f);
    EXPECT_EQ(m.renderKeys[0], 5120u);

    struct Case {
        std::uint32_t stored, mode, displayMode;
    };
    // Stored 10 becomes 780 and 3 becomes 771, both with displayMode 1. 779 also becomes 780,
    // while 770 and 783 stay as they are with displayMode 0.
    for (const Case& c : {Case{10, 780, 1}, Case{3, 771, 1}, Case{770, 770, 0}, Case{779, 780, 1}, Case{783, 783, 0}}) {
        CDspTexturedMaterial t(static_cast<CDspTexture*>(nullptr));
        t.blendMode = c.stored;
        t.normaliseOnFirstDraw = true;
        t.Normalise();
        // The second call must change nothing: stored 10 still has to read 780 with displayMode 1.
        t.Normalise();  // only once
        EXPECT_EQ(t.blendMode, c.mode) << c.stored;
        EXPECT_EQ(t.displayMode, c.displayMode) << c.stored;
    }
}

TEST(DspStdMaterials, Descriptions) {
    CDspMaterialDescription d;
    CDspTexturedMaterial(static_cast<CDspTexture*>(nullptr)).Describe(d);
    EXPECT_EQ(d.name, "Textured");
    EXPECT_EQ(d.option, 1u);
    EXPECT_EQ(d.vertexFormat, 0x28001u);
    // Asserted, not just expected, because the checks below index into these lists.
    ASSERT_EQ(d.enums.size(), 2u);
    ASSERT_EQ(d.enums[0].options.size(), 8u);
    EXPECT_EQ(d.enums[0].options[2].name, "Add soft");
    EXPECT_EQ(d.enums[0].options[2].value, 773u);
    ASSERT_EQ(d.flags.size(), 3u);
    EXPECT_EQ(d.flags[0].name, "Enable Alpha Test");
    EXPECT_EQ(d.flags[2].mask, 0x20000u);
    EXPECT_EQ(d.floats[0].maximum, 1.0f);
}

TEST(DspMaterialDynamicData, GetVectorAnswersZeroPastTheCount) {
    CDspMaterialDynamicData data(2, 0);
    const float a[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    data.SetVector0(a);
    EXPECT_EQ(data.GetVector(0)[3], 4.0f);
    // Compares addresses: an index in range gives a pointer into the object's own array, not a
    // copy.
    EXPECT_EQ(data.GetVector(1), data.vectors[1]);
    // 2 is the first index past the count and 1000 is far beyond it.
    for (std::uint32_t i : {2u, 1000u}) {
        const float* v = data.GetVector(i);
        EXPECT_TRUE(v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f && v[3] == 0.0f) << i;
    }
    EXPECT_EQ(CDspMaterialDynamicData().GetVector(0), data.GetVector(2)) << "one shared zero vector";
}

TEST(DspMaterialCopy, CopiesTheCommonRecordFieldByFieldIntoListsOfItsOwn) {
    CDspTexturedMaterial source(static_cast<CDspTexture*>(nullptr));
    source.flags = 0x1234;
    source.textures = {{kDffs, "rock.dds", 3}, {kSpcl, "rock_s.dds", 4}};
    source.colors = {{kCst1, 0.25f, 0.5f, 0.75f}};
    source.floats = {{kSpcl, 2.5f}};
    source.integers = {7, 8, 9};
    source.strings = {"a", "b"};
    // Made-up addresses that are compared but must not be dereferenced, so neither copying nor
    // destroying a material may touch the textures.
    auto* const textureA = reinterpret_cast<CDspTexture*>(std::uintptr_t(0x1000));
    auto* const textureB = reinterpret_cast<CDspTexture*>(std::uintptr_t(0x2000));
    source.alphaTexture = textureA;
    source.secondTexture = textureB;
    const std::uint32_t keys[4] = {5120, 1024, 2048, 4096};
    const std::int32_t passes[4] = {3, -1, 2, 1};
    std::copy(keys, keys + 4, source.renderKeys);
    std::copy(passes, passes + 4, source.passValues);
    source.passCount = 3;
    source.alphaReference = 0.125f;
    source.subKind = 4;
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const std::uint32_t reserved[4] = {11, 12, 13, 14};
    std::copy(colour, colour + 4, source.color);
    std::copy(reserved, reserved + 4, source.reserved);
    // Differs from the default 770 so that a copy of this field would show up at the end.
    source.blendMode = 775;

    CDspTexturedMaterial copy(static_cast<CDspTexture*>(nullptr));
    // One entry more than the source has: CopyFrom must replace the list, since overwriting the
    // first two would leave a stale third.
    copy.textures = {{1, "stale", 0}, {2, "stale", 0}, {3, "stale", 0}};
    copy.CopyFrom(source);
    EXPECT_EQ(copy.flags, 0x1234u);
    EXPECT_EQ(copy.textures, source.textures);
    EXPECT_EQ(copy.colors, source.colors);
    EXPECT_EQ(copy.floats, source.floats);
    EXPECT_EQ(copy.integers, source.integers);
    EXPECT_EQ(copy.strings, source.strings);
    EXPECT_EQ(copy.alphaTexture, textureA);
    EXPECT_EQ(copy.secondTexture, textureB);
    EXPECT_TRUE(std::equal(keys, keys + 4, copy.renderKeys));
    EXPECT_TRUE(std::equal(passes, passes + 4, copy.passValues));
    EXPECT_EQ(copy.passCount, 3u);
    EXPECT_EQ(copy.alphaReference, 0.125f);
    EXPECT_EQ(copy.subKind, 4);
    EXPECT_TRUE(std::equal(colour, colour + 4, copy.color));
    EXPECT_TRUE(std::equal(reserved, reserved + 4, copy.reserved));
    EXPECT_EQ(copy.blendMode, 770u) << "the kind's own settings are not the common copy's";

    // Lists of its own: changing the source afterwards leaves the copy alone.
    source.textures[0].name = "changed.dds";
    source.integers.push_back(10);
    source.strings.clear();
    EXPECT_EQ(copy.textures[0].name, "rock.dds");
    EXPECT_EQ(copy.integers.size(), 3u);
    EXPECT_EQ(copy.strings.size(), 2u);
    // Different buffers prove that the lists do not share storage.
    EXPECT_NE(copy.textures.data(), source.textures.data());
}
