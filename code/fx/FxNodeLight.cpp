/*
 * Drives a point light from effect tracks. Most changes copy the light's current description,
 * alter one part and write the whole back, so the other values survive. Translation goes to
 * m_Frame instead and is applied by Update.
 */
#include "FxNodeLight.h"

#include "MatVector3.h"

namespace {
constexpr std::uint32_t kFxPointLightKind = 2;

// Takes the description by value, so forcing the kind to 2 leaves the caller's object unchanged.
CDrwLightSourcePoint::SParameters FxLightAsPoint(CDrwLightSourcePoint::SParameters description) {
    description.word = kFxPointLightKind;
    return description;
}
}  // namespace

CDrwLightSourcePoint::SParameters CFxNodeLight::DefaultDescription() {
    SParameters description;
    description.color[0] = 1.0f;
    description.color[1] = 0.0f;
    description.color[2] = 1.0f;
    description.word = kFxPointLightKind;
    // Range and intensity start at zero until ids 9 and 40 supply values.
    description.radius = 0.0f;
    description.intensity = 0.0f;
    return description;
}

CFxNodeLight::CFxNodeLight(SFxContext* context, const SParameters& description, IDrwScene* scene,
                           std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context), CDrwLightSourcePoint(FxLightAsPoint(description), scene, std::move(link)) {}

CFxNodeLight::CFxNodeLight(const CFxNodeLight& source, IDrwScene* scene)
    : CFxNode(source), CDrwLightSourcePoint(source, scene) {
    // Writes the source's description again with kind 2, so a copy keeps the same rule as a newly
    // built light.
    CDrwLightSourcePoint::SetParameters(FxLightAsPoint(source.GetParameters()));
}

CFxNodeLight::~CFxNodeLight() = default;

std::unique_ptr<CDrwNode> CFxNodeLight::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeLight(*this, scene));
}

void CFxNodeLight::ApplyScalar(std::int32_t id, float value) {
    SParameters description = GetParameters();
    switch (id) {
        case 9:
            description.radius = value;
            break;
        case 40:
            description.intensity = value;
            break;
        case 59:
            // Goes straight to the light and returns, so the description copied above is not
            // written back over the change. The qualifier names the light's overload, since
            // CFxNode has a SetParameter too.
            CDrwLightSourcePoint::SetParameter(value);
            return;
        default:
            return;
    }
    SetParameters(description);
}

// Rotate and Scale have no branch here, so such tracks leave the light untouched.
void CFxNodeLight::ApplyVector(std::int32_t id, const CMatVector3& value) {
    if (id == FxElement::Translate) {
        m_Frame.Translate(*this, value);
    } else if (id == 4) {
        SParameters description = GetParameters();
        description.color[0] = value.x;
        description.color[1] = value.y;
        description.color[2] = value.z;
        SetParameters(description);
    }
}

void CFxNodeLight::Describe(SFxDescription& description) const {
    description.typeName = "Light";
    CFxNode::Describe(description);
    FxElement::AppendParameters(description, {0, 4, 9, 40, 59});
}

bool CFxNodeLight::Update(CDspView&) {
    m_Frame.Rebuild(*this, *this);
    return true;
}
