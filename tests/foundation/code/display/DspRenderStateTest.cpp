/*
 * Checks which device calls a render state block makes, and in what order, by running it against a
 * device that logs each call as text. The device tests change the block through setters or fields,
 * call Apply, then compare the log or read the state back from the device. Setters raise their
 * group's change flag themselves; a test that assigns blend fields directly must also set
 * blendChanged, or Apply has no reason to write them. The blend mode tests use the base class
 * without a device and inspect its fields, and the last test covers colour packing alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "DspDeviceRecorder.h"
#include "DspDisplayServices.h"
#include "DspRenderStateDX9.h"
#include "DspStateTestDoubles.h"
#include "MatVector4.h"

using gpu::RenderState;

namespace {

// A block over the recording device, with a texture service the test fills.
class DspRenderStateTest : public ::testing::Test {
protected:
    // The lambda, called on the spot, lets one caps field be changed inside the initializer. Its
    // low 16 bits, 0x300, match the version Make passes by default. Members are destroyed in
    // reverse order, so the block goes before the texture service and the device.
    gpu::CDspDeviceRecorder device{[] {
                                       gpu::Caps c;
                                       c.pixelShaderVersion = 0xFFFF0300u;
                                       return c;
                                   }(),
                                   gpu::PresentParameters{}};
    CTestTextureService textures;
    std::unique_ptr<CDspRenderStateDX9> block;

    // Leaves the block with nothing pending and the log empty, so a later ApplyCalls shows only
    // what the test itself changed. On a repeated call the new block is constructed before the
    // assignment destroys the old one, so both exist for a moment; the device and the texture
    // entries carry over.
    void Make(std::uint32_t pixelShaderVersion = 0x300, std::uint32_t samplers = 16,
              std::uint32_t stages = 8) {
        block = std::make_unique<CDspRenderStateDX9>(device, pixelShaderVersion, samplers, stages);
        block->Apply();  // the first apply writes everything
        device.ClearCalls();
    }
    // The log is emptied just before Apply, so the result holds the calls of this one apply,
    // including changes made to the block since the previous one.
    std::vector<std::string> ApplyCalls() {
        device.ClearCalls();
        block->Apply();
        return device.Calls();
    }
    std::uint32_t State(RenderState s) const { return device.GetRenderState(s); }
};

}  // namespace

TEST_F(DspRenderStateTest, FirstApplyWritesEverythingThenOnlyWhatChanged) {
    // Make is not used here because it would discard the first apply, which is the one being
    // examined.
    block = std::make_unique<CDspRenderStateDX9>(device, 0x300, 16, 8);
    // Construction alone makes the block the current one; no Apply has run yet.
    EXPECT_EQ(DspGetRenderState(), block.get());
    const std::vector<std::string> first = ApplyCalls();
    auto count = [&](const std::string& prefix) {
        return std::count_if(first.begin(), first.end(),
                             [&](const std::string& l) { return l.starts_with(prefix); });
    };
    // The lists are compared whole, so order counts as well as content. With blending off, group 1
    // is three writes: the factors, the operation and the blend colour are left out until blending
    // is on. A disabled alpha test likewise writes its enable state without a function or
    // reference value.
    const std::vector<std::string> expectedStates = {
        // group 1: blending off by default
        "SetRenderState(27,0)", "SetRenderState(168,15)", "SetRenderState(194,0)",
        // group 2: no alpha test, depth less-or-equal with writes, counter-clockwise culling
        "SetRenderState(15,0)", "SetRenderState(7,1)", "SetRenderState(23,4)", "SetRenderState(14,1)",
        "SetRenderState(22,3)",
        // group 4
        "SetRenderState(16,0)", "SetRenderState(8,3)", "SetRenderState(195,0)", "SetRenderState(175,0)",
        "SetRenderState(156,0)"};
    std::vector<std::string> states;
    for (const std::string& line : first)
        if (line.starts_with("SetRenderState")) states.push_back(line);
    EXPECT_EQ(states, expectedStates);
    // One call for each of the 16 samplers, although none has a texture. The opening parenthesis
    // keeps SetTextureStageState out of the count.
    EXPECT_EQ(count("SetTexture("), 16);
    EXPECT_EQ(count("SetSamplerState"), 0);  // no slot holds a live texture
    EXPECT_EQ(count("SetVertexShaderConstantF"), 0);
    EXPECT_EQ(count("SetPixelShaderConstantF"), 0);

    EXPECT_TRUE(ApplyCalls().empty());

    // A changed blend mode writes group 1 and nothing else; the same mode again writes nothing.
    block->ApplyBlendMode(CDspRenderState::BLENDMODE_BLEND);
    // Turning blending on takes the group from three writes to eight. 4294967295 is 0xFFFFFFFF,
    // the white default blend colour, and state 206 is 0 because alpha has no factors of its own
    // here.
    EXPECT_EQ(ApplyCalls(), (std::vector<std::string>{
                                "SetRenderState(27,1)", "SetRenderState(19,5)", "SetRenderState(20,6)",
                                "SetRenderState(171,1)", "SetRenderState(193,4294967295)",
                                "SetRenderState(206,0)", "SetRenderState(168,15)", "SetRenderState(194,0)"}));
    block->ApplyBlendMode(CDspRenderState::BLENDMODE_BLEND);
    EXPECT_TRUE(ApplyCalls().empty());

    // Reset flags everything again.
    block->Reset();
    // The equal length also shows that Reset restores the defaults: had blending stayed on, group
    // 1 would make eight calls instead of three.
    EXPECT_EQ(ApplyCalls().size(), first.size());
}

TEST_F(DspRenderStateTest, EngineCodesTranslateToDeviceValues) {
    Make();
    struct SCase {
        std::uint32_t code;
        RenderState state;
        std::uint32_t value;  // 0: not written
    };
    // Blend factors go through the source factor (blending on), compare functions through the depth test.
    const SCase factors[] = {{0x101, RenderState::SrcBlend, 1},  {0x102, RenderState::SrcBlend, 2},
                             {0x103, RenderState::SrcBlend, 3},  {0x104, RenderState::SrcBlend, 4},
                             {0x105, RenderState::SrcBlend, 5},  {0x106, RenderState::SrcBlend, 6},
                             {0x107, RenderState::SrcBlend, 9},  {0x108, RenderState::SrcBlend, 10},
                             {0x109, RenderState::SrcBlend, 7},  {0x10A, RenderState::SrcBlend, 8},
                             {0x10B, RenderState::SrcBlend, 14}, {0x10C, RenderState::SrcBlend, 15},
                             {0x10F, RenderState::SrcBlend, 11}, {0x10D, RenderState::SrcBlend, 0},
                             {0x10E, RenderState::SrcBlend, 0},  {0x100, RenderState::SrcBlend, 0}};
    // The codes do not run parallel to the device values: 0x107 gives 9 while 0x109 gives 7, so
    // subtracting a base from the code would not do.
    for (const SCase& c : factors) {
        // Each case starts from a factor that has a device value and has already been applied. The
        // flag is raised by hand before both applies because plain field assignment does not raise
        // it.
        block->srcBlend = 0x102;
        block->blendOp = DSP_BLENDOP_ADD;
        block->blendChanged = true;
        block->Apply();
        block->srcBlend = c.code;
        block->blendChanged = true;
        const std::vector<std::string> calls = ApplyCalls();
        // This looks for the exact state and value. The search for skipped factors below uses a
        // prefix ending in a comma, without which states 193 and 194 would match as well.
        const bool written = std::find(calls.begin(), calls.end(),
                                       "SetRenderState(19," + std::to_string(c.value) + ")") != calls.end();
        if (c.value) {
            EXPECT_TRUE(written) << std::hex << c.code;
        } else {
            // A factor without a device value is skipped; the rest of the group is still written.
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                    [](const std::string& l) { return l.starts_with("SetRenderState(19,"); }),
                      0)
                << std::hex << c.code;
            EXPECT_EQ(State(RenderState::AlphaBlendEnable), 1u);
        }
    }
    // The source factor is still 0x100 from the last case above, so these applies skip it and must
    // still write the operation.
    const std::pair<std::uint32_t, std::uint32_t> ops[] = {
        {0x203, 1}, {0x204, 2}, {0x205, 3}, {0x206, 4}, {0x207, 5}};
    for (const auto& [code, value] : ops) {
        block->blendOp = code;
        block->blendChanged = true;
        block->Apply();
        EXPECT_EQ(State(RenderState::BlendOp), value) << std::hex << code;
    }
    const std::pair<std::uint32_t, std::uint32_t> compares[] = {
        {0x402, 1}, {0x403, 8}, {0x404, 3}, {0x405, 6}, {0x406, 2}, {0x407, 7}, {0x408, 4}, {0x409, 5}};
    // Each code is given to the depth test and the alpha test together, so both must translate it
    // alike. Depth writes are passed as false, which must not disable the test itself.
    for (const auto& [code, value] : compares) {
        block->SetDepthTest(code, false);
        block->SetAlphaTest(code, 0.5f);
        block->Apply();
        EXPECT_EQ(State(RenderState::ZFunc), value) << std::hex << code;
        EXPECT_EQ(State(RenderState::AlphaFunc), value) << std::hex << code;
        EXPECT_EQ(State(RenderState::ZEnable), 1u);
        EXPECT_EQ(State(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(State(RenderState::AlphaTestEnable), 1u);
        EXPECT_EQ(State(RenderState::AlphaRef), 127u);  // 0.5 × 255 truncated
    }
    // Depth writes are requested here, yet they are expected to be off because the depth test is
    // off.
    block->SetDepthTest(DSP_CMP_OFF, true);
    block->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    block->Apply();
    EXPECT_EQ(State(RenderState::ZEnable), 0u);
    EXPECT_EQ(State(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(State(RenderState::AlphaTestEnable), 0u);
    const std::pair<std::uint32_t, std::uint32_t> culls[] = {{0x701, 1}, {0x702, 2}, {0x703, 3}};
    for (const auto& [code, value] : culls) {
        block->SetCullMode(code);
        block->Apply();
        EXPECT_EQ(State(RenderState::CullMode), value);
    }
    // Fill values run against the codes: 0xB01 becomes 3 and 0xB03 becomes 1, unlike the cull
    // codes, which rise with their values.
    const std::pair<std::uint32_t, std::uint32_t> fills[] = {{0xB01, 3}, {0xB02, 2}, {0xB03, 1}};
    for (const auto& [code, value] : fills) {
        block->SetFillMode(code);
        block->Apply();
        EXPECT_EQ(State(RenderState::FillMode), value);
    }
    block->SetDepthBias(-0.5f, 2.0f);
    block->SetPointSprites(1);
    block->Apply();
    // Both bias states carry the bit pattern of a float, not a converted integer: -0.5 is
    // 0xBF000000 and 2.0 is 0x40000000.
    EXPECT_EQ(State(RenderState::DepthBias), 0xBF000000u);
    EXPECT_EQ(State(RenderState::SlopeScaleDepthBias), 0x40000000u);
    EXPECT_EQ(State(RenderState::PointSpriteEnable), 1u);
}

TEST_F(DspRenderStateTest, BlendGroupVariants) {
    struct SCase {
        const char* what;
        std::uint32_t pixelShader;
        std::uint32_t op;
        bool separate;
        std::uint32_t colorSpace;
        std::vector<std::string> calls;
    };
    // Write mask 5 is red, 1, plus blue, 4. The blend colour 2134075033 is 0x7F336699 in decimal.
    // Separate alpha sets state 206 to 1 and adds states 207 to 209 for its factors and operation;
    // without it those three are not written.
    const SCase cases[] = {
        {"keep writes only the write mask and sRGB",
         0x300,
         DSP_BLENDOP_KEEP,
         false,
         0x802,
         {"SetRenderState(168,5)", "SetRenderState(194,1)"}},
        {"pixel shader 1.4 never writes sRGB",
         0x104,
         DSP_BLENDOP_KEEP,
         false,
         0x802,
         {"SetRenderState(168,5)", "SetRenderState(194,0)"}},
        {"separate alpha",
         0x300,
         DSP_BLENDOP_MAX,
         true,
         0x801,
         {"SetRenderState(27,1)", "SetRenderState(19,2)", "SetRenderState(20,1)", "SetRenderState(171,5)",
          "SetRenderState(193,2134075033)", "SetRenderState(206,1)", "SetRenderState(207,8)",
          "SetRenderState(208,11)", "SetRenderState(209,3)", "SetRenderState(168,5)",
          "SetRenderState(194,0)"}},
    };
    for (const SCase& c : cases) {
        // The version handed to the block decides about sRGB, since the device keeps the same caps
        // in all cases. A fresh block also stops fields of one case from leaking into the next.
        Make(c.pixelShader);
        block->blendOp = c.op;
        // The keep cases receive the same factors, blend colour and alpha fields as the last one,
        // so their short call lists show that these are ignored, not merely left at defaults.
        block->srcBlend = DSP_BLEND_ONE;
        block->destBlend = DSP_BLEND_ZERO;
        block->separateAlphaBlend = c.separate;
        block->srcBlendAlpha = DSP_BLEND_INVDESTALPHA;
        block->destBlendAlpha = DSP_BLEND_SRCALPHASAT;
        block->blendOpAlpha = DSP_BLENDOP_REVSUBTRACT;
        block->blendColor[0] = 0.2f;  // (0.2, 0.4, 0.6, 0.5) → 0x7F336699
        block->blendColor[1] = 0.4f;
        block->blendColor[2] = 0.6f;
        block->blendColor[3] = 0.5f;
        block->colorWriteMask = DSP_COLORWRITE_RED | DSP_COLORWRITE_BLUE;
        block->colorSpace = c.colorSpace;
        block->blendChanged = true;
        EXPECT_EQ(ApplyCalls(), c.calls) << c.what;
    }
}

TEST_F(DspRenderStateTest, ConstantsGoUpInOneCallPerDirtyRange) {
    Make();
    const float a[4] = {1, 2, 3, 4}, b[8] = {5, 6, 7, 8, 9, 10, 11, 12};
    // The two vertex writes cover register 9 and registers 3 to 4. They merge into one range from
    // 3 up to but not including 10, so Apply sends 10 - 3 = 7 registers, among them 5 to 8, which
    // were not set here.
    block->SetVertexConstants(9, a, 1);
    block->SetVertexConstants(3, b, 2);
    // The count is cut from 2 to 1 and the first register is still sent; the write is not rejected
    // as a whole.
    block->SetPixelConstants(255, b, 2);  // the second register does not exist
    EXPECT_EQ(ApplyCalls(),
              (std::vector<std::string>{"SetVertexShaderConstantF(3,7)", "SetPixelShaderConstantF(255,1)"}));
    // There are four floats to a register and reading starts at register 3, so index 7 is the last
    // float of register 4 and index 24 the first of register 9.
    float read[4 * 7];
    device.GetVertexShaderConstantF(3, read, 7);
    EXPECT_EQ(read[0], 5.0f);
    EXPECT_EQ(read[7], 12.0f);
    EXPECT_EQ(read[24], 1.0f);
    // Equal bounds mean an empty range, so the next apply has no constants to send.
    EXPECT_EQ(block->vertexDirtyStart, block->vertexDirtyEnd);
    EXPECT_TRUE(ApplyCalls().empty());
}

TEST_F(DspRenderStateTest, SamplersBindLiveTexturesWithSlotOrOwnStates) {
    // Four samplers but only two texture stages, so slot 2 can hold a texture without having a
    // stage.
    Make(0x300, 4, 2);
    std::shared_ptr<gpu::IDspTexture> t1, t2;
    device.CreateTexture(4, 4, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, t1);
    device.CreateTexture(4, 4, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, t2);
    SDspTextureBinding plain;
    plain.texture = t1;
    plain.flags = 0x200;  // read as sRGB
    SDspTextureBinding own;
    own.texture = t2;
    own.useOwnSamplerStates = true;
    own.samplerStates.addressU = DSP_TADDRESS_BORDER;
    own.samplerStates.addressV = DSP_TADDRESS_MIRROR;
    own.samplerStates.addressW = DSP_TADDRESS_MIRRORONCE;
    own.samplerStates.minFilter = DSP_TEXF_LINEAR;
    own.samplerStates.magFilter = DSP_TEXF_POINT;
    own.samplerStates.mipFilter = DSP_TEXF_NONE;
    own.samplerStates.maxAnisotropy = 4;
    own.samplerStates.mipLodBias = -1.0f;
    // Only red is changed. The other components stay at 1, which packs to 0xFF00FFFF, the
    // 4278255615 expected below.
    own.samplerStates.borderColor[0] = 0.0f;
    own.samplerStates.projected = 1;
    // The keys are the ids given to SetTexture; an id without an entry here, such as 42, counts as
    // not live.
    textures.bindings[7] = plain;
    textures.bindings[9] = own;

    block->SetTexture(0, 7);
    block->SetSamplerAddress(0, DSP_TADDRESS_CLAMP, DSP_TADDRESS_WRAP, DSP_TADDRESS_CLAMP);
    // An anisotropy of 0 reaches the device as 1, in the call (0,10,1).
    block->SetSamplerFilter(0, DSP_TEXF_LINEAR, DSP_TEXF_LINEAR, DSP_TEXF_POINT, 0);
    block->SetTexture(2, 9);
    block->SetTexture(3, 42);  // not live
    block->SetTexture(5, 7);   // beyond the sampler count
    // Slot 1 was not touched and gets no call, slot 3 is bound to null without sampler states, and
    // slot 5 leaves no trace. In slot 2 an anisotropy of 4 turns both the linear and the point
    // filter into 3, and the bias of -1.0 travels as its float bits, 0xBF800000 or 3212836864. No
    // stage state is written for slot 2, which lies beyond the two stages.
    EXPECT_EQ(
        ApplyCalls(),
        (std::vector<std::string>{
            "SetTexture(0,texture)", "SetSamplerState(0,1,3)", "SetSamplerState(0,2,1)",
            "SetSamplerState(0,3,3)", "SetSamplerState(0,6,2)", "SetSamplerState(0,5,2)",
            "SetSamplerState(0,7,1)", "SetSamplerState(0,10,1)", "SetSamplerState(0,8,0)",
            "SetSamplerState(0,4,4294967295)", "SetTextureStageState(0,24,0)", "SetSamplerState(0,11,1)",
            // own states: anisotropic filters above anisotropy 1, the entry's bias, projected coordinates
            "SetTexture(2,texture)", "SetSamplerState(2,1,4)", "SetSamplerState(2,2,2)",
            "SetSamplerState(2,3,5)", "SetSamplerState(2,6,3)", "SetSamplerState(2,5,3)",
            "SetSamplerState(2,7,0)", "SetSamplerState(2,10,4)", "SetSamplerState(2,8,3212836864)",
            "SetSamplerState(2,4,4278255615)", "SetSamplerState(2,11,0)", "SetTexture(3,null)"}));
    EXPECT_EQ(block->changedSamplers, 0u);
    EXPECT_EQ(device.GetTexture(0), t1);

    // The service's change report binds every slot again, once.
    textures.changed = true;
    const std::vector<std::string> again = ApplyCalls();
    // All four slots count, including slot 1, which was never set, and slot 3, whose id is not
    // live.
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const std::string& l) { return l.starts_with("SetTexture("); }),
              4);
    // Apply clears the report itself; if it stayed set, the next apply would bind all slots again.
    EXPECT_FALSE(textures.changed);
    EXPECT_TRUE(ApplyCalls().empty());

    // Below pixel shader 2.0 nothing is read as sRGB.
    Make(0x104, 1, 1);
    // Entry 7 still carries the sRGB flag, because the texture service outlives the replaced
    // block. The lower version alone turns state 11 from 1 to 0.
    block->SetTexture(0, 7);
    const std::vector<std::string> level1 = ApplyCalls();
    EXPECT_EQ(level1.back(), "SetSamplerState(0,11,0)");
}

TEST(DspRenderStateBlendMode, RowsAdaptBlendStateAndColours) {
    // f, k and s are passed to SetBlendMode as they stand. c and o are the colour and offset
    // before the call, cOut and oOut the same two variables after it.
    struct SCase {
        std::uint32_t mode;
        float f, k, s;
        CMatVector4 c, o;
        bool result;
        std::uint32_t op, src, dst;
        bool separate;
        CMatVector4 blendColor, cOut, oOut;
    };
    // The brightness weighs red and green by 0.375 each and blue by 0.25: 0.4 + 0.8 gives the 1.2,
    // and 0.2 × 0.25 gives the 0.05.
    const CMatVector4 c0{0.4f, 0.8f, 0.2f, 0.5f};  // L = 1.2·0.375 + 0.05 = 0.5
    const CMatVector4 o0{0.1f, 0.2f, 0.3f, 0.4f};
    const CMatVector4 one{1, 1, 1, 1};
    // Mode 770 appears twice because f selects its form: at 1 blending stays off, at 0.25 it
    // becomes a cross-fade with 0.25 of the source and 0.75 of the destination. In both rows s
    // scales the colour, 0.4 × 2 = 0.8, and k scales only alpha, 0.5 × 0.5 = 0.25.
    const SCase cases[] = {
        {771,
         0.5f,
         1,
         2,
         one,
         o0,
         true,
         DSP_BLENDOP_ADD,
         DSP_BLEND_BLENDFACTOR,
         DSP_BLEND_ONE,
         false,
         {0.5f, 0.5f, 0.5f, 0.5f},
         {2, 2, 2, 2},
         {0, 0, 0, 0}},
        {770,
         1,
         0.5f,
         1,
         c0,
         o0,
         true,
         DSP_BLENDOP_OFF,
         DSP_BLEND_ZERO,
         DSP_BLEND_ZERO,
         false,
         {1, 1, 1, 1},
         {0.4f, 0.8f, 0.2f, 0.25f},
         o0},
        {770,
         0.25f,
         1,
         2,
         c0,
         o0,
         true,
         DSP_BLENDOP_ADD,
         DSP_BLEND_BLENDFACTOR,
         DSP_BLEND_INVBLENDFACTOR,
         false,
         {0.25f, 0.25f, 0.25f, 0.25f},
         {0.8f, 1.6f, 0.4f, 0.5f},
         o0},
        {773,
         0.5f,
         0.5f,
         2,
         c0,
         o0,
         true,
         DSP_BLENDOP_ADD,
         DSP_BLEND_BLENDFACTOR,
         DSP_BLEND_INVSRCCOLOR,
         true,
         {0.5f, 1.0f, 0.5f, 0.125f},
         {1, 1, 1, 0.5f},
         {0, 0, 0, 0}},
        {774,
         0.5f,
         1,
         2,
         c0,
         o0,
         true,
         DSP_BLENDOP_REVSUBTRACT,
         DSP_BLEND_BLENDFACTOR,
         DSP_BLEND_ONE,
         false,
         {0.5f, 0.5f, 0.5f, 0.25f},
         c0,
         {0, 0, 0, 0}},
        {776,
         0.5f,
         0.5f,
         2,
         c0,
         o0,
         true,
         DSP_BLENDOP_ADD,
         DSP_BLEND_BLENDFACTOR,
         DSP_BLEND_INVSRCCOLOR,
         false,
         o0,
         {-0.5f, -0.5f, -0.5f, -0.25f},
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {780,
         0.5f,
         0.5f,
         2,
         c0,
         o0,
         true,
         DSP_BLENDOP_ADD,
         DSP_BLEND_BLENDFACTOR,
         DSP_BLEND_INVSRCALPHA,
         false,
         {1, 1, 1, 0.65f},
         {0.8f, 1.6f, 0.4f, 0.25f},
         {0.1f, 0.2f, 0.3f, 0}},
        {782,
         0.5f,
         0.5f,
         2,
         c0,
         o0,
         false,
         DSP_BLENDOP_MIN,
         DSP_BLEND_ONE,
         DSP_BLEND_ONE,
         false,
         {1, 1, 1, 1},
         {0.4f, 0.8f, 0.2f, 0.25f},
         {0.3f, 0.6f, 0.4f, 0.65f}},
        {783,
         0.5f,
         0.5f,
         2,
         c0,
         o0,
         false,
         DSP_BLENDOP_MAX,
         DSP_BLEND_ONE,
         DSP_BLEND_ONE,
         false,
         {1, 1, 1, 1},
         {0.4f, 0.8f, 0.2f, 0.125f},
         {0.1f, 0.2f, 0.3f, 0}},
        {779,
         0.5f,
         0.5f,
         2,
         c0,
         o0,
         true,
         DSP_BLENDOP_OFF,
         DSP_BLEND_ZERO,
         DSP_BLEND_ZERO,
         false,
         {1, 1, 1, 1},
         c0,
         o0},
        {9999,
         0.5f,
         0.5f,
         2,
         c0,
         o0,
         true,
         DSP_BLENDOP_OFF,
         DSP_BLEND_ZERO,
         DSP_BLEND_ZERO,
         false,
         {1, 1, 1, 1},
         c0,
         o0},
    };
    // Compares with a tolerance because computed values such as 0.5 × 0.5 + 0.4 need not equal the
    // literal 0.65 exactly.
    auto near = [](const CMatVector4& a, const CMatVector4& b) {
        return std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f && std::abs(a.z - b.z) < 1e-5f &&
               std::abs(a.w - b.w) < 1e-5f;
    };
    for (const SCase& c : cases) {
        CDspRenderState block;
        // Cleared so that a raised flag afterwards can only come from SetBlendMode.
        block.blendChanged = false;
        CMatVector4 colour = c.c, offset = c.o;
        // The result does not tell whether the mode was known: 782 and 783 set up their state and
        // return false, while 9999 changes nothing and returns true.
        EXPECT_EQ(block.SetBlendMode(c.mode, c.f, c.k, c.s, colour, offset), c.result) << c.mode;
        EXPECT_EQ(block.blendOp, c.op) << c.mode;
        EXPECT_EQ(block.srcBlend, c.src) << c.mode;
        EXPECT_EQ(block.destBlend, c.dst) << c.mode;
        EXPECT_EQ(block.separateAlphaBlend, c.separate) << c.mode;
        const CMatVector4 blendColour{block.blendColor[0], block.blendColor[1], block.blendColor[2],
                                      block.blendColor[3]};
        EXPECT_TRUE(near(blendColour, c.blendColor)) << c.mode;
        EXPECT_TRUE(near(colour, c.cOut))
            << c.mode << ": " << colour.x << " " << colour.y << " " << colour.z << " " << colour.w;
        EXPECT_TRUE(near(offset, c.oOut)) << c.mode;
        // Rows that change nothing leave the flag alone; the others set it once and not again.
        const bool changes = c.op != DSP_BLENDOP_OFF || !near(c.blendColor, CMatVector4{1, 1, 1, 1});
        // Blending off with a white blend colour is what a new block already holds, so the first
        // 770 row, 779 and 9999 expect no flag.
        EXPECT_EQ(block.blendChanged, changes) << c.mode;
        // This is the one row with separate alpha, so its alpha fields are checked here and not
        // through columns of the table.
        if (c.mode == 773) {
            EXPECT_EQ(block.srcBlendAlpha, static_cast<std::uint32_t>(DSP_BLEND_BLENDFACTOR));
            EXPECT_EQ(block.destBlendAlpha, static_cast<std::uint32_t>(DSP_BLEND_ONE));
            EXPECT_EQ(block.blendOpAlpha, static_cast<std::uint32_t>(DSP_BLENDOP_ADD));
        }
        // The first call overwrote colour and offset, so both are restored before the repeat.
        // Passing the results back in would be a different request: for 771 the colour would be 2
        // instead of 1.
        block.blendChanged = false;
        colour = c.c;
        offset = c.o;
        block.SetBlendMode(c.mode, c.f, c.k, c.s, colour, offset);
        EXPECT_FALSE(block.blendChanged) << c.mode << " again";
    }
}

TEST(DspRenderStateBlendMode, TableRowsAndNames) {
    // Eight of the sixteen modes have a name; the other eight must have an empty one.
    const std::map<std::uint32_t, std::string> names = {
        {770, "Disable"},  {771, "Add"},   {773, "Add soft"}, {774, "Subtract"},
        {776, "Multiply"}, {779, "Blend"}, {782, "Min"},      {783, "Max"}};
    for (std::uint32_t mode = 768; mode <= 783; ++mode) {
        const CDspRenderState::SBlendModeRow* row = CDspRenderState::GetBlendModeRow(mode);
        // An assertion that ends the test, since the checks after it dereference the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, names.count(mode) ? names.at(mode) : std::string()) << mode;
        // Every stored factor has a device value.
        EXPECT_GE(row->source & 0xFF, 1u);
        EXPECT_GE(row->destination & 0xFF, 1u);
    }
    // The modes just outside 768 to 783 must give null, so callers have to check the result before
    // using it.
    EXPECT_EQ(CDspRenderState::GetBlendModeRow(767), nullptr);
    EXPECT_EQ(CDspRenderState::GetBlendModeRow(784), nullptr);

    CDspRenderState block;
    // Max is applied first so that the keep mode has a non-default state to preserve; on a new
    // block, keeping and resetting would look the same.
    block.ApplyBlendMode(783);
    block.blendChanged = false;
    block.ApplyBlendMode(768);  // keep: nothing changes
    EXPECT_FALSE(block.blendChanged);
    EXPECT_EQ(block.blendOp, static_cast<std::uint32_t>(DSP_BLENDOP_MAX));
    // A mode without a name is still usable: 777 sets its factors and raises the flag.
    block.ApplyBlendMode(777);
    EXPECT_TRUE(block.blendChanged);
    EXPECT_EQ(block.srcBlend, static_cast<std::uint32_t>(DSP_BLEND_DESTCOLOR));
    EXPECT_EQ(block.destBlend, static_cast<std::uint32_t>(DSP_BLEND_SRCCOLOR));
}

TEST(DspRenderStateToColor, TruncatesAndHoldsToTheByteRange) {
    struct SCase {
        float r, g, b, a;
        std::uint32_t argb;
    };
    // The arguments end with alpha, but the packed value starts with it, followed by red, green
    // and blue. Out-of-range input is held to the limits, so 1.2 gives 0xFF and -3 gives 0.
    // Fractions are cut: 0.5 × 255 = 127.5 gives 0x7F and 0.999 × 255 = 254.7 gives 0xFE, where
    // rounding would give 0x80 and 0xFF.
    const SCase cases[] = {{1.2f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
                           {0.0f, 0.0f, 0.0f, 0.0f, 0u},
                           {-0.5f, 1.0f, -3.0f, 0.999f, 0xFE00FF00u},
                           {0.2f, 0.4f, 0.6f, 0.5f, 0x7F336699u}};
    for (const SCase& c : cases) EXPECT_EQ(CDspRenderState::ToColor(c.r, c.g, c.b, c.a), c.argb) << c.r;
}
