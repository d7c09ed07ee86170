/*
 * Builds diffuse-specular materials from serialised records, draws them on a recording display and
 * inspects the render state, constants and samplers left behind instead of pixels.
 * CDiffuseSpecularFixture holds the display and a view, ReadAs turns a record into a typed
 * material through the factory, and RenderColor fills the state that the tests then read. State()
 * returns the live state by reference, so a check sees the result of the latest draw. Tests that
 * look at change or dirty marks call ClearFlags just before the draw in question.
 */
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspMaterial.h"
#include "DspRenderState.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "MtlDiffuseSpecular.h"
#include "MtlFrame.h"
#include "TestTempDir.h"

// The diffuse-specular family over the recording device: reading, descriptions, and what the main pass selects
// and writes.
namespace {

class CDiffuseSpecularFixture {
public:
    // The versions are those of the recorded device, 0x200 meaning 2.0. They decide which shader
    // variants can be selected, so a test of older hardware passes its own.
    CDiffuseSpecularFixture(std::uint16_t vertexVersion = 0x200, std::uint16_t pixelVersion = 0x200)
        : display(vertexVersion, pixelVersion) {
        MtlRegisterMaterialKinds();
        view = display.display->CreateView("Test", -1, 0);
        // ASSERT_NE cannot be used in a constructor, because it returns from the function. The
        // failure is only recorded here, and the destructor therefore checks for null.
        EXPECT_NE(view, nullptr);
    }
    // The destructor body runs before the members are destroyed, so the view is released while its
    // display still exists.
    ~CDiffuseSpecularFixture() {
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    void ClearFlags() {
        display.ClearChangeFlags();
    }
    bool IsCurrent(const CDspGeneratedShader& shader) const { return display.IsCurrentPixelShader(shader); }
    void GrantShadows(std::uint32_t features, std::int32_t quality) { display.GrantShadows(features, quality); }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
};

// Reports the stream position even when no material was made, which lets a caller see how far the
// factory read before it gave up.
std::unique_ptr<CDspMaterial> ReadDiffuseSpecular(const FmtMaterialRecord& record,
                                                  std::uint32_t* consumed = nullptr) {
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
    if (consumed) *consumed = in.Tell();
    return m;
}

// Takes the record by value, so setting the type code leaves the caller's copy alone and one
// record can be read as several kinds. That code selects the class, which makes the downcast
// valid.
template <typename T>
std::unique_ptr<T> ReadAs(FmtMaterialRecord record) {
    record.typeCode = T::kType;
    std::unique_ptr<CDspMaterial> m = ReadDiffuseSpecular(record);
    EXPECT_NE(m, nullptr);
    return std::unique_ptr<T>(static_cast<T*>(m.release()));
}

void ExpectVector(const float* actual, float a, float b, float c, float d, const char* what) {
    EXPECT_FLOAT_EQ(actual[0], a) << what;
    EXPECT_FLOAT_EQ(actual[1], b) << what;
    EXPECT_FLOAT_EQ(actual[2], c) << what;
    EXPECT_FLOAT_EQ(actual[3], d) << what;
}

}  // namespace

// Checks the two ways of asking about a type code against each other: building a material from a
// record and describing the code without one. Both must accept and reject the same codes.
TEST(MtlDiffuseSpecularTest, FactoryReadsTheFamilyAndRejectsUnknownCodes) {
    MtlRegisterMaterialKinds();
    struct Case {
        std::uint16_t code;
        bool built;
        // Null where no particular name is required. For a code that builds, the name must still
        // match what the material says of itself.
        const char* description;
    };
    const Case cases[] = {
        {0x6470, true, "Diff/Spec"},
        {0x6461, true, "Diff/Spec AO"},
        {0x6476, true, "Diff/Spec AO per Vtx"},
        {0x6426, true, "Diff/Spec PC"},
        {0x7364, true, "Standard Diffuse"},
        {0xF8F3, true, nullptr},
        {0x7774, false, nullptr},  // water is made by its owner, never read
        {0x1234, false, nullptr},
    };
    for (const Case& c : cases) {
        FmtMaterialRecord record;
        record.typeCode = c.code;
        std::uint32_t consumed = 0;
        const std::unique_ptr<CDspMaterial> m = ReadDiffuseSpecular(record, &consumed);
        ASSERT_EQ(m != nullptr, c.built) << std::hex << c.code;
        CDspMaterialDescription d;
        // A marker value: it shows whether a rejected code left the description alone.
        d.name = "untouched";
        EXPECT_EQ(DescribeMaterialType(d, c.code), c.built) << std::hex << c.code;
        if (!m) {
            EXPECT_EQ(consumed, 2u) << "nothing past the code";
            EXPECT_EQ(d.name, "untouched");
            continue;
        }
        EXPECT_EQ(m->GetMaterialType(), c.code);
        if (c.description) {
            EXPECT_EQ(d.name, c.description);
        }
        // The description by code and the one from the built object must carry the same name,
        // whether or not the table gives one.
        CDspMaterialDescription own;
        m->Describe(own);
        EXPECT_EQ(own.name, d.name);
    }
    // The code is little-endian: 0x6470 arrives as 0x70 0x64.
    FmtMaterialRecord record;
    record.typeCode = 0x6470;
    const std::string bytes = FmtWriteMaterialRecord(record);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x70);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x64);
}

// DescribeKind is called on the class, so no material is built here. Three kinds share one vertex
// format and the per-vertex kind has its own.
TEST(MtlDiffuseSpecularTest, DescriptionsListMapsParametersAndFormats) {
    CDspMaterialDescription plain, ao, perVertex, masked;
    CMtlDiffuseSpecular::DescribeKind(plain);
    CMtlDiffuseSpecularAmbientOcclusion::DescribeKind(ao);
    CMtlDiffuseSpecularAmbientOcclusionPerVertex::DescribeKind(perVertex);
    CMtlDiffuseSpecularMaskedColor::DescribeKind(masked);
    EXPECT_EQ(plain.vertexFormat, 0x00020801u);
    EXPECT_EQ(ao.vertexFormat, 0x00020801u);
    EXPECT_EQ(perVertex.vertexFormat, 0x08028001u);
    EXPECT_EQ(masked.vertexFormat, 0x00020801u);
    // Fatal, because the checks below index the list, and reading past the end of a shorter one
    // would be undefined behaviour.
    ASSERT_EQ(plain.textures.size(), 2u);
    EXPECT_EQ(plain.textures[0].name, "Diffuse Map [M]");
    EXPECT_EQ(plain.textures[0].tag, DspTag("dffs"));
    EXPECT_EQ(plain.textures[1].name, "Specular Map");
    EXPECT_EQ(ao.textures[1].name, "Specular Map [AO]");
    EXPECT_EQ(perVertex.textures[1].name, "Specular Map [AO]");
    EXPECT_EQ(masked.textures[1].name, "Specular Map [PC]");
    ASSERT_EQ(plain.floats.size(), 2u);
    EXPECT_EQ(plain.floats[0].name, "Specular Power");
    EXPECT_EQ(plain.floats[0].tag, DspTag("spcl"));
    EXPECT_EQ(plain.floats[0].minimum, 0.0f);
    EXPECT_EQ(plain.floats[0].maximum, 128.0f);
    EXPECT_EQ(plain.floats[0].defaultValue, 16.0f);
    EXPECT_EQ(plain.floats[1].name, "Translucency");
    EXPECT_EQ(plain.floats[1].maximum, 1.0f);
    // The ambient occlusion kind offers no float parameters, whereas the masked kind keeps both
    // and adds a colour.
    EXPECT_TRUE(ao.floats.empty());
    ASSERT_EQ(masked.colors.size(), 1u);
    EXPECT_EQ(masked.colors[0].name, "default Masked Color");
    EXPECT_EQ(masked.colors[0].tag, DspTag("cst1"));
    EXPECT_EQ(masked.floats.size(), 2u);
    for (const CDspMaterialDescription* d : {&plain, &ao, &perVertex, &masked}) {
        ASSERT_EQ(d->flags.size(), 1u);
        EXPECT_EQ(d->flags[0].name, "Enable Alpha Test");
    }
}

TEST(MtlDiffuseSpecularTest, RecordVersionsDecideTheAlphaTest) {
    struct Case {
        std::uint32_t version, flags;
        bool alphaTest;
    };
    // Versions 1 to 4 turn the alpha test on whatever the flags say. Versions 5 and 0 follow the
    // flags, so {3, 0} gives true but {5, 0} gives false.
    const Case cases[] = {{1, 0, true}, {2, 0, true}, {3, 0, true}, {4, 0, true},
                          {5, 0, false}, {5, 1, true}, {0, 0, false}, {0, 1, true}};
    for (const Case& c : cases) {
        FmtMaterialRecord record;
        record.version = c.version;
        record.flags = c.flags;
        const auto m = ReadAs<CMtlDiffuseSpecular>(record);
        EXPECT_EQ(m->alphaTest, c.alphaTest) << c.version << " " << c.flags;
        // Only key 0 follows the alpha test, with 0x800 when it is on and 0x400 when it is off.
        // Keys 1 and 3 stay at 0x400 in each case.
        EXPECT_EQ(m->renderKeys[0], c.alphaTest ? 0x800u : 0x400u) << c.version;
        EXPECT_EQ(m->renderKeys[1], 0x400u);
        EXPECT_EQ(m->renderKeys[3], 0x400u);
    }
}

TEST(MtlDiffuseSpecularTest, ParametersByIdWithDefaults) {
    // With no entries at all, the parameters take their defaults and the maps stay null.
    FmtMaterialRecord empty;
    const auto plain = ReadAs<CMtlDiffuseSpecular>(empty);
    EXPECT_EQ(plain->specularPower, 16.0f);
    EXPECT_EQ(plain->translucency, 0.0f);
    EXPECT_EQ(plain->diffuseMap, nullptr);
    EXPECT_EQ(plain->specularMap, nullptr);
    const auto maskedDefault = ReadAs<CMtlDiffuseSpecularMaskedColor>(empty);
    EXPECT_EQ(maskedDefault->maskedColor[0], 1.0f);
    EXPECT_EQ(maskedDefault->maskedColor[1], 0.0f);
    EXPECT_EQ(maskedDefault->maskedColor[2], 1.0f);

    // The first entry with an id wins; other ids are ignored.
    FmtMaterialRecord record;
    // The tag cst1 occurs in both lists on purpose. Among the floats it is the translucency, 0.25,
    // and among the colours it is the masked colour, so the lists must be searched separately. Of
    // the two spcl entries the later 1.0 must not replace 32.0.
    record.floats = {{DspTag("xxxx"), 7.0f}, {DspTag("spcl"), 32.0f}, {DspTag("cst1"), 0.25f}, {DspTag("spcl"), 1.0f}};
    record.colors = {{DspTag("cst1"), 0.5f, 0.25f, 0.125f}};
    const auto masked = ReadAs<CMtlDiffuseSpecularMaskedColor>(record);
    EXPECT_EQ(masked->specularPower, 32.0f);
    EXPECT_EQ(masked->translucency, 0.25f);
    EXPECT_EQ(masked->maskedColor[0], 0.5f);
    EXPECT_EQ(masked->maskedColor[2], 0.125f);
    // The plain kind reads the same record and is not disturbed by the colour entry it has no use
    // for.
    EXPECT_EQ(ReadAs<CMtlDiffuseSpecular>(record)->specularPower, 32.0f);
}

TEST(MtlDiffuseSpecularTest, MapsSampleWithTheirOwnLinearWrappedStates) {
    // Not referenced again, but it keeps a display alive and the kinds registered while the maps
    // are loaded.
    CDiffuseSpecularFixture f;
    TestTempDir dir;
    std::string files[4];
    for (int i = 0; i < 4; ++i) {
        const std::string name = "map" + std::to_string(i) + ".dds";
        // The payload is 4 * 4 texels of 4 bytes, which makes 64 bytes.
        dir.WriteFile(name, FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
        files[i] = (dir / name).string();
    }
    FmtMaterialRecord record;
    record.textures = {{DspTag("dffs"), files[0], 0}, {DspTag("spcl"), files[1], 0}};
    const auto m = ReadAs<CMtlDiffuseSpecular>(record);
    for (const CDspStdTexture* map : {m->diffuseMap, m->specularMap})
        DspTestExpectOwnSampling(map, CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap, "stream map");
    // The second way to make the material, from file names instead of a record. It has to set up
    // the sampling of its maps in the same way.
    const CMtlDiffuseSpecular named(files[2], files[3], false);
    for (const CDspStdTexture* map : {named.diffuseMap, named.specularMap})
        DspTestExpectOwnSampling(map, CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap, "named map");
}

TEST(MtlDiffuseSpecularTest, OpacityDecidesBlendingAndDepthWrites) {
    CDiffuseSpecularFixture f;
    const auto m = ReadAs<CMtlDiffuseSpecular>({});
    CDrwRenderContext context;
    // A fully transparent draw returns 0 before it touches any state, so no group is marked and no
    // vertex constant is written.
    context.opacity = 0.0f;
    f.ClearFlags();
    EXPECT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0u);
    const CDspRenderState& rs = f.State();
    EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged);
    EXPECT_EQ(rs.vertexDirtyEnd, 0u);
    // HasInstance comes first, so that GetInstance is not called when this early return happened
    // before any handler existed.
    EXPECT_FALSE(CMtlDiffuseSpecularHandler::HasInstance() && f.IsCurrent(CMtlDiffuseSpecularHandler::GetInstance().ps));

    struct Case {
        float opacity;
        std::uint32_t blendOp, src, dest;
        bool depthWrite;
    };
    // Two separate thresholds: depth writes start at 0.5 inclusive, and blending stops at 1.0. So
    // 0.4 blends without writing depth, 0.5 blends and writes it, and 1.0 writes depth with
    // blending off.
    const Case cases[] = {
        {0.4f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, false},
        {0.5f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, true},
        {1.0f, DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE, true},
    };
    for (const Case& c : cases) {
        context.opacity = c.opacity;
        EXPECT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E020813u) << c.opacity;
        EXPECT_EQ(rs.blendOp, c.blendOp) << c.opacity;
        EXPECT_EQ(rs.srcBlend, c.src) << c.opacity;
        EXPECT_EQ(rs.destBlend, c.dest) << c.opacity;
        EXPECT_EQ(rs.depthWrite, c.depthWrite) << c.opacity;
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
        EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_LINEAR);
        // The blend factor matters only while blending is on, so the opaque case leaves it
        // unchecked.
        if (c.opacity < 1.0f) ExpectVector(rs.blendColor, c.opacity, c.opacity, c.opacity, c.opacity, "blend factor");
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
        EXPECT_TRUE(f.IsCurrent(CMtlDiffuseSpecularHandler::GetInstance().ps));
    }
    // Drawing again with the same state flags no group.
    f.ClearFlags();
    // The context still holds the opacity 1.0 of the last case, so this draw repeats the one
    // before it exactly.
    m->RenderColor(*f.view, context, nullptr, 0);
    EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged);
    EXPECT_EQ(rs.changedSamplers, 0u);
}

TEST(MtlDiffuseSpecularTest, AlphaReferenceFollowsTheViewOverride) {
    CDiffuseSpecularFixture f;
    FmtMaterialRecord record;
    // Version 3 forces the alpha test on; without the test there would be no reference to look at.
    record.version = 3;
    const auto m = ReadAs<CMtlDiffuseSpecular>(record);
    CDrwRenderContext context;
    m->RenderColor(*f.view, context, nullptr, 0);
    EXPECT_EQ(f.State().alphaFunc, DSP_CMP_GREATEREQUAL);
    EXPECT_FLOAT_EQ(f.State().alphaRef, 0.5f);
    CDspGlowParameters glow;
    // With glow on, the reference becomes half the offset: 8/255 gives 4/255 in place of the usual
    // 0.5. It is written during the draw, so the material has to be drawn again after SetGlow.
    glow.offset = 8.0f / 255.0f;
    f.view->SetGlow(true, glow);
    m->RenderColor(*f.view, context, nullptr, 0);
    EXPECT_FLOAT_EQ(f.State().alphaRef, 4.0f / 255.0f);
}

TEST(MtlDiffuseSpecularTest, ShadowSetsFollowFeaturesAndQuality) {
    struct Case {
        std::uint32_t features;
        std::int32_t quality;
        bool shadowTexture;
        int expected;  // 0 main, 1 one tap, 3 irregular, -1 no pixel set
    };
    // A shadow set needs both feature bits (4 + 8 = 12) and a shadow texture; if one of them is
    // absent the main set is used. Quality then chooses: 0 is one tap, 1 and 2 are irregular, and
    // 3 selects no pixel set.
    const Case cases[] = {
        {12, 0, true, 1}, {12, 1, true, 3}, {12, 2, true, 3}, {12, 3, true, -1},
        {4, 0, true, 0},  {8, 0, true, 0},  {12, 0, false, 0},
    };
    for (const Case& c : cases) {
        // A new display for each case, so that neither the granted features nor the bound shader
        // of one case can reach the next.
        CDiffuseSpecularFixture f;
        f.GrantShadows(c.features, c.quality);
        const auto m = ReadAs<CMtlDiffuseSpecular>({});
        CDrwRenderContext context;
        context.colorFactor[0] = 0.5f;
        context.secondFactor = 2.0f;
        // The field stores the bits of a float in an integer. Assigning 0.25f directly would
        // convert it to 0.
        context.inScattering[2] = std::bit_cast<std::uint32_t>(0.25f);
        // Two markers at opposite corners of the matrix show that the rows are uploaded in order:
        // element 0 arrives in c14.x and element 15 in c17.w.
        context.shadowMatrix[0] = 7.0f;  // row 0
        context.shadowMatrix[15] = 9.0f;  // row 3
        // Made in every case but handed over only when the case asks for it. The context borrows
        // the pointer, so the texture stays owned here until the checks are done.
        auto shadowTexture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        if (c.shadowTexture) context.shadowTexture = shadowTexture.get();
        f.ClearFlags();
        EXPECT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E020813u);
        CMtlDiffuseSpecularHandler& h = CMtlDiffuseSpecularHandler::GetInstance();
        const CDspRenderState& rs = f.State();
        const std::string what = std::to_string(c.features) + "/" + std::to_string(c.quality);
        EXPECT_EQ(f.IsCurrent(h.ps), c.expected == 0) << what;
        EXPECT_EQ(f.IsCurrent(h.psShadowmap1x1), c.expected == 1) << what;
        EXPECT_EQ(f.IsCurrent(h.psShadowmapIrregular), c.expected == 3) << what;
        // None of these cases may select the 2x2 set.
        EXPECT_FALSE(f.IsCurrent(h.psShadowmap2x2));
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF) << what;  // render states in every case
        // Without a pixel set the draw still returns its usual result and sets the render states,
        // but it must write no pixel constant and bind no sampler.
        if (c.expected < 0) {
            EXPECT_EQ(rs.pixelDirtyEnd, 0u) << what;
            EXPECT_EQ(rs.changedSamplers, 0u) << what;
            continue;
        }
        // Colour scale in c2 and offset in c3 of every set.
        ExpectVector(rs.pixelConstants[2], 1.0f, 2.0f, 2.0f, 2.0f, "scale");
        ExpectVector(rs.pixelConstants[3], 0.0f, 0.0f, 0.25f, 0.0f, "offset");
        if (c.expected > 0) {
            // Key 2 at 2.0: shadow rows 0, 1, 2, 3 at c14, c15, c16, c17.
            EXPECT_FLOAT_EQ(rs.vertexConstants[14][0], 7.0f) << what;
            EXPECT_FLOAT_EQ(rs.vertexConstants[17][3], 9.0f) << what;
            EXPECT_EQ(rs.samplers[2].texture, shadowTexture->GetHandle()) << what;
        }
        // A missing map must set its sampler to -1, so that no texture from an earlier draw stays
        // in use.
        EXPECT_EQ(rs.samplers[0].texture, -1) << "absent diffuse map";
        EXPECT_EQ(rs.samplers[1].texture, -1) << "absent specular map";
    }
}

TEST(MtlDiffuseSpecularTest, MembersUseTheirOwnSetsAndResults) {
    CDiffuseSpecularFixture f;
    CDrwRenderContext context;
    const auto ao = ReadAs<CMtlDiffuseSpecularAmbientOcclusion>({});
    // The same result as the plain kind. The per-vertex kind below returns a different value, in
    // line with its different vertex format.
    EXPECT_EQ(ao->RenderColor(*f.view, context, nullptr, 0), 0x6E020813u);
    EXPECT_TRUE(f.IsCurrent(CMtlDiffuseSpecularAmbientOcclusionHandler::GetInstance().ps));
    const auto perVertex = ReadAs<CMtlDiffuseSpecularAmbientOcclusionPerVertex>({});
    EXPECT_EQ(perVertex->RenderColor(*f.view, context, nullptr, 0), 0x6E028813u);
    EXPECT_TRUE(f.IsCurrent(CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler::GetInstance().ps));
    context.skinned = 1;
    // Skinning adds bits to the result without taking any away: 0x6E028813 | 12 = 0x6E02881F.
    EXPECT_EQ(perVertex->RenderColor(*f.view, context, nullptr, 0), 0x6E028813u | 12u);

    EXPECT_EQ(CMtlDiffuseSpecularHandler::GetInstance().GetName(), "Diffuse Specular");
    EXPECT_EQ(CMtlDiffuseSpecularAmbientOcclusionHandler::GetInstance().GetName(),
              "Diffuse Specular Ambient Occlusion");
    EXPECT_EQ(CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler::GetInstance().GetName(), "MtlHyaline");
    EXPECT_EQ(CMtlDiffuseSpecularMaskedColorHandler::GetInstance().GetName(), "Diffuse Specular w/ Masked Color");
    EXPECT_GE(CMtlDiffuseSpecularMaskedColorHandler::GetInstance().GetIndex(), 0);
}

TEST(MtlDiffuseSpecularTest, MaskedColourComesFromTheDrawOrTheMaterial) {
    CDiffuseSpecularFixture f;
    FmtMaterialRecord record;
    record.colors = {{DspTag("cst1"), 0.5f, 0.25f, 0.125f}};
    const auto m = ReadAs<CMtlDiffuseSpecularMaskedColor>(record);
    CDrwRenderContext context;
    const CDspRenderState& rs = f.State();
    m->RenderColor(*f.view, context, nullptr, 0);
    // With no dynamic data, c4 takes the record's colour and a glow of 0 in w.
    ExpectVector(rs.pixelConstants[4], 0.5f, 0.25f, 0.125f, 0.0f, "material's own, no glow");
    CMtlDiffuseSpecularMaskedColorRuntimeData data;
    // A default-constructed data block already carries one vector, (1, 0, 1, 0.3), which replaces
    // the material's colour in the next draw.
    ASSERT_EQ(data.vectorCount, 1u);
    m->RenderColor(*f.view, context, &data, 0);
    ExpectVector(rs.pixelConstants[4], 1.0f, 0.0f, 1.0f, 0.3f, "draw's");
    // Dynamic data without vectors reads the shared zero vector.
    CDspMaterialDynamicData none;
    m->RenderColor(*f.view, context, &none, 0);
    ExpectVector(rs.pixelConstants[4], 0.0f, 0.0f, 0.0f, 0.0f, "none");

    // Specular power and translucency change no constant.
    std::vector<float> before(&rs.pixelConstants[0][0], &rs.pixelConstants[0][0] + 256 * 4);
    before.insert(before.end(), &rs.vertexConstants[0][0], &rs.vertexConstants[0][0] + 256 * 4);
    m->SetSpecularPower(100.0f);
    m->SetTranslucency(1.0f);
    // The same context and data as the draw before the snapshot, so a difference could come only
    // from the two setters.
    m->RenderColor(*f.view, context, &none, 0);
    std::vector<float> after(&rs.pixelConstants[0][0], &rs.pixelConstants[0][0] + 256 * 4);
    after.insert(after.end(), &rs.vertexConstants[0][0], &rs.vertexConstants[0][0] + 256 * 4);
    EXPECT_EQ(before, after);
}

TEST(MtlDiffuseSpecularTest, BestVariantFollowsTheDevicePixelVersion) {
    struct Case {
        std::uint16_t version;
        std::uint16_t expected;
    };
    for (const Case& c : {Case{0x101, 0x101}, Case{0x104, 0x104}, Case{0x200, 0x200}}) {
        // Only the pixel version varies; the vertex stage stays at 2.0.
        CDiffuseSpecularFixture f(0x200, c.version);
        CMtlDiffuseSpecularHandler& h = CMtlDiffuseSpecularHandler::GetInstance();
        SDspShaderVariantDesc desc;
        const std::vector<std::int32_t>* map = nullptr;
        std::uint32_t index = 99;
        ASSERT_TRUE(h.ps.GetBestVariant(0, desc, map, &index));
        EXPECT_EQ(desc.version, c.expected);
        ASSERT_NE(map, nullptr);
        // Only the 2.0 program reads the view's alpha-combination pair.
        EXPECT_EQ((*map)[MTL_DS_ALPHA_A], c.expected == 0x200 ? 0 : -1);
        // Shadow sets have no variant below 2.0.
        EXPECT_EQ(h.psShadowmap1x1.GetBestVariant(0, desc, map), c.version >= 0x200);
        const auto m = ReadAs<CMtlDiffuseSpecular>({});
        CDrwRenderContext context;
        m->RenderColor(*f.view, context, nullptr, 0);
        // The main set is selected on each of these versions, even where the shadow sets have
        // nothing to offer.
        EXPECT_TRUE(f.IsCurrent(h.ps)) << std::hex << c.version;
    }
}
