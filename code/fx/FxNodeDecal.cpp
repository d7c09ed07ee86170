/*
 * Adapts two kinds of terrain-related decal to the effect parameter interface. Both take their
 * height field from the effect context when they are built and share one helper for moving and
 * turning, while the remaining ids go to each decal's own material or size. Tracks write through
 * ApplyScalar and ApplyVector, and Update then rebuilds the frame that holds the transform.
 */
#include "FxNodeDecal.h"

#include "FxContext.h"
#include "MatVector3.h"

namespace {
// Both decals are constructed with this size; id 6 changes it later through SetEffectSize.
constexpr float kDecalElementSize = 1.0f;

// Runs inside the constructors' initialiser lists, where the context may be null; the decal base
// then receives a null height field.
const CGeoHeightField* FxDecalHeightField(const SFxContext* context) {
    return context ? context->heightField : nullptr;
}

// Translate, and Rotate about the decal's own Y axis; false for other ids.
bool FxDecalTransform(FxElement::CFrame& frame, CDrwNode& node, std::int32_t id, const CMatVector3& value) {
    if (id == FxElement::Translate) {
        frame.Translate(node, value);
        return true;
    }
    // RotateYOnly restricts the turn to the one axis these decals support.
    if (id == FxElement::Rotate) {
        frame.Rotate(node, value, FxElement::RotateYOnly);
        return true;
    }
    return false;
}
}  // namespace

// ---- decal ----

CFxNodeDecal::CFxNodeDecal(SFxContext* context, const std::string& textureFile, IDrwScene* scene,
                           std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context),
      CTrnDecalNodeDynamic(FxDecalHeightField(context), textureFile, kDecalElementSize, scene, std::move(link)) {
    // The base Describe reports this name, so the texture path has to be stored on the effect side
    // as well.
    SetFileName(textureFile);
}

// Tracks and names are deep-copied by CFxNode. m_Frame is not passed on, so a copy starts with a
// default frame.
CFxNodeDecal::CFxNodeDecal(const CFxNodeDecal& source, IDrwScene* scene)
    : CFxNode(source), CTrnDecalNodeDynamic(source, scene) {}

CFxNodeDecal::~CFxNodeDecal() = default;

std::unique_ptr<CDrwNode> CFxNodeDecal::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeDecal(*this, scene));
}

// Blend mode and texture display go to the material as raw floats, so any conversion to an option
// number happens there and not here.
void CFxNodeDecal::ApplyScalar(std::int32_t id, float value) {
    CTrnDecalDynamicMaterial& material = GetMaterial();
    switch (id) {
        case 5:
            material.alpha = value;
            break;
        case 6:
            SetEffectSize(value);
            break;
        case 8:
            material.SetBlendMode(value);
            break;
        case 55:
            material.SetTextureDisplay(value);
            break;
        case 60:
            material.glowAlpha = value;
            break;
        default:
            break;
    }
}

void CFxNodeDecal::ApplyVector(std::int32_t id, const CMatVector3& value) {
    // A true result means the id was a transform and is finished; of the rest only the colour, id
    // 4, gets through.
    if (FxDecalTransform(m_Frame, *this, id, value) || id != 4) return;
    GetMaterial().colorRGB = {value.x, value.y, value.z};
}

// The listed ids mirror the cases of ApplyScalar and ApplyVector. Scale is absent because the
// decal is sized by id 6.
void CFxNodeDecal::Describe(SFxDescription& description) const {
    description.typeName = "Decal";
    CFxNode::Describe(description);
    FxElement::AppendParameters(description, {0, 1, 4, 5, 60, 6, 8, 55});
}

bool CFxNodeDecal::Update(CDspView&) {
    m_Frame.Rebuild(*this, *this);
    return true;
}

// ---- water decal ----

CFxNodeWaterDecal::CFxNodeWaterDecal(SFxContext* context, const std::string& textureFile, IDrwScene* scene,
                                     std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context),
      CTrnWaterDecalNode(FxDecalHeightField(context), textureFile, kDecalElementSize, scene, std::move(link)) {
    SetFileName(textureFile);
}

CFxNodeWaterDecal::CFxNodeWaterDecal(const CFxNodeWaterDecal& source, IDrwScene* scene)
    : CFxNode(source), CTrnWaterDecalNode(source, scene) {}

CFxNodeWaterDecal::~CFxNodeWaterDecal() = default;

std::unique_ptr<CDrwNode> CFxNodeWaterDecal::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeWaterDecal(*this, scene));
}

// The position in each table is the option number a track supplies, so reordering the entries
// changes what existing effects select.
void CFxNodeWaterDecal::ApplyScalar(std::int32_t id, float value) {
    static constexpr std::uint32_t kTimeAddresses[] = {CTrnWaterDecalMaterial::kTimeRepeat,
                                                       CTrnWaterDecalMaterial::kTimeClamp,
                                                       CTrnWaterDecalMaterial::kTimeClampToTransparency};
    static constexpr EShadowMode kShadowModes[] = {ShadowNone, ShadowCast, ShadowReceive, ShadowCastReceive};
    CTrnWaterDecalMaterial& material = GetMaterial();
    switch (id) {
        case 5:
            material.SetAlpha(value);
            break;
        case 6:
            SetEffectSize(value);
            break;
        case 7:
            material.SetTime(value);
            break;
        case 61: {
            // The range check protects the table index: 1.9 becomes 1 and selects kTimeClamp,
            // while 3 is outside the three entries and keeps the current address mode.
            const std::int32_t choice = FxElement::Truncated(value);
            if (choice >= 0 && choice < 3) material.SetTimeAddress(kTimeAddresses[choice]);
            break;
        }
        case 62: {
            // Same scheme with four entries: 2 selects ShadowReceive, and 4 leaves the shadow mode
            // alone.
            const std::int32_t choice = FxElement::Truncated(value);
            if (choice >= 0 && choice < 4) SetShadowMode(kShadowModes[choice]);
            break;
        }
        default:
            break;
    }
}

void CFxNodeWaterDecal::ApplyVector(std::int32_t id, const CMatVector3& value) {
    // Same filter as in the other decal, but the colour goes through the material's setter instead
    // of a direct field write.
    if (FxDecalTransform(m_Frame, *this, id, value) || id != 4) return;
    GetMaterial().SetColor(value.x, value.y, value.z);
}

// Ids 7, 61 and 62 exist only for this decal; 8, 55 and 60 are left out because ApplyScalar here
// has no case for them.
void CFxNodeWaterDecal::Describe(SFxDescription& description) const {
    description.typeName = "WaterDecal";
    CFxNode::Describe(description);
    FxElement::AppendParameters(description, {0, 1, 4, 5, 6, 7, 61, 62});
}

bool CFxNodeWaterDecal::Update(CDspView&) {
    m_Frame.Rebuild(*this, *this);
    return true;
}
