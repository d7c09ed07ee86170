/*
 * Writes engine-coded device state into one cached block and records which parts of it differ from
 * before. The setters compare before they store, so a repeated value leaves the group's changed
 * flag or the slot's bit alone, while the shader-constant setters copy without comparing and widen
 * a dirty range. Blend modes arrive by two routes: a plain copy of a table row, or an adaptation
 * that also rewrites the draw's colours so the mode can be faded. Nothing here calls the device or
 * clears a flag outside the constructor and Reset, so changes pile up until the block's consumer
 * takes them.
 */
#include "DspRenderState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "MatVector4.h"

namespace {

// The factor codes of a blend-mode row that has none are stored as "zero", which the device can take.
const CDspRenderState::SBlendModeRow kBlendModes[16] = {
    {DSP_BLENDOP_KEEP, DSP_BLEND_ZERO, DSP_BLEND_ZERO, ""},
    {DSP_BLENDOP_KEEP, DSP_BLEND_ZERO, DSP_BLEND_ZERO, ""},
    {DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ZERO, "Disable"},
    {DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE, "Add"},
    {DSP_BLENDOP_ADD, DSP_BLEND_SRCALPHA, DSP_BLEND_ONE, ""},
    {DSP_BLENDOP_ADD, DSP_BLEND_INVDESTCOLOR, DSP_BLEND_ONE, "Add soft"},
    {DSP_BLENDOP_REVSUBTRACT, DSP_BLEND_ONE, DSP_BLEND_ONE, "Subtract"},
    {DSP_BLENDOP_REVSUBTRACT, DSP_BLEND_SRCALPHA, DSP_BLEND_ONE, ""},
    {DSP_BLENDOP_ADD, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO, "Multiply"},
    {DSP_BLENDOP_ADD, DSP_BLEND_DESTCOLOR, DSP_BLEND_SRCCOLOR, ""},
    {DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_SRCALPHA, ""},
    {DSP_BLENDOP_ADD, DSP_BLEND_SRCALPHA, DSP_BLEND_INVSRCALPHA, "Blend"},
    {DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_INVSRCALPHA, ""},
    {DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, ""},
    {DSP_BLENDOP_MIN, DSP_BLEND_ONE, DSP_BLEND_ONE, "Min"},
    {DSP_BLENDOP_MAX, DSP_BLEND_ONE, DSP_BLEND_ONE, "Max"},
};

// Keeps one contiguous range [start, end), so two separate writes also cover the gap between them:
// [4, 8) widened by 2 registers at 20 becomes [4, 22).
void Widen(std::uint32_t& start, std::uint32_t& end, std::uint32_t first, std::uint32_t count) {
    if (count == 0) return;
    // An empty range has to be replaced, not merged. From the reset state 0, 0, a merge with 2
    // registers at 10 would give [0, 12) instead of [10, 12).
    if (start >= end) {
        start = first;
        end = first + count;
    } else {
        start = std::min(start, first);
        end = std::max(end, first + count);
    }
}

// The result tells whether the field changed. Callers combine several results with |= because ||
// would skip the remaining assignments after the first change. A NaN never equals itself, so
// storing one counts as a change each time.
template <typename T>
bool Assign(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

const CDspRenderState::SBlendModeRow* CDspRenderState::GetBlendModeRow(std::uint32_t mode) {
    // The range test comes first because the subtraction below is unsigned and the table has
    // exactly 16 rows.
    if (mode < BLENDMODE_FIRST || mode > BLENDMODE_LAST) return nullptr;
    return &kBlendModes[mode - BLENDMODE_FIRST];
}

CDspRenderState::CDspRenderState() {
    Reset();
}

CDspRenderState::~CDspRenderState() = default;

void CDspRenderState::Reset() {
    separateAlphaBlend = false;
    srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = DSP_BLEND_ZERO;
    blendOp = blendOpAlpha = DSP_BLENDOP_OFF;
    std::fill(std::begin(blendColor), std::end(blendColor), 1.0f);
    colorWriteMask = DSP_COLORWRITE_ALL;
    colorSpace = 0x801;
    // The flags are raised even if the fields already held their defaults, since a reset says
    // nothing about what the device currently holds.
    blendChanged = true;

    alphaFunc = DSP_CMP_OFF;
    alphaRef = 0.0f;
    depthFunc = DSP_CMP_LESSEQUAL;
    depthWrite = true;
    cullMode = DSP_CULL_CCW;
    testChanged = true;

    std::memset(vertexConstants, 0, sizeof vertexConstants);
    std::memset(pixelConstants, 0, sizeof pixelConstants);
    // Both ranges end up empty, so zeroing the registers does not by itself mark any of them
    // dirty.
    vertexDirtyStart = vertexDirtyEnd = pixelDirtyStart = pixelDirtyEnd = 0;

    // One bit for each of the 16 sampler slots.
    changedSamplers = 0xFFFF;
    for (SDspSamplerSlot& slot : samplers) slot = SDspSamplerSlot{};

    lastPixel = 0;
    depthBias = slopeScaledDepthBias = 0.0f;
    fillMode = DSP_FILL_SOLID;
    pointSprites = 0;
    rasterChanged = true;
}

// The separate alpha factors and alpha operation are not touched here. They keep the values of an
// earlier soft add, and `separate` tells whether they count.
void CDspRenderState::SetBlendFields(std::uint32_t operation, std::uint32_t source, std::uint32_t destination,
                                     bool separate) {
    bool changed = Assign(blendOp, operation);
    changed |= Assign(srcBlend, source);
    changed |= Assign(destBlend, destination);
    changed |= Assign(separateAlphaBlend, separate);
    if (changed) blendChanged = true;
}

void CDspRenderState::SetBlend(std::uint32_t operation, std::uint32_t source, std::uint32_t destination) {
    SetBlendFields(operation, source, destination, false);
}

// Mode 779, for example, is row 11 and gives add with source alpha and inverse source alpha. Modes
// 768 and 769 are the "keep" rows and return early. Unlike SetBlendMode, this neither fades nor
// changes a draw colour.
void CDspRenderState::ApplyBlendMode(std::uint32_t mode) {
    const SBlendModeRow* row = GetBlendModeRow(mode);
    if (!row || row->operation == DSP_BLENDOP_KEEP) return;
    SetBlendFields(row->operation, row->source, row->destination, false);
}

void CDspRenderState::SetBlendColor(float r, float g, float b, float a) {
    const float diff = std::fabs(blendColor[0] - r) + std::fabs(blendColor[1] - g) +
                       std::fabs(blendColor[2] - b) + std::fabs(blendColor[3] - a);
    // The sum of absolute differences is zero only when all four channels match. A NaN channel
    // makes the test fail, so the colour is stored and flagged again.
    if (diff == 0.0f) return;
    blendColor[0] = r;
    blendColor[1] = g;
    blendColor[2] = b;
    blendColor[3] = a;
    blendChanged = true;
}

void CDspRenderState::SetColorWriteMask(std::uint32_t mask) {
    // Write mask and colour space share the blend group's flag, so changing either marks the whole
    // group.
    if (Assign(colorWriteMask, mask)) blendChanged = true;
}

void CDspRenderState::SetColorSpace(std::uint32_t space) {
    if (Assign(colorSpace, space)) blendChanged = true;
}

void CDspRenderState::SetAlphaTest(std::uint32_t function, float reference) {
    bool changed = Assign(alphaFunc, function);
    changed |= Assign(alphaRef, reference);
    if (changed) testChanged = true;
}

void CDspRenderState::SetDepthTest(std::uint32_t function, bool write) {
    bool changed = Assign(depthFunc, function);
    changed |= Assign(depthWrite, write);
    if (changed) testChanged = true;
}

void CDspRenderState::SetCullMode(std::uint32_t mode) {
    if (Assign(cullMode, mode)) testChanged = true;
}

void CDspRenderState::SetDepthBias(float bias, float slopeScaledBias) {
    bool changed = Assign(depthBias, bias);
    changed |= Assign(slopeScaledDepthBias, slopeScaledBias);
    if (changed) rasterChanged = true;
}

void CDspRenderState::SetFillMode(std::uint32_t mode) {
    if (Assign(fillMode, mode)) rasterChanged = true;
}

void CDspRenderState::SetPointSprites(std::uint32_t on) {
    if (Assign(pointSprites, on)) rasterChanged = true;
}

void CDspRenderState::SetTexture(std::uint32_t slot, std::int32_t handle) {
    if (slot >= kSamplerSlots) return;
    // Slot 3, for example, sets bit 8 of the mask. Bits are only added, so changes to several
    // slots accumulate.
    if (Assign(samplers[slot].texture, handle)) changedSamplers |= 1u << slot;
}

void CDspRenderState::SetSamplerAddress(std::uint32_t slot, std::uint32_t u, std::uint32_t v,
                                        std::uint32_t w) {
    if (slot >= kSamplerSlots) return;
    SDspSamplerSlot& s = samplers[slot];
    bool changed = Assign(s.addressU, u);
    changed |= Assign(s.addressV, v);
    changed |= Assign(s.addressW, w);
    if (changed) changedSamplers |= 1u << slot;
}

void CDspRenderState::SetSamplerFilter(std::uint32_t slot, std::uint32_t minFilter, std::uint32_t magFilter,
                                       std::uint32_t mipFilter, std::uint32_t maxAnisotropy) {
    if (slot >= kSamplerSlots) return;
    SDspSamplerSlot& s = samplers[slot];
    bool changed = Assign(s.minFilter, minFilter);
    changed |= Assign(s.magFilter, magFilter);
    changed |= Assign(s.mipFilter, mipFilter);
    changed |= Assign(s.maxAnisotropy, maxAnisotropy);
    if (changed) changedSamplers |= 1u << slot;
}

void CDspRenderState::SetSamplerBorderColor(std::uint32_t slot, const float rgba[4]) {
    if (slot >= kSamplerSlots) return;
    // `rgba` must point to four readable floats; they are compared as a set and copied into the
    // slot, so the pointer is not kept.
    if (std::equal(rgba, rgba + 4, samplers[slot].borderColor)) return;
    std::copy(rgba, rgba + 4, samplers[slot].borderColor);
    changedSamplers |= 1u << slot;
}

void CDspRenderState::SetVertexConstants(std::uint32_t first, const float* data, std::uint32_t count) {
    // This check also protects the subtraction below, which would wrap for a start beyond 256.
    // With first 250 and count 10, six registers are copied and the last four dropped.
    if (first >= kConstantRegisters) return;
    count = std::min(count, kConstantRegisters - first);
    std::memcpy(vertexConstants[first], data, count * 4 * sizeof(float));
    // The range widens even if the copied values equal the old ones; constants are not compared.
    Widen(vertexDirtyStart, vertexDirtyEnd, first, count);
}

void CDspRenderState::SetPixelConstants(std::uint32_t first, const float* data, std::uint32_t count) {
    if (first >= kConstantRegisters) return;
    count = std::min(count, kConstantRegisters - first);
    std::memcpy(pixelConstants[first], data, count * 4 * sizeof(float));
    Widen(pixelDirtyStart, pixelDirtyEnd, first, count);
}

// For code that has written the register array directly: it clamps and widens like the setter but
// copies nothing.
void CDspRenderState::MarkVertexConstantsDirty(std::uint32_t first, std::uint32_t count) {
    if (first >= kConstantRegisters) return;
    Widen(vertexDirtyStart, vertexDirtyEnd, first, std::min(count, kConstantRegisters - first));
}

void CDspRenderState::MarkPixelConstantsDirty(std::uint32_t first, std::uint32_t count) {
    if (first >= kConstantRegisters) return;
    Widen(pixelDirtyStart, pixelDirtyEnd, first, std::min(count, kConstantRegisters - first));
}

bool CDspRenderState::SetBlendMode(std::uint32_t mode, float f, float k, float s, CMatVector4& c,
                                   CMatVector4& o) {
    // A weighted brightness of the incoming colour. The weights add up to 1, so white gives 1 and
    // (0.8, 0.4, 0.4) gives 0.55. It feeds the alpha results below and must be taken before `c` is
    // overwritten.
    const float l = (c.x + c.y) * 0.375f + c.z * 0.25f;
    const CMatVector4 in = c;  // products use the colour as it was on entry
    switch (mode) {
        case BLENDMODE_DISABLE:
            // At full strength no blending is needed. Otherwise the constant factor mixes source
            // and destination: f = 0.25 takes a quarter of the source and three quarters of what
            // is already there.
            if (f == 1.0f) {
                SetBlendFields(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ZERO, false);
            } else {
                SetBlendFields(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, false);
                SetBlendColor(f, f, f, f);
            }
            c = {in.x * s, in.y * s, in.z * s, in.w * k};
            return true;
        case BLENDMODE_ADD:
            SetBlendFields(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_ONE, false);
            // The fade sits in the blend factor, so the destination keeps its full weight and f =
            // 0 adds nothing.
            SetBlendColor(f, f, f, l * f * k);
            c = {in.x * s, in.y * s, in.z * s, in.w * s};
            o = {};
            return true;
        case BLENDMODE_ADDSOFT: {
            // Assigned field by field because SetBlendFields does not reach the alpha factors. The
            // casts give both arguments of Assign the same type, which its single template
            // parameter requires.
            bool changed = Assign(blendOp, static_cast<std::uint32_t>(DSP_BLENDOP_ADD));
            changed |= Assign(srcBlend, static_cast<std::uint32_t>(DSP_BLEND_BLENDFACTOR));
            changed |= Assign(destBlend, static_cast<std::uint32_t>(DSP_BLEND_INVSRCCOLOR));
            changed |= Assign(separateAlphaBlend, true);
            changed |= Assign(srcBlendAlpha, static_cast<std::uint32_t>(DSP_BLEND_BLENDFACTOR));
            changed |= Assign(destBlendAlpha, static_cast<std::uint32_t>(DSP_BLEND_ONE));
            changed |= Assign(blendOpAlpha, static_cast<std::uint32_t>(DSP_BLENDOP_ADD));
            if (changed) blendChanged = true;
            // The draw's colour plus offset moves into the blend factor, and `c` then carries only
            // fade times brightness. The offset must be read here, before it is reset below.
            SetBlendColor(in.x + o.x, in.y + o.y, in.z + o.z, l * f * k);
            c.x = c.y = c.z = f * s;
            o = {};
            return true;
        }
        case BLENDMODE_SUBTRACT:
            // Reverse subtract takes the source times f away from the destination. The colour
            // passes through unchanged, so brightness has no effect in this mode.
            SetBlendFields(DSP_BLENDOP_REVSUBTRACT, DSP_BLEND_BLENDFACTOR, DSP_BLEND_ONE, false);
            SetBlendColor(f, f, f, l * f * k);
            o = {};
            return true;
        case BLENDMODE_MULTIPLY:
            SetBlendFields(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCCOLOR, false);
            // The old offset becomes the source factor, so it has to be saved before `o` is
            // replaced. If a draw forms texture × C + O, a texel t yields f × (1 − t), and the
            // destination is weighted by 1 − f + f × t: at f = 0 it stays as it was, at f = 1 it
            // is multiplied by t.
            SetBlendColor(o.x, o.y, o.z, o.w);
            c = {-f, -f, -f, -f * k};
            o = {f, f, f, f};
            return true;
        case 780:
            SetBlendFields(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCALPHA, false);
            // The offset's alpha goes into the blend factor's alpha first and is then cleared.
            SetBlendColor(1.0f, 1.0f, 1.0f, l * k + o.w);
            c = {in.x * s, in.y * s, in.z * s, in.w * f};
            o.w = 0.0f;
            return true;
        case BLENDMODE_MIN:
        case BLENDMODE_MAX: {
            const SBlendModeRow& row = kBlendModes[mode - BLENDMODE_FIRST];
            SetBlendFields(row.operation, row.source, row.destination, false);
            // Minimum and maximum ignore blend factors, so the fade must go into the colours. For
            // minimum, the offset rises by (1 − f) of the colour: f = 0.5 with red 0.6 adds 0.3.
            // For maximum, the colour is scaled down towards black instead.
            if (mode == BLENDMODE_MIN) {
                c.w = l * k;
                o = {o.x + (1.0f - f) * in.x, o.y + (1.0f - f) * in.y, o.z + (1.0f - f) * in.z,
                     o.w + (1.0f - f) * l};
            } else {
                c = {in.x * f * s, in.y * f * s, in.z * f * s, l * f * k};
                o.w = 0.0f;
            }
            return false;
        }
        default:
            // Modes without a case, such as 779, leave blend state and both colours as they were.
            return true;
    }
}

std::uint32_t CDspRenderState::ToColor(float r, float g, float b, float a) {
    auto channel = [](float v) -> std::uint32_t {
        const double scaled = std::trunc(static_cast<double>(v) * 255.0);
        if (!(scaled > 0.0)) return 0;  // negative values and NaN
        // The upper bound is tested while the value is still a double, because converting an
        // out-of-range value to an integer is undefined.
        return scaled >= 255.0 ? 255u : static_cast<std::uint32_t>(scaled);
    };
    // Alpha takes the top byte and blue the lowest: (1, 0.5, 0, 1) becomes 0xFFFF7F00, as 127.5
    // truncates to 127.
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

std::uint32_t CDspRenderState::ToColor(const float rgba[4]) {
    return ToColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}
