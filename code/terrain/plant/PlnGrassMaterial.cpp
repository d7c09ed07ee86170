/*
 * Loads the texture of a grass layer and sets up the device for drawing its blades. Each draw
 * picks a matching pair of vertex and pixel programs by shadow support and quality, then combines
 * three sources of constants: light from the render context, blade size, wind and fade from the
 * layer's parameters, and shadow and light mapping from the terrain. The terrain and its display
 * may be absent, in which case zero mappings and null ground textures are used. A device below
 * pixel shader 2.0 draws no grass.
 */
#include "PlnGrassMaterial.h"

#include <cmath>
#include <cstring>
#include <set>

#include "BaseTimer.h"
#include "DbgLogger.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspShadowMap.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FsPath.h"
#include "MatMatrix44.h"
#include "PlnGrassShaders.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "TrnShaderParameters.h"

namespace {

// Tested against the display's feature bits; grass receives shadows only if this bit is set and
// the context supplies a shadow texture.
constexpr std::uint32_t kGrassShadowFeature = 0x4;
constexpr std::uint32_t kFilter = 0x603;   // linear
constexpr std::uint32_t kAddress = 0x502;  // clamp

using TrnShaderParameters::BindPS;
using TrnShaderParameters::Column;
using TrnShaderParameters::WritePS;
using TrnShaderParameters::WriteVS;

// Said once per path and run: every layer and every rebuild of a layer makes its material anew.
void ReportMissingTexture(const std::string& path) {
    static std::set<std::string> reported;
    if (!reported.insert(path).second) return;
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "PLN",
                                        "Grass texture \"%s\" could not be loaded; its blades are not drawn",
                                        path.c_str());
}

}  // namespace

CPlnGrassMaterial::CPlnGrassMaterial(const std::string& texturePath, CTrnMain* terrain)
    : CDspMaterial(kRenderFlags), m_Terrain(terrain) {
    const CFsPath path(texturePath);
    // The directory has to be registered first, since the texture is then requested by file name
    // and extension alone.
    if (CDspBaseTextures* service = DspGetTextures()) service->SetSearchPath(path.GetDrive() + path.GetDirectory(), 1);
    m_Texture = std::make_unique<CDspStdTexture>(path.GetFileTitle() + path.GetExtension(), 0.0f, 512);
    // A negative handle marks a failed load. Without a texture service nothing could load at all,
    // so neither the warning nor the substitute is made then.
    if (m_Texture->GetHandle() < 0 && DspGetTextures()) {
        // Without its texture a blade would sample opaque black; a clear texel lets the alpha test drop it.
        ReportMissingTexture(texturePath);
        m_Texture = std::make_unique<CDspStdTexture>(1u, 1u, DSP_FMT_A8R8G8B8);
        SDspTextureLock lock;
        if (m_Texture->Lock(lock)) {
            // Four bytes are the whole image, one texel of 8 bits each for alpha, red, green and
            // blue.
            std::memset(lock.bits, 0, 4);
            m_Texture->Unlock();
        }
    }
    // The sampler states come after the possible replacement, so they apply to the texture that is
    // finally kept.
    if (CDspBaseTextures* service = DspGetTextures()) {
        service->SetOwnSamplerStates(m_Texture->GetHandle(), true);
        service->SetSamplerState(m_Texture->GetHandle(), CDspBaseTextures::SAMPLER_FILTER, kFilter);
        service->SetSamplerState(m_Texture->GetHandle(), CDspBaseTextures::SAMPLER_ADDRESS, kAddress);
    }
    // Also set after the replacement, because a pointer taken earlier would refer to the destroyed
    // first texture.
    alphaTexture = m_Texture.get();
}

CPlnGrassMaterial::~CPlnGrassMaterial() = default;

// The first two components form a line over distance d, x·d + y = (fadeStart − d) / range. With a
// start of 20 and an end of 60 they are -0.025 and 0.5, giving 0 at distance 20 and -1 at 60. The
// two distances must differ, as their difference is the divisor.
std::array<float, 4> CPlnGrassMaterial::FadeConstant(const SPlnGrassParameters& p) {
    const float range = p.fadeEnd - p.fadeStart;
    return {-1.0f / range, p.fadeStart / range, p.fadeThird, 0.0f};
}

// The first component is a phase in radians, so the frequency counts full cycles per unit of time:
// 0.5 at time 3 is one and a half cycles, about 9.42.
std::array<float, 4> CPlnGrassMaterial::WindConstant(const SPlnGrassParameters& p, float time) {
    return {time * p.windFrequency * kTwoPi, p.windAmplitude, 0.0f, 0.0f};
}

std::uint32_t CPlnGrassMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                             const CDspMaterialDynamicData*, std::uint32_t) {
    const CDspBaseMain* display = DspGetDisplay();
    if (!display || display->GetPixelShaderVersion32() < 0x200) return 0;
    CDspRenderState* state = DspGetRenderState();
    if (!state) return 0;
    CPlnGrassMaterialHandler& handler = CPlnGrassMaterialHandler::GetInstance();

    const bool linear = display->GetColorSpace() == DSP_COLORSPACE_LINEAR;
    float light[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 3; ++c) {
        const float v = context.objectBlock[1][c];
        // The context's light is taken as linear; for other colour spaces the square root encodes
        // it, so 0.25 becomes 0.5. Clamping at 0 keeps a negative component from turning into NaN.
        light[c] = linear ? v : std::sqrt(std::max(v, 0.0f));
    }
    const float direction[4] = {context.objectBlock[0][0], context.objectBlock[0][1], context.objectBlock[0][2], 0.0f};
    const float ambient[4] = {context.objectBlock[2][0], context.objectBlock[2][1], context.objectBlock[2][2], 0.0f};

    const bool shadows =
        (display->GetDisplayParameters().features & kGrassShadowFeature) && context.shadowTexture;
    const std::int32_t mode = DspShadowMapQuality();
    // The unshadowed pair is the default and also covers any quality value other than 0, 1 or 2.
    // The two pointers must change together, because later steps compare them with the handler's
    // programs to decide which shadow parameters to write.
    CDspTableVertexShader* vs = &handler.vsGrassNoShadow;
    CDspTablePixelShader* ps = &handler.psGrassNoShadow;
    if (shadows && (mode == 0 || mode == 1)) {
        vs = &handler.vsGrass;
        ps = &handler.psGrass;
    } else if (shadows && mode == 2) {
        vs = &handler.vsGrass;
        ps = &handler.psGrassHiShadow;
    }
    DspActivateWithoutFeatures(*vs);
    ps->Activate();

    const SPlnGrassParameters& p = m_Parameters;
    const float size[4] = {p.bladeWidth, p.bladeHeight, 0.0f, 0.0f};
    const std::array<float, 4> wind = WindConstant(p, CBaseTimer::GetInstance().GetTotalTime());
    const std::array<float, 4> fade = FadeConstant(p);
    const CMatMatrix43& camera = view.GetCamera().GetCameraMatrix();
    const CMatVector3 right = camera.GetRow(0), up = camera.GetRow(1);
    const float rightRow[4] = {right.x, right.y, right.z, 0.0f};
    const float upRow[4] = {up.x, up.y, up.z, 0.0f};
    WriteVS(*vs, "LightColor", light);
    WriteVS(*vs, "LightDirection", direction);
    WriteVS(*vs, "BladeSize", size);
    WriteVS(*vs, "Wind", wind.data());
    WriteVS(*vs, "Fade", fade.data());
    WriteVS(*vs, "CameraRight", rightRow);
    WriteVS(*vs, "CameraUp", upRow);

    // The ground's own maps, mapped from world x and z the way the terrain maps its grid, so the blades take the
    // light and sun shadow of the ground under them.
    const CTrnDisplay* ground = m_Terrain ? m_Terrain->GetDisplay() : nullptr;
    // Zero defaults let the writes below run without a terrain too, so that no mapping from an
    // earlier draw stays in effect.
    float columns[4][4] = {};
    float normalMapping[4] = {}, lightMapping[4] = {};
    float blend[4] = {};
    if (ground) {
        // Slots 0 and 1 hold the previous sun-shadow matrix, slots 2 and 3 the current one; the
        // parameter writes below rely on this order.
        Column(ground->GetPreviousSunShadowMatrix(), 0, columns[0]);
        Column(ground->GetPreviousSunShadowMatrix(), 1, columns[1]);
        Column(ground->GetSunShadowMatrix(), 0, columns[2]);
        Column(ground->GetSunShadowMatrix(), 1, columns[3]);
        // An empty map gives a factor of 0 rather than a division by zero.
        const float w = ground->GetMapWidth() > 0 ? 1.0f / float(ground->GetMapWidth()) : 0.0f;
        const float h = ground->GetMapHeight() > 0 ? 1.0f / float(ground->GetMapHeight()) : 0.0f;
        // World position times this factor is a map coordinate: with cells of size 2 and a map 256
        // wide the factor is 1/512, so x = 256 falls on 0.5.
        const float sx = w * ground->GetInvCellSizeX(), sz = h * ground->GetInvCellSizeZ();
        normalMapping[0] = sx, normalMapping[1] = sz;
        // The light map uses the same scale plus half a texel, 0.5/256 for a map 256 wide, while
        // the normal map gets no such offset.
        lightMapping[0] = sx, lightMapping[1] = sz, lightMapping[2] = 0.5f * w, lightMapping[3] = 0.5f * h;
        // The progress fills all four components, so the pixel program finds the same value in
        // whichever it reads.
        blend[0] = blend[1] = blend[2] = blend[3] = ground->GetSunShadowProgress();
    }
    WriteVS(*vs, "PreviousColumn0", columns[0]);
    WriteVS(*vs, "PreviousColumn1", columns[1]);
    WriteVS(*vs, "CurrentColumn0", columns[2]);
    WriteVS(*vs, "CurrentColumn1", columns[3]);
    WriteVS(*vs, "NormalMapMapping", normalMapping);
    WriteVS(*vs, "LightMapMapping", lightMapping);
    // Only the shadowed vertex program is given the shadow rows, four floats of the matrix each.
    if (vs == &handler.vsGrass)
        for (int i = 0; i < 4; ++i) WriteVS(*vs, "ShadowRow" + std::to_string(i), &context.shadowMatrix[4 * i]);

    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    WritePS(*ps, "SunColor", light);
    WritePS(*ps, "SunDirection", direction);
    WritePS(*ps, "Ambient", ambient);
    WritePS(*ps, "ShadowBlend", blend);
    WritePS(*ps, "AlphaK0", zero);
    WritePS(*ps, "AlphaK1", zero);
    BindPS(*ps, "Blade", m_Texture.get());
    // A null is bound explicitly when there is no ground, instead of leaving the stage as the
    // previous draw set it.
    BindPS(*ps, "SunShadow", ground ? ground->GetSunShadowTexture() : nullptr);
    BindPS(*ps, "LightMap", ground ? ground->GetLightMap() : nullptr);
    BindPS(*ps, "NormalMap", ground ? ground->GetNormalMap() : nullptr);
    // Any program other than the unshadowed one was chosen with shadows on, so the context's
    // shadow texture is known to be non-null here.
    if (ps != &handler.psGrassNoShadow) BindPS(*ps, "ShadowMap", context.shadowTexture);

    // With blending off, the pixel program's output replaces the target. The separate alpha test
    // is off as well, which leaves it to the program to drop clear pixels.
    state->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
    state->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    state->SetCullMode(DSP_CULL_CCW);
    // The state is linear whatever the display's colour space; that space affects only the light
    // colour computed above.
    state->SetColorSpace(DSP_COLORSPACE_LINEAR);
    return kVertexFormat;
}
