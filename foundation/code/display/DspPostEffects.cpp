/*
 * Produces a screen glow on a chain of ever smaller render targets, and keeps the effect files
 * loaded for the device. The glow copies the top view's picture into level 0, filters it down the
 * chain, adds the small levels back into the larger ones and draws level 0 over the top view. The
 * steps share the levels, their used regions, one view and one quad, all made with the device;
 * without level 0 they do nothing. AccuLoad has to run first, because it fills level 0 and sets
 * the regions the later steps read.
 */
#include "DspPostEffects.h"

#include <algorithm>
#include <cmath>

#include "BaseAssert.h"
#include "DrwRenderContext.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTextures.h"
#include "DspDevice.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspMesh.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspTexturedMaterialHandler.h"
#include "DspViewDX9.h"

namespace {

constexpr std::uint32_t kGlowFeature = 1u << 5;
constexpr std::uint32_t kColorPass = 1;
// The blur and superposition steps draw with 769 and set the blend state themselves just before
// each draw.
constexpr std::uint32_t kBlendKeep = 769, kBlendDisable = 770;
constexpr std::uint32_t kTargetFlags = DSP_USAGE_SINGLELEVEL | DSP_USAGE_NORESTORE;

struct SEffectFile {
    const char* file;
    const char* technique;
};
// The position in this table is the effect's index in m_Effects and m_Techniques, and
// kTexturedEffects and the gTime lookup rely on it too, so entries cannot be reordered alone.
constexpr SEffectFile kEffectFiles[CDspPostEffects::kEffects] = {
    {"shader/dof.fx", "RenderNoLight1"},      {"shader/DownFilter.fx", "DownSample"},
    {"shader/UpFilter.fx", "UpSample"},       {"shader/HBlur.fx", "HorzTech"},
    {"shader/VBlur.fx", "VertTech"},          {"shader/DOFCombine.fx", "DOFtech"},
    {"shader/BW.fx", "RenderBlackWhite"},     {"shader/EdgeDetect.fx", "EdgeTech"},
    {"shader/EdgeDetectCombine.fx", "EdgeTechCombine"},
};
// The effects whose texture parameters the visualisation sets: dof, DOFCombine, EdgeDetect, EdgeDetectCombine.
constexpr std::uint32_t kTexturedEffects[] = {0, 5, 7, 8};

// A temporary material of the procedures: no depth test or write, no vertex colour, normalised on first draw.
struct SQuadMaterial : CDspTexturedMaterial {
    // rgb must point to three floats. source may be null if the texture is set before the draw, as
    // AccuSuperposition does.
    SQuadMaterial(CDspTexture* source, std::uint32_t blend, std::uint32_t key, const float rgb[3], float a,
                  std::uint32_t mode)
        : CDspTexturedMaterial(source) {
        depthTestOff = true;
        depthWriteOff = true;
        useVertexColor = false;
        normaliseOnFirstDraw = true;
        blendMode = blend;
        renderKeys[0] = key;
        std::copy(rgb, rgb + 3, tint);
        alpha = a;
        displayMode = mode;
    }
};

CDspViewDX9* TopView(CDspBaseMainDX9& display) {
    std::deque<CDspViewDX9*>& stack = display.GetViewStack();
    return stack.empty() ? nullptr : stack.back();
}

// Rounds to nearest, since a region fraction times a size can land just under the whole pixel
// count (399.99997 must give 400). v must not be negative.
std::uint32_t Round(float v) { return static_cast<std::uint32_t>(std::lround(v)); }

// A display that went without our release has deleted its views itself.
bool IsRegistered(const CDspView* view) {
    // Only compares addresses and does not read through the view pointer, which may already be
    // dangling.
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    if (!display) return false;
    TDspHandleTable<IDspRegisteredView*>& views = display->GetViews();
    for (std::int32_t i = views.IterateFirst(); i >= 0; i = views.IterateNext())
        if (views.Get(i) == view) return true;
    return false;
}

}  // namespace

CDspPostEffects::CDspPostEffects() = default;

// For the static service this runs at program exit, when the display may be gone; the release code
// below checks for that.
CDspPostEffects::~CDspPostEffects() {
    ReleaseEffects();
    ReleaseAccumulationTargets();
}

// i must be below kEffects, here and in GetTechniqueName.
const char* CDspPostEffects::GetEffectFile(std::uint32_t i) { return kEffectFiles[i].file; }
const char* CDspPostEffects::GetTechniqueName(std::uint32_t i) { return kEffectFiles[i].technique; }

// ---- device objects ----

void CDspPostEffects::CreateAccumulationTargets(gpu::IDspDevice&) {
    // Dropping the old chain first lets this be called again, for example after the back buffer
    // changed size.
    ReleaseAccumulationTargets();
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    if (!display || display->GetPixelShaderVersion() < 0x200) return;
    std::uint32_t backWidth = 0, backHeight = 0;
    display->GetBackBufferSize(backWidth, backHeight);
    const std::uint32_t b = std::max(backWidth, 1024u), c = std::max(backHeight, 1024u);
    const std::uint32_t format = DspFormatFromD3D(display->GetPresentParameters().backBufferFormat);
    CDspBaseTextures* textures = DspGetTextures();
    for (std::uint32_t i = 0; i < kLevels; ++i) {
        // Each level halves the one before, from at least 1024 down to no less than 4: a 1280x720
        // back buffer gives 1280x1024, 640x512, 320x256 and so on.
        m_Widths[i] = std::max(b >> i, 4u);
        m_Heights[i] = std::max(c >> i, 4u);
        m_Levels[i] = std::make_unique<CDspRendertargetTexture>(m_Widths[i], m_Heights[i], format, kTargetFlags);
        m_Regions[i] = {0.0f, 0.0f, 1.0f, 1.0f};
        const std::int32_t handle = m_Levels[i]->GetHandle();
        // A level the service could not create (already reported) leaves no chain: the procedures do nothing.
        if (handle < 0 || !textures) {
            ReleaseAccumulationTargets();
            return;
        }
        textures->SetOwnSamplerStates(handle, true);
        textures->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, DSP_TEXF_LINEAR);
        textures->SetSamplerState(handle, CDspBaseTextures::SAMPLER_MIPFILTER, DSP_TEXF_NONE);
        // Blur samples that fall outside the texture then read the black border instead of
        // repeating edge pixels. AccuBlur sets this mode again for the level it reads.
        textures->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, DSP_TADDRESS_BORDER);
        textures->SetSamplerColor(handle, CDspBaseTextures::SAMPLER_BORDERCOLOR, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The quad lives with the device: a mesh keeps the display's declaration handle.
    m_Quad = std::make_unique<CDspStreamMesh<SDspVertex_XYZ_Tex1>>();
    m_Quad->SetPrimitiveKind(DSP_PRIM_TRIANGLELIST);
    // Two triangles covering -1..1, which fill the viewport once the view's matrices are reset.
    // SetQuadRegion fills in the texture coordinates and depends on this corner order.
    static constexpr float kCorners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (const auto& corner : kCorners)
        m_Quad->Vertices().push_back(SDspVertex_XYZ_Tex1{corner[0], corner[1], 0, 0, 0, {}});
    m_AccuView = display->CreateView("Accu", -1, 0);
    display->SetAccumulationTarget(m_Levels[0]->GetHandle());
}

void CDspPostEffects::ReleaseAccumulationTargets() {
    // The view goes before the levels, because one of them may still be its render target.
    if (m_AccuView && IsRegistered(m_AccuView)) m_AccuView->Release();
    m_AccuView = nullptr;
    for (auto& level : m_Levels) level.reset();
    m_Quad.reset();
    // Clears the handle so that the display does not keep one of a destroyed target.
    if (CDspBaseMain* display = DspGetDisplay()) display->SetAccumulationTarget(-1);
}

void CDspPostEffects::LoadEffects(gpu::IDspDevice& device) {
    for (std::uint32_t i = 0; i < kEffects; ++i) {
        m_Effects[i].reset();
        m_Techniques[i] = 0;
        // Read from the working directory as written, not through the engine's file system.
        if (gpu::Failed(device.CreateEffectFromFile(kEffectFiles[i].file, m_Effects[i])) || !m_Effects[i]) {
            // A failed file leaves this slot null with technique 0, and the remaining files are
            // still tried.
            m_Effects[i].reset();
            AssertFailedMsg(".\\DspBaseMainDX9.cpp", 1790, "CDspBaseMainDX9::LoadEffects", "fadsadf");
            continue;
        }
        m_Techniques[i] = m_Effects[i]->GetTechniqueByName(kEffectFiles[i].technique);
    }
    // Effect 0 is dof.fx; the parameter stays 0 when that file did not load.
    m_TimeParameter = m_Effects[0] ? m_Effects[0]->GetParameterByName("gTime") : 0;
}

void CDspPostEffects::ReleaseEffects() {
    for (auto& effect : m_Effects) effect.reset();
    m_Techniques.fill(0);
    m_TimeParameter = 0;
}

void CDspPostEffects::SetEffectTexture(std::int32_t textureHandle, const std::string& parameter) {
    SDspTextureBinding binding;
    DspGetDisplayServices().textureService->GetBinding(textureHandle, binding);
    for (const std::uint32_t i : kTexturedEffects) {
        if (!m_Effects[i]) continue;
        // The parameter is looked up in each effect because its handle belongs to that effect.
        m_Effects[i]->SetTexture(m_Effects[i]->GetParameterByName(parameter), binding.texture);
    }
}

// ---- procedures ----

std::int32_t CDspPostEffects::RunPostProcedure(const std::string& name) {
    // The full chain needs the glow feature bit, while the single steps below run without checking
    // it. The result is 0 on every path, also for an unknown name.
    if (name == "glowProcedure") {
        const CDspBaseMain* display = DspGetDisplay();
        if (!display || !(display->GetDisplayParameters().features & kGlowFeature)) return 0;
        AccuLoad();
        AccuBlur();
        AccuSuperposition();
        return AccuReturn(0, kBlendDisable);
    }
    if (name == "accuLoad") return AccuLoad();
    if (name == "accuBlur") {
        AccuBlur();
        return 0;
    }
    if (name == "accuSuperposition") {
        AccuSuperposition();
        return 0;
    }
    if (name == "accuReturn") return AccuReturn(0, kBlendDisable);
    return 0;
}

void CDspPostEffects::SetQuadRegion(const std::array<float, 4>& r) {
    // r is left, top, right, bottom with v running downwards, so the bottom corner (-1, -1) takes
    // r[3]. The rows follow the corner order of m_Quad. The change shows at the next draw, since
    // the mesh streams its vertices each time.
    const float coordinates[6][2] = {{r[0], r[3]}, {r[0], r[1]}, {r[2], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
    std::vector<SDspVertex_XYZ_Tex1>& vertices = m_Quad->Vertices();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].u = coordinates[i][0];
        vertices[i].v = coordinates[i][1];
    }
}

// Aims the accumulation view at the used part of level i and begins it. On false the caller must
// skip both the draw and End.
bool CDspPostEffects::BeginLevel(std::uint32_t i, const std::array<float, 4>& region) {
    m_AccuView->SetRenderTarget(m_Levels[i]->GetHandle(), 0);
    const std::uint32_t width = Round(region[2] * float(m_Widths[i]));
    const std::uint32_t height = std::min(Round(region[3] * float(m_Heights[i])), m_Heights[i]);
    // Viewport y counts from the bottom while the region sits at the top of the texture: 600 used
    // rows of 1024 give y = 424.
    m_AccuView->SetViewport(Round(region[0] * float(m_Widths[i])), m_Heights[i] - height, width, height);
    return m_AccuView->Begin(kColorPass);
}

void CDspPostEffects::DrawQuad(CDspView& view, CDspTexturedMaterial& material) {
    static const CDrwRenderContext plain;
    m_Quad->Render(view, plain, material, nullptr, 0);
}

std::int32_t CDspPostEffects::AccuLoad() {
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    if (!display || !m_Levels[0] || !m_AccuView) return 0;
    CDspViewDX9* top = TopView(*display);
    if (!top || !top->IsBegun()) return 0;

    auto& accu = static_cast<CDspViewDX9&>(*m_AccuView);
    // Until the view counts as cleared, the levels are wiped to black with zero alpha, so the
    // parts outside the picture add no light.
    if (!accu.IsCleared()) {
        const float black[3] = {0.0f, 0.0f, 0.0f};
        for (std::uint32_t i = 0; i < kLevels; ++i) {
            accu.SetRenderTarget(m_Levels[i]->GetHandle(), 0);
            accu.SetViewport(0, 0, m_Widths[i], m_Heights[i]);
            if (!accu.Begin(kColorPass)) continue;
            display->ClearColor(black, 0.0f);
            accu.End();
        }
    }

    const CDspViewport& v = top->GetViewport();
    const auto targetHeight = static_cast<std::int32_t>(top->GetTargetHeight());
    // The viewport counts y from the bottom and the rectangle from the top: target height 768, y
    // 100 and height 600 give rows 68 to 668.
    const gpu::Rect source{static_cast<std::int32_t>(v.x), targetHeight - static_cast<std::int32_t>(v.y + v.height),
                           static_cast<std::int32_t>(v.x + v.width), targetHeight - static_cast<std::int32_t>(v.y)};
    // Same size as the source, so point filtering copies pixel for pixel into the top left corner
    // of level 0.
    const gpu::Rect dest{0, 0, static_cast<std::int32_t>(v.width), static_cast<std::int32_t>(v.height)};
    const std::shared_ptr<gpu::IDspSurface> level0 =
        DspGetDisplayServices().textureService->GetSurface(m_Levels[0]->GetHandle(), 0, 0);
    const gpu::Result r =
        display->GetDevice()->StretchRect(top->GetTargetSurface(), &source, level0, &dest, gpu::TextureFilter::Point);
    if (gpu::Failed(r)) DspFatalError(r, "in CDspBaseMainDX9::AccuLoad()");

    // The used fraction is worked out per level because the shift drops remainders: 800x600 in
    // 1024x1024 is 0.78125 by 0.5859 at level 0, but 25x18 of 32x32, or 0.78125 by 0.5625, at
    // level 5.
    for (std::uint32_t i = 0; i < kLevels; ++i)
        m_Regions[i] = {0.0f, 0.0f, float(std::max(v.width >> i, 4u)) / float(m_Widths[i]),
                        float(std::max(v.height >> i, 4u)) / float(m_Heights[i])};
    // AccuReturn reads the region from the display, not from m_Regions.
    std::copy(m_Regions[0].begin(), m_Regions[0].end(), display->GetAccumulationRegion());
    return 0;
}

// Filters the picture down the chain, each pass reading level i - 1 and writing level i, so the
// passes must run in rising order.
void CDspPostEffects::AccuBlur() {
    CDspBaseMain* display = DspGetDisplay();
    if (!display || !m_Levels[0] || !m_AccuView) return;
    const float color[3] = {1.0f, 1.0625f, 1.125f};
    SQuadMaterial material(m_Levels[0].get(), kBlendKeep, 5120, color, 1.0f, 1025);
    // Clamping is chosen only when the picture in level 0 is exactly 1024x1024 pixels; an 800x600
    // picture gets the border mode.
    const bool whole = Round(m_Regions[0][2] * float(m_Widths[0])) == 1024 &&
                       Round(m_Regions[0][3] * float(m_Heights[0])) == 1024;
    m_BlurAddressMode = whole ? DSP_TADDRESS_CLAMP : DSP_TADDRESS_BORDER;
    CDspBaseTextures* textures = DspGetTextures();
    m_AccuView->ResetMatrices();
    for (std::uint32_t i = 1; i < kLevels; ++i) {
        SetQuadRegion(m_Regions[i - 1]);
        material.displayMode = i == 1 ? 1025 : 1024;
        material.texture = m_Levels[i - 1].get();
        if (textures)
            textures->SetSamplerState(m_Levels[i - 1]->GetHandle(), CDspBaseTextures::SAMPLER_ADDRESS,
                                      m_BlurAddressMode);
        // One texel of the level being read. The four offsets are its diagonal neighbours, which
        // spreads the light a little further at each level.
        const float dx = 1.0f / float(m_Widths[i - 1]), dy = 1.0f / float(m_Heights[i - 1]);
        const float offsets[4][4] = {{-dx, -dy, 0, 0}, {dx, -dy, 0, 0}, {-dx, dy, 0, 0}, {dx, dy, 0, 0}};
        CDspTexturedMaterialHandler::SetAccumulationOffsets(offsets);
        if (!BeginLevel(i, m_Regions[i])) continue;
        // Switches blending off, so the pass replaces what the level held from the frame before.
        if (CDspRenderState* rs = DspGetRenderState()) rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
        DrawQuad(*m_AccuView, material);
        m_AccuView->End();
    }
    std::copy(m_Regions[0].begin(), m_Regions[0].end(), display->GetAccumulationRegion());
}

// Adds level s into level s - 1, from 5 down to 1. The order matters: a level must have received
// all smaller ones before it is read, so that level 0 ends up with the sum. It needs at least six
// levels.
void CDspPostEffects::AccuSuperposition() {
    if (!DspGetDisplay() || !m_Levels[0] || !m_AccuView) return;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    SQuadMaterial material(nullptr, kBlendKeep, 1024, white, 1.0f, 0);
    m_AccuView->ResetMatrices();
    for (std::uint32_t s = 5; s >= 1; --s) {
        const bool last = s == 1;
        SetQuadRegion(m_Regions[s]);
        material.texture = m_Levels[s].get();
        if (last) std::fill(material.tint, material.tint + 3, 1.125f);
        if (!BeginLevel(s - 1, m_Regions[s - 1])) continue;
        if (CDspRenderState* rs = DspGetRenderState()) {
            if (last) {
                // The step into level 0 differs from the others: it uses an inverse destination
                // colour factor and a tint of 1.125.
                rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_INVDESTCOLOR, DSP_BLEND_ONE);
            } else {
                rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
                // For s = 5, 4, 3, 2 this gives k = 2, 3, 4, 5 and f = 1/2, 2/3, 3/4, 4/5.
                const float k = float(7 - s), f = (k - 1.0f) / k;
                rs->SetBlendColor(f, f, f, f);
            }
        }
        DrawQuad(*m_AccuView, material);
        m_AccuView->End();
    }
}

// Draws the used part of level 0 across the top view's viewport. That view must already be begun,
// and it is neither begun nor ended here.
std::int32_t CDspPostEffects::AccuReturn(std::uint32_t displayMode, std::uint32_t blendMode) {
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    if (!display || !m_Levels[0]) return 0;
    CDspViewDX9* top = TopView(*display);
    if (!top || !top->IsBegun()) return 0;
    // The quad needs reset matrices, so the camera is kept and put back for whatever the view
    // draws next.
    const CDspCamera saved = top->GetCamera();
    top->ResetMatrices();
    const float* r = display->GetAccumulationRegion();
    SetQuadRegion({r[0], r[1], r[2], r[3]});
    const float white[3] = {1.0f, 1.0f, 1.0f};
    SQuadMaterial material(m_Levels[0].get(), blendMode, blendMode == kBlendDisable ? 1024 : 5120, white, 1.0f,
                           displayMode);
    DrawQuad(*top, material);
    top->SetCamera(saved);
    return 0;
}

CDspPostEffects& DspPostEffectsService() {
    static CDspPostEffects service;
    return service;
}
