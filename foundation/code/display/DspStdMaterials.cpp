/*
 * Builds the standard materials from a stream or from code, describes their editable properties,
 * and forwards their colour pass to an exchangeable set of handlers. A stream constructor lets the
 * base class read first, then looks up colours, textures and numbers by tag and unpacks the flag
 * bits. RenderColor passes the material itself to the installed set, where the overload for its
 * type does the drawing. The installed pointer is shared by all these materials, so replacing it
 * redirects every later draw.
 */
#include "DspStdMaterials.h"

#include "BaseStream.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerSet.h"
#include "DspTexture.h"

namespace {

// Stands in for the real handlers when nothing should be drawn: each overload ignores its
// arguments and returns 0, the value the real handlers also give for a skipped draw.
class CDspNullStdMaterialHandlers : public IDspStdMaterialHandlers {
public:
    std::uint32_t Render(CDspView&, CDspStdMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
    std::uint32_t Render(CDspView&, CDspSingleColorMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
    std::uint32_t Render(CDspView&, CDspMonoColorMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
    std::uint32_t Render(CDspView&, CDspVertexColorMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
    std::uint32_t Render(CDspView&, CDspTexturedMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
    std::uint32_t Render(CDspView&, CDspFontMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
    std::uint32_t Render(CDspView&, CDspDebugMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
};

// Returns a reference to the pointer so that the setter can assign through it. The static is
// initialised on the first call, so the built-in set is there without any set-up order between
// source files.
IDspStdMaterialHandlers*& InstalledHandlers() {
    static IDspStdMaterialHandlers* installed = &DspStdMaterialHandlerSet();
    return installed;
}

// The constructors look values up under these tags and Describe publishes the same ones, so the
// two uses must stay in step.
constexpr std::uint32_t kDiffuse = DspTag("dffs");
constexpr std::uint32_t kSpecular = DspTag("spcl");
constexpr std::uint32_t kCustom1 = DspTag("cst1");

// Material textures sample with their own settings: linear filtering, wrapped.
void UseMaterialSampling(CDspTexture& texture) {
    texture.UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap);
}

}  // namespace

// Null reinstalls the built-in set, so the stored pointer does not become null and the getter can
// dereference it unchecked. The set is not owned here: it must outlive its time as the installed
// one. The returned pointer lets a caller put the previous set back.
IDspStdMaterialHandlers* SetDspStdMaterialHandlers(IDspStdMaterialHandlers* handlers) {
    IDspStdMaterialHandlers* previous = InstalledHandlers();
    InstalledHandlers() = handlers ? handlers : &DspStdMaterialHandlerSet();
    return previous;
}

IDspStdMaterialHandlers& DspGetStdMaterialHandlers() { return *InstalledHandlers(); }

// The object has no state, so one instance can serve all callers.
IDspStdMaterialHandlers& DspNullStdMaterialHandlers() {
    static CDspNullStdMaterialHandlers none;
    return none;
}

// An unknown type code gives null and reads nothing from the stream. Font and debug materials have
// no case here and so also give null.
std::unique_ptr<CDspMaterial> DspCreateStandardMaterial(std::uint16_t typeCode, CBaseStreamInput& in) {
    switch (typeCode) {
    case CDspStdMaterial::kType: return std::make_unique<CDspStdMaterial>(in);
    case CDspSingleColorMaterial::kType: return std::make_unique<CDspSingleColorMaterial>(in);
    case CDspMonoColorMaterial::kType: return std::make_unique<CDspMonoColorMaterial>(in);
    case CDspVertexColorMaterial::kType: return std::make_unique<CDspVertexColorMaterial>(in);
    case CDspTexturedMaterial::kType: return std::make_unique<CDspTexturedMaterial>(in);
    default: return nullptr;
    }
}

// ---- standard diffuse ----

CDspStdMaterial::CDspStdMaterial(CBaseStreamInput& in) : CDspMaterial(in, 1024) {
    std::string name;
    std::uint32_t textureValue = 0;
    if (FindTexture(kDiffuse, name, textureValue)) {
        // The object belongs to this material from here on; the destructor deletes it unless
        // borrowed is set.
        texture = new CDspStdTexture(name, static_cast<float>(textureValue), 512);
        UseMaterialSampling(*texture);
    }
    FindColor(kDiffuse, diffuse[0], diffuse[1], diffuse[2]);
    FindColor(kSpecular, second[0], second[1], second[2]);
    // A second pointer to the same texture, not a second owner, so the destructor must not delete
    // it as well.
    alphaTexture = texture;
    alphaTest = flags & 1;
    cobweb = (flags >> 16) & 1;
    // Cobweb takes precedence over alpha test: flags 0x10001 set both, and the key is 5120.
    renderKeys[0] = cobweb ? 5120 : alphaTest ? 2048 : 1024;
}

CDspStdMaterial::~CDspStdMaterial() {
    if (!borrowed) delete texture;
}

std::uint32_t CDspStdMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                           const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    // The static type of *this selects the overload, which is why each material class repeats this
    // call instead of inheriting it.
    return DspGetStdMaterialHandlers().Render(view, *this, context, data, passArgument);
}

void CDspStdMaterial::Describe(CDspMaterialDescription& d) const {
    d.name = "Standard Diffuse";
    d.vertexFormat = 0x20801;
    d.AddTexture("Diffuse Map [M]", kDiffuse);
    d.AddAlphaTestFlag();
    // 0x10000 is bit 16, the bit the stream constructor shifts down for cobweb.
    d.AddFlag("Enable cobweb mode", 0x10000, 0);
}

// ---- single colour ----

CDspSingleColorMaterial::CDspSingleColorMaterial(const float rgb[3], std::uint32_t depthTestOffValue)
    : CDspSingleColorMaterial(rgb, 1.0f, depthTestOffValue) {}

// An alpha below 1 selects key 5120 instead of 1024, the same key that cobweb and blended textured
// materials use.
CDspSingleColorMaterial::CDspSingleColorMaterial(const float rgb[3], float alphaValue, std::uint32_t depthTestOffValue)
    : CDspMaterial(alphaValue < 1.0f ? 5120u : 1024u), depthTestOff(depthTestOffValue), alpha(alphaValue) {
    // One colour is split so that the two shares add up to it: a component of 0.5 gives 0.4
    // diffuse and 0.1 specular.
    for (int c = 0; c < 3; ++c) {
        diffuse[c] = 0.8f * rgb[c];
        specular[c] = 0.2f * rgb[c];
    }
}

CDspSingleColorMaterial::CDspSingleColorMaterial(CBaseStreamInput& in) : CDspMaterial(in, 1024) {
    FindColor(kDiffuse, diffuse[0], diffuse[1], diffuse[2]);
    FindColor(kSpecular, specular[0], specular[1], specular[2]);
    // The tag kCustom1 carries alpha for this material, matching the entry in Describe.
    FindFloat(kCustom1, alpha);
}

std::uint32_t CDspSingleColorMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                   const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    return DspGetStdMaterialHandlers().Render(view, *this, context, data, passArgument);
}

void CDspSingleColorMaterial::Describe(CDspMaterialDescription& d) const {
    d.name = "Single Color";
    d.vertexFormat = 0x801;
    d.AddColor("Diffuse", kDiffuse);
    d.AddColor("Specular", kSpecular);
    d.AddFloat("Alpha", kCustom1, 0.0f, 0.0f, 0.0f);
}

// ---- mono colour ----

CDspMonoColorMaterial::CDspMonoColorMaterial(const float rgb[3], std::uint32_t depthTestOffValue)
    : CDspMaterial(1024u), depthTestOff(depthTestOffValue), monoColor{rgb[0], rgb[1], rgb[2], 1.0f} {}

CDspMonoColorMaterial::CDspMonoColorMaterial(CBaseStreamInput& in) : CDspMaterial(in, 1024) {
    // Three components are read; the code constructor above sets the fourth to 1 itself.
    FindColor(kDiffuse, monoColor[0], monoColor[1], monoColor[2]);
}

std::uint32_t CDspMonoColorMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    return DspGetStdMaterialHandlers().Render(view, *this, context, data, passArgument);
}

void CDspMonoColorMaterial::Describe(CDspMaterialDescription& d) const {
    d.name = "Mono Color";
    d.vertexFormat = 1;
    d.AddColor("Color", kDiffuse);
}

// ---- vertex colour ----

CDspVertexColorMaterial::CDspVertexColorMaterial(CBaseStreamInput& in) : CDspMaterial(in, 1024) {}

std::uint32_t CDspVertexColorMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                   const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    return DspGetStdMaterialHandlers().Render(view, *this, context, data, passArgument);
}

// The material has no properties of its own to edit, so name and vertex format are all there is to
// describe.
void CDspVertexColorMaterial::Describe(CDspMaterialDescription& d) const {
    d.name = "Vertex Color";
    d.vertexFormat = 0x28001;
}

// ---- textured ----

CDspTexturedMaterial::CDspTexturedMaterial(const std::string& fileName) : CDspMaterial(1024u), owned(true) {
    // owned is already true from the initialiser list, so the destructor will delete this texture.
    texture = new CDspStdTexture(fileName, 0.0f, 0);
    UseMaterialSampling(*texture);
    alphaTexture = texture;
}

CDspTexturedMaterial::CDspTexturedMaterial(CDspTexture* borrowedTexture)
    : CDspMaterial(1024u), texture(borrowedTexture) {
    // The caller keeps ownership of a borrowed texture, and its sampling settings are left as they
    // are.
    alphaTexture = texture;
}

CDspTexturedMaterial::CDspTexturedMaterial(CBaseStreamInput& in) : CDspMaterial(in, 1024) {
    // Without an integer in the stream the mode is 770, listed as "Disable" in Describe.
    blendMode = integers.empty() ? 770u : integers[0];
    renderKeys[0] = blendMode == 770 ? 1024 : 5120;
    std::string name;
    std::uint32_t textureValue = 0;
    if (FindTexture(kDiffuse, name, textureValue)) {
        texture = new CDspStdTexture(name, static_cast<float>(textureValue), 0);
        UseMaterialSampling(*texture);
        // Set just when a texture was created, so the destructor has something of its own to
        // delete.
        owned = true;
    }
    alphaTexture = texture;
    depthWriteOff = (flags >> 17) & 1;
    useVertexColor = (flags >> 16) & 1;
    // The first float counts as glow alpha for subKind 1 alone; other kinds, or an empty list,
    // give 0.
    glowAlpha = subKind == 1 && !floats.empty() ? floats[0].value : 0.0f;
    // The blend mode is kept as read until the first draw, so code that inspects it earlier sees
    // the stream's value.
    normaliseOnFirstDraw = true;
    // Must follow the assignment of renderKeys[0], which this call may change from 1024 to 2048.
    SetAlphaReference((flags & 1) ? 0.5f : 0.0f);
}

CDspTexturedMaterial::~CDspTexturedMaterial() {
    if (owned) delete texture;
}

// Moves the render key between plain (1024) and alpha-tested (2048) as the reference becomes
// positive or zero. A blended material with key 5120 keeps its key and changes just the reference.
void CDspTexturedMaterial::SetAlphaReference(float reference) {
    alphaTestReference = reference;
    if (renderKeys[0] == 1024 && reference > 0.0f)
        renderKeys[0] = 2048;
    else if (renderKeys[0] == 2048 && reference == 0.0f)
        renderKeys[0] = 1024;
}

void CDspTexturedMaterial::Normalise() {
    if (!normaliseOnFirstDraw) return;
    // Modes below 768 are a compact numbering that is shifted into the range used elsewhere: 2
    // becomes 771. The shift comes first so that the special cases below also catch shifted
    // values: 10 becomes 779 and then 780 with display mode 1.
    if (blendMode < 768) blendMode += 769;
    if (blendMode == 779) {
        blendMode = 780;
        displayMode = 1;
    } else if (blendMode == 772) {
        blendMode = 771;
        displayMode = 1;
    }
    // Materials made from a file name or a borrowed texture do not set this flag in their
    // constructors, unlike those from a stream.
    normaliseOnFirstDraw = false;
}

std::uint32_t CDspTexturedMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    // Has to come before the handler call, which receives the material with its final blend and
    // display modes.
    Normalise();
    return DspGetStdMaterialHandlers().Render(view, *this, context, data, passArgument);
}

void CDspTexturedMaterial::Describe(CDspMaterialDescription& d) const {
    d.name = "Textured";
    d.option = 1;
    d.vertexFormat = 0x28001;
    d.AddTexture("Texture", kDiffuse);
    d.AddFloat("Glow alpha", kCustom1, 0.0f, 1.0f, 0.0f);
    d.AddEnum("Blend Mode", 0, 0, 0);
    // The listed modes are all above 768, so Normalise does not shift them. "Blend" is stored as
    // 779 and turns into 780 with display mode 1 at the first draw.
    static const std::pair<const char*, std::uint32_t> kBlend[] = {{"Disable", 770}, {"Add", 771},     {"Add soft", 773},
                                                                   {"Blend", 779},   {"Max", 783},     {"Min", 782},
                                                                   {"Multiply", 776}, {"Subtract", 774}};
    for (const auto& [name, mode] : kBlend) d.AddEnumOption(name, mode);
    d.AddEnum("Display Mode", 0, 0, 0);
    d.AddEnumOption("default", 0);
    d.AddEnumOption("premultiply", 1);
    d.AddAlphaTestFlag();
    // The masks here and below are bits 16 and 17, which the stream constructor reads into
    // useVertexColor and depthWriteOff.
    d.AddFlag("Use Vertex Color", 0x10000, 0);
    d.AddFlag("Disable depth write", 0x20000, 0);
}

// ---- font and debug ----

std::uint32_t CDspFontMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                            const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    // Goes through the installed set like the others, so the null set silences text as well.
    return DspGetStdMaterialHandlers().Render(view, *this, context, data, passArgument);
}

std::uint32_t CDspDebugMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                             const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    return DspGetStdMaterialHandlers().Render(view, *this, context, data, passArgument);
}
