/*
 * Checks shader bookkeeping against a recording display: which variant a version and a context
 * select, which constant registers are written, how shader handles are given out and taken back,
 * and which text the source generator emits. Most tests build a display with chosen shader
 * versions, activate table shaders on it, then read the recorded constants, device calls or
 * statistics. Registers are filled with sentinel values beforehand where a write past the end
 * would otherwise go unseen. A last test covers the lifetime of singleton material handlers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DrwRenderContext.h"
#include "DspMaterialHandler.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspTextureShader.h"

// The shader manager's tables and the generated shaders' variant choice, slots and lighting constants.
namespace {

// A pixel class with 1.1, 1.4 and 2.0 variants; each map names its version so the choice shows.
const SDspShaderClass kPixelClass{"vec4 PixelMain() { return vec4(1.0); }\n",
                                  {"Tag"},
                                  {{0, 0x101, {11}}, {0, 0x104, {14}}, {0, 0x200, {20}}}};
// With nothing below 2.0, this class shows what happens when a device can run no variant.
const SDspShaderClass kPixel20Class{"vec4 PixelMain() { return vec4(1.0); }\n", {"Tag"}, {{0, 0x200, {20}}}};

// Vertex maps: skin, ambient, directional, point lights, light count.
SDspShaderClass VertexClass(bool v11) {
    SDspShaderClass c;
    c.source = "void VertexMain() { gl_Position = vec4(0.0); }\n";
    c.parameters = {"Skin", "Ambient", "Directional", "PointLights"};
    c.skinningEntry = 0;
    c.ambientEntry = 1;
    c.directionalEntry = 2;
    c.pointLightEntry = 3;
    // Masks run over seven feature bits: 1 skinning, 2 directional light, 4 to 32 point lights, 64
    // shadow map.
    for (std::uint32_t mask = 0; mask < 128; ++mask) {
        if (CDspGeneratedVertexShader::GetVariantSlotTable()[mask] < 0) continue;
        // Tested from the widest pattern down, because a mask with all of 60 set also contains 28
        // and 12.
        const std::int32_t lights = (mask & 60) == 60 ? 8 : (mask & 28) == 28 ? 4 : (mask & 12) == 12 ? 2 : (mask & 4) ? 1 : 0;
        // Version 1.1 evaluates at most two lights; its directional and ambient registers follow them.
        const std::int32_t held = v11 ? std::min(lights, 2) : lights;
        // Lights start at c30 with two registers each, then comes the ambient pair, then the
        // directional pair. Mask 30 holds four lights at 2.0, so ambient is 38 and directional 40;
        // at 1.1 it holds two, giving 34 and 36. The fifth entry has no parameter name and carries
        // the light count.
        c.variants.push_back({mask, static_cast<std::uint16_t>(v11 ? 0x101 : 0x200),
                              {(mask & 1) ? 10 : -1, 30 + 2 * held, (mask & 2) ? 32 + 2 * held : -1, 30, held}});
    }
    return c;
}

// Built on the first call and kept until the program ends, so the returned reference outlives the
// shaders made from it.
const SDspShaderClass& VertexClass11() {
    static const SDspShaderClass c = VertexClass(true);
    return c;
}
const SDspShaderClass& VertexClass20() {
    static const SDspShaderClass c = VertexClass(false);
    return c;
}

// Fills all eight light records whatever the count, and puts the light's index into the first
// float so a register reveals which light it came from.
CDrwRenderContext LitContext(std::uint32_t lights) {
    CDrwRenderContext c;
    c.pointLightCount = lights;
    for (std::uint32_t k = 0; k < 8; ++k)
        c.pointLights[k].values = {float(k), 1, 2, 0.25f, 0.5f, 0.25f, 1.0f, 2.0f};
    c.objectBlock[0][0] = 1;                            // direction
    c.objectBlock[1][0] = 0.5f;                         // colour
    // The values are squares, 0.8² and 0.4² here, 0.6² and 0.2² for B, so the roots taken at level
    // 1 are round numbers.
    c.objectBlock[2][0] = 0.64f, c.objectBlock[2][1] = 0.16f;  // A
    c.objectBlock[3][0] = 0.36f, c.objectBlock[3][1] = 0.04f;  // B
    // Together with the last value of a light record, 2, the scale and the base give an intensity
    // of 2 · 3² = 18.
    c.intensityScale = 2.0f;
    c.intensityBase = 3.0f;
    return c;
}

}  // namespace

// Slots run in blocks of five by light count (0, 1, 2, 4, 8): from 0 with neither switch, from 5
// with the directional light, from 10 with the shadow map on top, and 15 higher when skinned. Mask
// 2+60 is thus 5 + 4 = 9, and 127 is 15 + 10 + 4 = 29.
TEST(DspShaderTables, VariantSlotTableAndFeatureNames) {
    const auto& table = CDspGeneratedVertexShader::GetVariantSlotTable();
    // Masks paired with −1 break a dependency: bit 64 needs bit 2, and bit 8 needs bit 4.
    const std::pair<std::uint32_t, std::int32_t> slots[] = {
        {0, 0}, {4, 1}, {12, 2}, {28, 3}, {60, 4}, {2, 5}, {2 + 60, 9}, {2 + 64, 10}, {2 + 64 + 60, 14},
        {1, 15}, {1 + 2, 20}, {1 + 2 + 64, 25}, {1 + 2 + 64 + 60, 29}, {64, -1}, {8, -1}, {1 + 64, -1}, {64 + 4, -1}, {127, 29}};
    for (const auto& [mask, slot] : slots) EXPECT_EQ(table[mask], slot) << mask;
    int used = 0;
    for (std::int32_t s : table) used += s >= 0;
    // Two skinning states, three directional and shadow states and five light counts make 30.
    EXPECT_EQ(used, 30);

    // Point lights appear once, under the largest count, and each name ends in a space.
    EXPECT_EQ(CDspGeneratedVertexShader::GetFeatureNames(1 + 2 + 28), "skinned directional_light point_light_x4 ");
    EXPECT_EQ(CDspGeneratedVertexShader::GetFeatureNames(60), "point_light_x8 ");
    EXPECT_EQ(CDspGeneratedVertexShader::GetFeatureNames(2 + 64 + 4), "directional_light point_light_x1 shadowmap ");
    EXPECT_EQ(CDspGeneratedVertexShader::GetFeatureNames(0), "");
}

// The highest variant not above the device's version wins, so 3.0 falls back to the 2.0 entry. If
// no variant fits, activation leaves the map null and the slot's handle negative.
TEST(DspShaderTables, BestPixelVariantByDeviceVersion) {
    struct Case {
        std::uint16_t version;
        std::int32_t tag;       // −1: none
        std::int32_t tag20;
    };
    for (const Case& c : {Case{0x101, 11, -1}, Case{0x104, 14, -1}, Case{0x200, 20, 20}, Case{0x300, 20, 20}}) {
        SCOPED_TRACE(c.version);
        // The first argument is the vertex shader version, the second the pixel shader version;
        // only the latter varies here.
        CTestRecordingDisplay display(0x300, c.version);
        CDspTablePixelShader shader(kPixelClass, 0), only20(kPixel20Class, 0);
        shader.Activate();
        only20.Activate();
        ASSERT_NE(shader.GetCurrentMap(), nullptr);
        EXPECT_EQ(shader.GetCurrentMap()->front(), c.tag);
        EXPECT_EQ(only20.GetCurrentMap() ? only20.GetCurrentMap()->front() : -1, c.tag20);
        EXPECT_EQ(only20.GetSlots()[0].handle >= 0, c.tag20 >= 0);
    }
}

// The number of lights passes three limits: what the shader's flags allow, the caller's maximum
// and the variant's own registers. Three lights asked for are rounded up to the four-light variant
// and all four records are written; at version 1.1 the same mask writes two.
TEST(DspShaderTables, PointLightsTakenAndWritten) {
    struct Case {
        // flags are the features the shader may use, asked is the context's light count and max is
        // the limit given to Activate.
        std::uint32_t flags, asked, max;
        bool v11;
        std::uint32_t mask, written;
    };
    const Case cases[] = {
        {63, 3, 8, false, 2 + 28, 4},  {63, 6, 8, false, 2 + 60, 8},  {63, 6, 2, false, 2 + 12, 2},
        {63, 1, 8, false, 2 + 4, 1},   {1 + 4, 5, 8, false, 4, 1},    {63, 0, 8, false, 2, 0},
        {2 + 12, 8, 8, false, 2 + 12, 2},
        // Version 1.1: the four- and eight-light variants hold two records.
        {63, 3, 8, true, 2 + 28, 2},   {63, 8, 8, true, 2 + 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.asked) + (c.v11 ? " 1.1" : " 2.0"));
        CTestRecordingDisplay display(c.v11 ? 0x101 : 0x300, 0x300);
        // Flags of 63 include skinning, but LitContext isn't skinned, so bit 1 doesn't appear in
        // the expected masks.
        CDspTableVertexShader shader(c.v11 ? VertexClass11() : VertexClass20(), c.flags);
        const float sentinel[4] = {7, 7, 7, 7};
        // Marks c30 to c59, which reaches past the longest layout: eight lights end at c45,
        // ambient at c47 and directional at c49.
        for (std::uint32_t r = 30; r < 60; ++r) display.State().SetVertexConstants(r, sentinel, 1);
        EXPECT_EQ(shader.Activate(LitContext(c.asked), c.max), 0u);
        EXPECT_EQ(shader.GetCurrentMask(), c.mask);
        EXPECT_EQ(shader.GetLightsWritten(), c.written);
        // Registers of the lights written, then the ambient pair right behind them.
        for (std::uint32_t k = 0; k < c.written; ++k) EXPECT_EQ(display.State().vertexConstants[30 + 2 * k][0], float(k));
        // GetPointLightCount gives the lights the variant has registers for, not those the mask
        // suggests. With mask 30 at 1.1 it is 2, so ambient is read at c34.
        const std::uint32_t ambient = 30 + 2 * static_cast<std::uint32_t>(shader.GetPointLightCount());
        // Level 2 holds in the 1.1 cases as well, since the level follows the pixel version, 3.0
        // here. At level 1 the value would be (0.8 + 0.6) / 2 = 0.7.
        EXPECT_FLOAT_EQ(display.State().vertexConstants[ambient][0], 0.5f);  // (A + B) / 2 at level 2
        EXPECT_EQ(display.State().vertexConstants[ambient + 4][0], 7.0f);  // nothing past the variant's registers
    }
}

// Level 1 stores square roots of the colours, level 2 stores them as they are. The display's pixel
// version selects the level: 1.4 gives level 1 and 3.0 gives level 2.
TEST(DspShaderTables, LightingConstantsAtBothLevels) {
    for (const bool level1 : {false, true}) {
        SCOPED_TRACE(level1);
        CTestRecordingDisplay display(0x300, level1 ? 0x104 : 0x300);
        CDspTableVertexShader shader(VertexClass20(), 63);
        const CDrwRenderContext context = LitContext(1);
        shader.Activate(context, 8);
        const auto& vc = display.State().vertexConstants;
        // Light 0 at 30/31, ambient at 32/33, directional at 34/35.
        const float intensity = 2.0f * std::pow(3.0f, 2.0f);
        // Intensity 18 times colour 0.5 is 9, so level 1 expects 3.
        EXPECT_FLOAT_EQ(vc[31][0], level1 ? std::sqrt(intensity * 0.5f) : intensity * 0.5f);
        EXPECT_EQ(vc[31][3], 0.0f);
        const float a = level1 ? 0.8f : 0.64f, b = level1 ? 0.6f : 0.36f;
        // The ambient pair holds half the sum and half the difference of A and B: 0.5 and 0.14 at
        // level 2, 0.7 and 0.1 at level 1.
        EXPECT_FLOAT_EQ(vc[32][0], (a + b) * 0.5f);
        EXPECT_FLOAT_EQ(vc[33][0], (a - b) * 0.5f);
        EXPECT_FLOAT_EQ(vc[34][0], 1.0f);
        // Roots don't add up, so level 1 stores the step from the ambient root to the root of the
        // sum: √1.14 − 0.8 ≈ 0.268. Added to 0.8 and squared, it gives back 0.5 + 0.64.
        EXPECT_FLOAT_EQ(vc[35][0], level1 ? std::sqrt(0.5f + 0.64f) - 0.8f : 0.5f);
    }
    // No directional feature and no lights: nothing written.
    CTestRecordingDisplay display(0x300, 0x300);
    CDspTableVertexShader shader(VertexClass20(), 1);
    // Emptying the dirty range first gives the final check its meaning: a constant written by
    // Activate would move the end away from 0.
    display.State().vertexDirtyStart = display.State().vertexDirtyEnd = 0;
    CDrwRenderContext context = LitContext(0);
    EXPECT_EQ(shader.Activate(context, 8), 0u);
    EXPECT_EQ(display.State().vertexDirtyEnd, 0u);
}

// Each joint takes three registers from c10, so 25 joints fill c10 to c84 and further ones are
// dropped.
TEST(DspShaderTables, SkinMatricesCappedAtTwentyFiveJoints) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspTableVertexShader shader(VertexClass20(), 1);
    CDrwRenderContext context;
    context.skinned = 1;
    // Entry j names matrix 39 − j, so an upload that ignored the joint list would be caught.
    for (std::uint16_t j = 0; j < 40; ++j) context.skinning.joints.push_back(static_cast<std::uint16_t>(39 - j));
    // Each float encodes its place as matrix · 100 + element: 3911 is element 11 of matrix 39.
    for (int m = 0; m < 40; ++m)
        for (int f = 0; f < 12; ++f) context.skinning.matrices.push_back(float(m * 100 + f));
    const float sentinel[4] = {-1, -1, -1, -1};
    display.State().SetVertexConstants(85, sentinel, 1);
    EXPECT_EQ(shader.Activate(context, 8), 12u);
    EXPECT_EQ(shader.GetCurrentMask(), 1u);
    const auto& vc = display.State().vertexConstants;
    EXPECT_EQ(vc[10][0], 3900.0f);       // joint 39, row 0
    EXPECT_EQ(vc[12][3], 3911.0f);       // its row 2
    EXPECT_EQ(vc[13][0], 3800.0f);       // the next joint
    // c82 is 10 + 24 · 3, and entry 24 of the joint list names matrix 15.
    EXPECT_EQ(vc[82][0], 1500.0f);       // the 25th joint (15), row 0
    EXPECT_EQ(vc[85][0], -1.0f);         // nothing past it
    // The joints stay in the context; the flag alone turns skinning off.
    context.skinned = 0;
    EXPECT_EQ(shader.Activate(context, 8), 0u);
    EXPECT_EQ(shader.GetCurrentMask(), 0u);
}

// Follows handles through creation, caching, release and reuse. Two shaders of the same class get
// a handle each and are counted separately.
TEST(DspShaderManagerTable, CreateSetReleaseAndTheFrameCache) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspShaderManager& manager = *CDspShaderManager::GetInstance();
    {
        CDspTablePixelShader a(kPixelClass, 0), b(kPixelClass, 0);
        a.Activate();
        b.Activate();
        EXPECT_EQ(display.display->GetFrameStatistics().liveShaders, 2u);
        EXPECT_EQ(a.GetSlots()[0].handle, 0);
        EXPECT_EQ(b.GetSlots()[0].handle, 1);
        // Drops the calls recorded so far, so the next check sees just the activation that
        // follows.
        display.Device().ClearCalls();
        b.Activate();  // already current
        EXPECT_TRUE(display.Device().CallsStartingWith("SetPixelShader").empty());
        // Forgets which shader is current, so the cache no longer suppresses the device call.
        manager.ResetCurrent();
        b.Activate();  // a new frame sets it again
        EXPECT_EQ(display.Device().CallsStartingWith("SetPixelShader").size(), 1u);
        // Frees handle 0 while b keeps 1, leaving the gap that c fills.
        a.ReleaseShaders();
        EXPECT_EQ(display.display->GetFrameStatistics().liveShaders, 1u);
        CDspTablePixelShader c(kPixelClass, 0);
        c.Activate();
        EXPECT_EQ(c.GetSlots()[0].handle, 0);  // the lowest released handle
    }
    // Leaving the block destroyed b and c, which gave their handles back.
    EXPECT_EQ(manager.GetShaderCount(), 0);
    EXPECT_EQ(display.display->GetFrameStatistics().liveShaders, 0u);
    // None of these handles names a live shader, so the calls must have no effect on the table.
    manager.ReleaseShader(-1);
    manager.ReleaseShader(999);
    manager.ReleaseShader(5000);

    // Texture shaders: kind 2, no statistics, forwarded constants.
    SDspTextureShaderCode code;
    code.function = [](const gpu::TexelFillInput&, const SDspTextureShaderConstants& k, float rgba[4]) {
        for (int i = 0; i < 4; ++i) rgba[i] = k.c[3][static_cast<std::size_t>(i)];
    };
    code.constantRegisters = {3};
    std::int32_t handle = -1;
    ASSERT_TRUE(manager.CreateTextureShader(handle, code));
    EXPECT_EQ(manager.GetShaderKind(handle), 2);
    EXPECT_EQ(display.display->GetFrameStatistics().liveShaders, 0u);
    const float v[4] = {1, 2, 3, 4};
    manager.SetTextureShaderVector(handle, 3, v);
    EXPECT_EQ(manager.GetTextureShader(handle)->GetConstants().c[3][2], 3.0f);
    manager.SetTextureShaderVector(handle + 1, 3, v);  // not live: nothing
    manager.ReleaseShader(handle);
    EXPECT_EQ(manager.GetShaderKind(handle), -1);
}

// With room for one pixel shader, the second creation fails. The failure isn't final: the slot
// stays at −1 and a later activation tries once more.
TEST(DspShaderManagerTable, FullTableLeavesTheSlotEmpty) {
    CTestRecordingDisplay display(0x300, 0x300);
    // The display has already set up a manager, which has to go before a smaller one takes its
    // place.
    CDspShaderManager::Destroy();
    CDspShaderManager::Create(display.Device(), 1, 4);
    CDspTablePixelShader a(kPixelClass, 0), b(kPixelClass, 0);
    a.Activate();
    b.Activate();
    EXPECT_EQ(a.GetSlots()[0].handle, 0);
    EXPECT_EQ(b.GetSlots()[0].handle, -1);
    a.ReleaseShaders();
    b.Activate();  // tries again
    EXPECT_EQ(b.GetSlots()[0].handle, 0);
}

// The vertex map has one entry more than there are names: the last, 2, becomes NPOINT even though
// mask bits 28 stand for four lights. A register of −1 produces no define, so R_Ambient doesn't
// appear.
TEST(DspShaderSource, SwitchesAndRegisterDefines) {
    const std::vector<std::int32_t> map = {10, -1, 34, 30, 2};
    const SDspShaderVariantDesc desc{1 + 2 + 64 + 28, 0x101, 4, "BODY"};
    EXPECT_EQ(DspGenerateShaderSource(true, desc, &map, {"Skin", "Ambient", "Directional", "PointLights"}),
              "#define LEVEL 1\n#define SKINNED\n#define DIRLIGHT\n#define SHADOWMAP\n#define NPOINT 2\n"
              "#define R_Skin 10\n#define R_Directional 34\n#define R_PointLights 30\nBODY");
    const std::vector<std::int32_t> pixelMap = {3, 7};
    EXPECT_EQ(DspGenerateShaderSource(false, {0, 0x200, 2, "XY"}, &pixelMap, {"Color", "Map"}),
              "#define LEVEL 2\n#define R_Color 3\n#define R_Map 7\nXY");
}

namespace {
class CTestSingletonHandler : public TDspMaterialHandlerSingleton<CTestSingletonHandler> {
public:
    CTestSingletonHandler() : TDspMaterialHandlerSingleton("TestHandler") {}
};
}  // namespace

// A handler lives no longer than the display it registered with, so a reference kept beyond that
// would dangle and GetInstance has to be called again.
TEST(DspMaterialHandlers, SingletonsRegisterAndLeaveWithTheDisplay) {
    {
        CTestRecordingDisplay display(0x300, 0x300);
        CTestSingletonHandler& handler = CTestSingletonHandler::GetInstance();
        EXPECT_EQ(&CTestSingletonHandler::GetInstance(), &handler);
        ASSERT_GE(handler.GetIndex(), 0);
        EXPECT_EQ(display.display->GetMaterialHandlers().Get(handler.GetIndex()), &handler);
        EXPECT_EQ(handler.GetName(), "TestHandler");
    }
    // The display destroyed it on its way out; the next use makes a new one.
    EXPECT_FALSE(CTestSingletonHandler::HasInstance());
    // No display exists here to take the new instance down, so it is destroyed by hand and doesn't
    // leak into later tests.
    CTestSingletonHandler::GetInstance().Destroy();
    EXPECT_FALSE(CTestSingletonHandler::HasInstance());
}
