#pragma once

#include <cstdint>
#include <functional>

#include "MatVector3.h"

class CDrwRenderContext;
class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspMaterial;
class CDspMaterialDescription;
class CDspRenderState;
class CDspStdTexture;
class CDspView;

// What the special materials share: their texture loading, the main-pass skeleton every kind runs, the type-code
// factory registration and the editor descriptions by type code. GUI thread only.

inline void MtlSet4(float out[4], float a, float b, float c, float d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

// (v · k, 0).
inline void MtlSetScaled(float out[4], const CMatVector3& v, float k) {
    MtlSet4(out, v.x * k, v.y * k, v.z * k, 0.0f);
}

// log2 e as the passes' exponentials take it (exp(x) = exp2(x · log2 e)).
inline constexpr float kMtlLog2E = 1.442695f;

// The texture of the entry tagged `tag` (null when the record has none), loaded with `loadFlags` (512: read as
// sRGB); the entry's value word is the detail bias as a float. Linear filtering and wrap addressing become the
// texture's own sampler states, unless `keepSharedSampling` and the texture was loaded before (a shared texture
// keeps its settings). Owned by the caller.
CDspStdTexture* MtlLoadTexture(const CDspMaterial& material, std::uint32_t tag, bool keepSharedSampling = false,
                               std::uint32_t loadFlags = 512);

// One kind's main pass: its sets and what the skeleton needs from the material.
struct SMtlMainPass {
    CDspGeneratedVertexShader* vertex = nullptr;
    CDspGeneratedPixelShader* pixel = nullptr;
    // By the display's shadow-map quality 0, 1 and 2 (null: that quality draws without a pixel set).
    CDspGeneratedPixelShader* shadow[3] = {nullptr, nullptr, nullptr};
    // Register-map entry of the shadow map in the shadow sets.
    std::uint32_t shadowMapEntry = 0;
    // ORed into the vertex set's result.
    std::uint32_t format = 0;
    std::uint32_t maxPointLights = 8;
    bool alphaTest = false;
    // Binds the kind's textures and writes its pixel constants through the chosen set's map.
    std::function<void(CDspGeneratedPixelShader& pixel)> bind;
};

// The skeleton: nothing at opacity 0 or below (→ 0); the vertex set activated; shadow receiving when the display
// grants shadows and high quality and the context has a shadow map (rows into the vertex set, pixel set by
// quality; a quality outside 0 to 2 sets no pixel set, textures or pixel constants); the pixel set activated and
// bound; then the common render states (blending by opacity, cull 0x703, LESSEQUAL, depth writes from 0.5,
// sRGB writes) and the alpha test (reference 0.5, or half the view's override value when it is on).
// → vertex-set result | format.
std::uint32_t MtlRenderMainPass(CDspView& view, const CDrwRenderContext& context, const SMtlMainPass& pass);
// The skeleton's states by opacity o: blend mode 781 with factor (o, o, o, o) below 1, else no blending; LESSEQUAL
// with depth writes from 0.5; counter-clockwise faces culled.
void MtlApplyOpacityStates(CDspRenderState& rs, float o);

// Registers the special kinds built so far with CDspMaterial::RegisterKind (once; later calls do nothing). Water
// and the cloud material are never read from a stream and are not registered.
void MtlRegisterMaterialKinds();

// Fills the description of the kind of `typeCode` (the display's standard kinds included); a code without a kind
// leaves it untouched. → whether it was filled.
bool DescribeMaterialType(CDspMaterialDescription& description, std::uint16_t typeCode);
