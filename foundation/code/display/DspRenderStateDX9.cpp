/*
 * Writes the render state collected in a block (blending, tests, shader constants, samplers,
 * raster) to the device, sending only what is marked as changed. Engine codes go through lookup
 * tables indexed by their low byte; a code without a device value leaves the device's earlier
 * setting in place. Apply checks that the block's device is still the display's, then runs one
 * step per group, and each step clears its own change marks when done. A service holds the block:
 * Create builds it and makes it the global current one, and the other calls do nothing without
 * one.
 */
#include "DspRenderStateDX9.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "DspBaseMainDX9.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"

namespace {

using gpu::RenderState;
using gpu::SamplerState;

// Set by the constructor and cleared by the destructor. It does not own the block; the service
// below does, so nobody may delete through it.
CDspRenderStateDX9* g_Current = nullptr;

// Engine low byte → device value; 0 = no device value (never written).
constexpr std::uint32_t kBlendFactors[16] = {0,
                                             static_cast<std::uint32_t>(gpu::Blend::Zero),
                                             static_cast<std::uint32_t>(gpu::Blend::One),
                                             static_cast<std::uint32_t>(gpu::Blend::SrcColor),
                                             static_cast<std::uint32_t>(gpu::Blend::InvSrcColor),
                                             static_cast<std::uint32_t>(gpu::Blend::SrcAlpha),
                                             static_cast<std::uint32_t>(gpu::Blend::InvSrcAlpha),
                                             static_cast<std::uint32_t>(gpu::Blend::DestColor),
                                             static_cast<std::uint32_t>(gpu::Blend::InvDestColor),
                                             static_cast<std::uint32_t>(gpu::Blend::DestAlpha),
                                             static_cast<std::uint32_t>(gpu::Blend::InvDestAlpha),
                                             static_cast<std::uint32_t>(gpu::Blend::BlendFactor),
                                             static_cast<std::uint32_t>(gpu::Blend::InvBlendFactor),
                                             0,
                                             0,
                                             static_cast<std::uint32_t>(gpu::Blend::SrcAlphaSat)};
// Operations start at code 3 (Add) and end at 7 (Max); codes 0 to 2 yield 0 and are skipped by the
// caller.
constexpr std::uint32_t kBlendOps[8] = {0,
                                        0,
                                        0,
                                        static_cast<std::uint32_t>(gpu::BlendOp::Add),
                                        static_cast<std::uint32_t>(gpu::BlendOp::Subtract),
                                        static_cast<std::uint32_t>(gpu::BlendOp::RevSubtract),
                                        static_cast<std::uint32_t>(gpu::BlendOp::Min),
                                        static_cast<std::uint32_t>(gpu::BlendOp::Max)};
constexpr std::uint32_t kCompares[10] = {0,
                                         0,
                                         static_cast<std::uint32_t>(gpu::Cmp::Never),
                                         static_cast<std::uint32_t>(gpu::Cmp::Always),
                                         static_cast<std::uint32_t>(gpu::Cmp::Equal),
                                         static_cast<std::uint32_t>(gpu::Cmp::NotEqual),
                                         static_cast<std::uint32_t>(gpu::Cmp::Less),
                                         static_cast<std::uint32_t>(gpu::Cmp::GreaterEqual),
                                         static_cast<std::uint32_t>(gpu::Cmp::LessEqual),
                                         static_cast<std::uint32_t>(gpu::Cmp::Greater)};
constexpr std::uint32_t kAddresses[6] = {0,
                                         static_cast<std::uint32_t>(gpu::TextureAddress::Wrap),
                                         static_cast<std::uint32_t>(gpu::TextureAddress::Clamp),
                                         static_cast<std::uint32_t>(gpu::TextureAddress::Border),
                                         static_cast<std::uint32_t>(gpu::TextureAddress::Mirror),
                                         static_cast<std::uint32_t>(gpu::TextureAddress::MirrorOnce)};
// Filter NONE is the device value 0, so filters carry "no value" as −1.
constexpr std::int32_t kNoFilter = -1;
constexpr std::int32_t kFilters[4] = {kNoFilter, static_cast<std::int32_t>(gpu::TextureFilter::None),
                                      static_cast<std::int32_t>(gpu::TextureFilter::Point),
                                      static_cast<std::int32_t>(gpu::TextureFilter::Linear)};
// Replaces kFilters when the anisotropy is above 1: codes 2 and 3 both become Anisotropic, while
// code 1 still gives None.
constexpr std::int32_t kAnisotropicFilters[4] = {kNoFilter,
                                                 static_cast<std::int32_t>(gpu::TextureFilter::None),
                                                 static_cast<std::int32_t>(gpu::TextureFilter::Anisotropic),
                                                 static_cast<std::int32_t>(gpu::TextureFilter::Anisotropic)};
constexpr std::uint32_t kCulls[4] = {0, static_cast<std::uint32_t>(gpu::Cull::None),
                                     static_cast<std::uint32_t>(gpu::Cull::Cw),
                                     static_cast<std::uint32_t>(gpu::Cull::Ccw)};
constexpr std::uint32_t kFills[4] = {0, static_cast<std::uint32_t>(gpu::Fill::Solid),
                                     static_cast<std::uint32_t>(gpu::Fill::Wireframe),
                                     static_cast<std::uint32_t>(gpu::Fill::Point)};

// Looks up the low byte of an engine code and returns `none` when it lies past the table. With the
// 16 blend factors, 0x305 has the low byte 5 and gives SrcAlpha, while 0x10 is 16 and gives
// `none`. Gaps inside a table hold the same "no value" mark, so callers need just one test.
template <std::size_t N, typename T>
T Translate(const T (&table)[N], std::uint32_t code, T none) {
    const std::uint32_t low = code & 0xFF;
    return low < N ? table[low] : none;
}

// Device states are 32-bit integers, so float states travel as their bit pattern, not as a
// converted number: 1.0f is sent as 0x3F800000, not as 1.
std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The texture-stage state of projected texture coordinates.
constexpr std::uint32_t kStageTextureTransformFlags = 24;
constexpr std::uint32_t kTextureTransformProjected = 256;

}  // namespace

// Null before the first block is created and after the service destroys it, so callers must allow
// for that.
CDspRenderState* DspGetRenderState() {
    return g_Current;
}

// Capping both counts at kSamplerSlots keeps the sampler loop inside the slot array, whatever the
// device reports.
CDspRenderStateDX9::CDspRenderStateDX9(gpu::IDspDevice& device, std::uint32_t pixelShaderVersion,
                                       std::uint32_t samplerCount, std::uint32_t stageCount)
    : m_Device(&device),
      m_PixelShaderVersion(pixelShaderVersion),
      m_SamplerCount(std::min(samplerCount, kSamplerSlots)),
      m_StageCount(std::min(stageCount, kSamplerSlots)) {
    g_Current = this;
}

CDspRenderStateDX9::~CDspRenderStateDX9() {
    // A replacement block registers itself before the old one is destroyed. Without this test the
    // old destructor would wipe the pointer to the new block.
    if (g_Current == this) g_Current = nullptr;
}

void CDspRenderStateDX9::Apply() {
    // Nothing happens while the display has no device (or has dropped the one this block was made for).
    const CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    // Returning here leaves all change marks set, so nothing recorded is lost. Without a display
    // object the block's own device is used unchecked against any other.
    if (!m_Device || (display && display->GetDevice() != m_Device)) return;
    // Only the low word holds major and minor version: 0xFFFF0200 becomes 0x200 and passes,
    // 0xFFFF0104 becomes 0x104 and does not.
    const bool level2 = (m_PixelShaderVersion & 0xFFFF) >= 0x200;
    if (blendChanged) ApplyBlend(level2);
    if (testChanged) ApplyTests();
    // Constants and samplers have no group flag to test here; they check their own dirty ranges
    // and slot mask.
    ApplyConstants();
    ApplySamplers(level2);
    if (rasterChanged) ApplyRaster();
}

void CDspRenderStateDX9::ApplyBlend(bool level2) {
    gpu::IDspDevice& d = *m_Device;
    // A code that translates to 0 is not written, so the device keeps the factor from an earlier
    // apply.
    auto setFactor = [&](RenderState state, std::uint32_t code) {
        if (const std::uint32_t value = Translate(kBlendFactors, code, 0u)) d.SetRenderState(state, value);
    };
    auto setOp = [&](RenderState state, std::uint32_t code) {
        if (const std::uint32_t value = Translate(kBlendOps, code, 0u)) d.SetRenderState(state, value);
    };
    if (blendOp == DSP_BLENDOP_OFF) {
        // Factors and operation are left alone when blending is off, since the device ignores them
        // then. DSP_BLENDOP_KEEP takes neither branch and leaves the whole blend setup as it was.
        d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    } else if (blendOp != DSP_BLENDOP_KEEP) {
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        setFactor(RenderState::SrcBlend, srcBlend);
        setFactor(RenderState::DestBlend, destBlend);
        setOp(RenderState::BlendOp, blendOp);
        d.SetRenderState(RenderState::BlendFactor, ToColor(blendColor));
        if (separateAlphaBlend) {
            d.SetRenderState(RenderState::SeparateAlphaBlendEnable, 1);
            setFactor(RenderState::SrcBlendAlpha, srcBlendAlpha);
            setFactor(RenderState::DestBlendAlpha, destBlendAlpha);
            setOp(RenderState::BlendOpAlpha, blendOpAlpha);
        } else {
            // Must be switched off explicitly, or alpha would go on using the separate factors of
            // an earlier apply.
            d.SetRenderState(RenderState::SeparateAlphaBlendEnable, 0);
        }
    }
    // Colour mask and sRGB write follow in every case, even for DSP_BLENDOP_KEEP. The mask is cut
    // to its four channel bits.
    d.SetRenderState(RenderState::ColorWriteEnable, colorWriteMask & 0xF);
    d.SetRenderState(RenderState::SrgbWriteEnable, level2 && colorSpace == 0x802 ? 1u : 0u);
    blendChanged = false;
}

void CDspRenderStateDX9::ApplyTests() {
    gpu::IDspDevice& d = *m_Device;
    if (alphaFunc == DSP_CMP_OFF) {
        d.SetRenderState(RenderState::AlphaTestEnable, 0);
    } else {
        d.SetRenderState(RenderState::AlphaTestEnable, 1);
        if (const std::uint32_t f = Translate(kCompares, alphaFunc, 0u))
            d.SetRenderState(RenderState::AlphaFunc, f);
        // Scales the reference to the device's 0 to 255 range and drops the fraction: 0.5 gives
        // 127.5 and is written as 127, while 2.0 is capped at 255. The test for > 0.0 sends
        // negative values and NaN to 0, which keeps them away from the unsigned conversion.
        const double reference = static_cast<double>(alphaRef) * 255.0;
        d.SetRenderState(RenderState::AlphaRef,
                         reference > 0.0 ? static_cast<std::uint32_t>(std::min(reference, 255.0)) : 0u);
    }
    if (depthFunc == DSP_CMP_OFF) {
        d.SetRenderState(RenderState::ZEnable, 0);
        // With the depth test off, depthWrite is disregarded and writing goes off too.
        d.SetRenderState(RenderState::ZWriteEnable, 0);
    } else {
        d.SetRenderState(RenderState::ZEnable, 1);
        if (const std::uint32_t f = Translate(kCompares, depthFunc, 0u))
            d.SetRenderState(RenderState::ZFunc, f);
        d.SetRenderState(RenderState::ZWriteEnable, depthWrite ? 1u : 0u);
    }
    // Culling shares the testChanged flag with the alpha and depth tests, so a change of cullMode
    // has to set that flag.
    if (const std::uint32_t cull = Translate(kCulls, cullMode, 0u))
        d.SetRenderState(RenderState::CullMode, cull);
    testChanged = false;
}

void CDspRenderStateDX9::ApplyConstants() {
    // The dirty range is half-open: start 4 and end 10 send the six registers 4 to 9 in one call.
    // Equal bounds mean nothing to send.
    if (vertexDirtyStart < vertexDirtyEnd) {
        const std::uint32_t end = std::min(vertexDirtyEnd, kConstantRegisters);
        // After the end is capped, a start beyond the last register would make the unsigned count
        // wrap round to a huge value; this test stops that.
        if (vertexDirtyStart < end)
            m_Device->SetVertexShaderConstantF(vertexDirtyStart, vertexConstants[vertexDirtyStart],
                                               end - vertexDirtyStart);
    }
    vertexDirtyStart = vertexDirtyEnd = 0;
    if (pixelDirtyStart < pixelDirtyEnd) {
        const std::uint32_t end = std::min(pixelDirtyEnd, kConstantRegisters);
        if (pixelDirtyStart < end)
            m_Device->SetPixelShaderConstantF(pixelDirtyStart, pixelConstants[pixelDirtyStart],
                                              end - pixelDirtyStart);
    }
    pixelDirtyStart = pixelDirtyEnd = 0;
}

void CDspRenderStateDX9::ApplySamplers(bool level2) {
    // The texture service must be installed before Apply, because it is dereferenced here even
    // when no slot has changed.
    IDspTextureService& textures = *DspGetDisplayServices().textureService;
    // A change to some texture's own sampler states can affect whichever slot uses that texture,
    // so all 16 slots are written again.
    if (textures.GetSamplerStatesChanged()) changedSamplers = 0xFFFF;
    if (changedSamplers == 0) return;
    gpu::IDspDevice& d = *m_Device;
    for (std::uint32_t j = 0; j < m_SamplerCount; ++j) {
        if (!(changedSamplers & (1u << j))) continue;
        const SDspSamplerSlot& slot = samplers[j];
        SDspTextureBinding binding;
        // A handle without a binding unbinds the sampler and leaves its states untouched.
        if (!textures.GetBinding(slot.texture, binding)) {
            d.SetTexture(j, nullptr);
            continue;
        }
        d.SetTexture(j, binding.texture);
        // The texture either brings its own addressing, filters, anisotropy and border colour or
        // leaves them to the slot; the two sets are not mixed for these.
        const bool own = binding.useOwnSamplerStates;
        const SDspSamplerStates& s = binding.samplerStates;
        auto setAddress = [&](SamplerState state, std::uint32_t code) {
            if (const std::uint32_t value = Translate(kAddresses, code, 0u))
                d.SetSamplerState(j, state, value);
        };
        setAddress(SamplerState::AddressU, own ? s.addressU : slot.addressU);
        setAddress(SamplerState::AddressV, own ? s.addressV : slot.addressV);
        setAddress(SamplerState::AddressW, own ? s.addressW : slot.addressW);
        const std::uint32_t anisotropy = own ? s.maxAnisotropy : slot.maxAnisotropy;
        auto setFilter = [&](SamplerState state, std::uint32_t code) {
            const std::int32_t value = anisotropy > 1 ? Translate(kAnisotropicFilters, code, kNoFilter)
                                                      : Translate(kFilters, code, kNoFilter);
            if (value != kNoFilter) d.SetSamplerState(j, state, static_cast<std::uint32_t>(value));
        };
        setFilter(SamplerState::MinFilter, own ? s.minFilter : slot.minFilter);
        setFilter(SamplerState::MagFilter, own ? s.magFilter : slot.magFilter);
        setFilter(SamplerState::MipFilter, own ? s.mipFilter : slot.mipFilter);
        // An anisotropy of 0 is raised to 1, the lowest value the device accepts.
        d.SetSamplerState(j, SamplerState::MaxAnisotropy, std::max(anisotropy, 1u));
        // The bias comes from the texture's own states alone; otherwise 0 is written, which clears
        // what a previous texture left on this sampler.
        d.SetSamplerState(j, SamplerState::MipMapLodBias, Bits(own ? s.mipLodBias : 0.0f));
        d.SetSamplerState(j, SamplerState::BorderColor, ToColor(own ? s.borderColor : slot.borderColor));
        // There may be fewer texture stages than samplers, so higher samplers skip this state.
        // Writing 0 turns projection off again after a projected texture.
        if (j < m_StageCount)
            d.SetTextureStageState(j, kStageTextureTransformFlags,
                                   own && s.projected ? kTextureTransformProjected : 0u);
        // Either the binding's flag bit or its srgb field is enough, and both count even when the
        // slot supplies the other states.
        const bool srgb = level2 && ((binding.flags & 0x200) != 0 || s.srgb != 0);
        d.SetSamplerState(j, SamplerState::SrgbTexture, srgb ? 1u : 0u);
    }
    // The early return above cannot skip this call: a reported change has already made the mask
    // nonzero. Clearing the mask also drops bits of slots beyond m_SamplerCount.
    textures.ClearSamplerStatesChanged();
    changedSamplers = 0;
}

void CDspRenderStateDX9::ApplyRaster() {
    gpu::IDspDevice& d = *m_Device;
    d.SetRenderState(RenderState::LastPixel, lastPixel);
    if (const std::uint32_t fill = Translate(kFills, fillMode, 0u))
        d.SetRenderState(RenderState::FillMode, fill);
    // Both biases are floats and need their bit patterns; the flags around them are passed as
    // plain integers.
    d.SetRenderState(RenderState::DepthBias, Bits(depthBias));
    d.SetRenderState(RenderState::SlopeScaleDepthBias, Bits(slopeScaledDepthBias));
    d.SetRenderState(RenderState::PointSpriteEnable, pointSprites);
    rasterChanged = false;
}

namespace {

// The display's render-state service: owns the global block from device creation to the next creation or the
// display's end.
class CDspRenderStateService : public IDspRenderStateBlock {
public:
    void Create(gpu::IDspDevice& device, std::uint32_t samplerCount, std::uint32_t stageCount) override {
        const CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
        // The new block is complete before the assignment destroys the old one, so the global
        // pointer moves straight to the new block. Without a display the version is 0, which turns
        // sRGB reads and writes off.
        m_Block = std::make_unique<CDspRenderStateDX9>(
            device, display ? display->GetPixelShaderVersion() : 0u, samplerCount, stageCount);
    }
    void Destroy() override { m_Block.reset(); }
    void ResetToDefaults() override {
        if (m_Block) m_Block->Reset();
    }
    void Apply() override {
        if (m_Block) m_Block->Apply();
    }

private:
    std::unique_ptr<CDspRenderStateDX9> m_Block;
};

}  // namespace

IDspRenderStateBlock& DspRenderStateService() {
    // Built on the first call and kept until the program ends; the block inside comes and goes
    // with Create and Destroy.
    static CDspRenderStateService service;
    return service;
}
