/*
 * Derives what a frame needs from the scattering model: softened light direction, exposed direct
 * and ambient light, fog for a point and the colour factors of the sky dome. Data runs in a loop:
 * UpdateLighting computes exposure and day/night modifiers from the model, BeginTable hands them
 * to the sky table, and Update takes the table's interpolated model back as the current one. The
 * lighting getters return what the last UpdateLighting left, so Update or Reset must run first.
 * AppendDrawInputs mirrors what the two render methods read and has to change along with them.
 */
#include "DrwAtmosphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspTexturedMaterialHandler.h"
#include "DspView.h"
#include "DrwSkyDomeMesh.h"
#include "DrwSkyRadianceTable.h"
#include "MatMatrix43.h"
#include "VisLitEnviroment.h"

namespace {
constexpr float kPi = 3.14159265f;

CMatVector3 MulEach(const CMatVector3& a, const CMatVector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Encodes linear light as its square root. Negative components count as 0, so rounding below zero
// cannot produce NaN.
CMatVector3 SqrtVec(const CMatVector3& v) {
    return {std::sqrt(std::max(v.x, 0.0f)), std::sqrt(std::max(v.y, 0.0f)), std::sqrt(std::max(v.z, 0.0f))};
}

float MaxComponent(const CMatVector3& v) { return std::max({v.x, v.y, v.z}); }
}  // namespace

CDrwAtmosphere::CDrwAtmosphere(std::uint32_t columns, std::uint32_t rows)
    : m_Dome(std::make_unique<CDrwSkyDomeMesh>()), m_Table(std::make_unique<CDrwSkyRadianceTable>(columns, rows)) {}

CDrwAtmosphere::~CDrwAtmosphere() = default;

void CDrwAtmosphere::SetEnvironment(const SVisLitEnviroment& e) {
    m_Model.SetEnvironment(e);
    // Filled by position, not by name: the order here must match the member order of SAdaptation,
    // or values land silently in the wrong field.
    m_Adaptation = {e.dayVisionThreshold,   e.daySkyModifier,      e.dayAmbientModifier,  e.dayDirectModifier,
                    e.daySpare,             e.dayExposureTarget,   e.nightVisionThreshold, e.nightSkyModifier,
                    e.nightAmbientModifier, e.nightDirectModifier, e.nightSpare,          e.nightExposureTarget,
                    e.ambientInfluence,     e.incidenceAtHorizon,  e.ignoreHDRExponents};
    m_Albedo = e.albedo;
    m_FogCoordinates = e.fogCoordinates;
}

// Samples the upper hemisphere in 4 elevation rings of 8 azimuths, 32 directions in all. The raw
// sums are returned so that UpdateLighting can form both a sine-weighted mean and a root mean
// square from one pass.
CDrwAtmosphere::SHemisphereSum CDrwAtmosphere::IntegrateSky(const CDrwScatteringModel& model) {
    SHemisphereSum sum;
    for (int i = 0; i < 4; ++i) {
        // The square crowds the rings towards the horizon: the borders lie at 0°, 5.6°, 22.5°,
        // 50.6° and 90°. The sample direction uses the ring function at i + 0.5, so the lowest
        // ring is sampled at 1.4° and not at its middle.
        auto ring = [](float x) { return x * x * kPi / 2.0f; };
        const float e0 = ring(i / 4.0f), e1 = ring((i + 1) / 4.0f), ec = ring((i + 0.5f) / 4.0f);
        // The cosine differences of the four rings telescope to 1, so the 32 areas add up to 2π.
        const float area = (std::cos(e0) - std::cos(e1)) * kPi / 4.0f;
        const float w = std::clamp(std::sin(ec), 0.0f, 1.0f) * area;
        for (int j = 0; j < 8; ++j) {
            const float az = (j + 0.5f) * kPi / 4.0f;
            const CMatVector3 l =
                model.GetSkyRadiance({std::cos(ec) * std::cos(az), std::sin(ec), std::cos(ec) * std::sin(az)});
            sum.weightedArea += w;
            sum.area += area;
            sum.weightedRadiance += l * w;
            sum.squaredRadiance += MulEach(l, l) * area;
        }
    }
    return sum;
}

// Apart from the model's ambient source, the results go into members. Update runs this on the
// model a table starts from and again on the interpolated one, so nothing here may depend on being
// called once per frame.
void CDrwAtmosphere::UpdateLighting(CDrwScatteringModel& model) {
    const SAdaptation& a = m_Adaptation;
    m_DominantDirection = model.dominantDirection;
    // With the default incidenceAtHorizon of 0.1, dy = 0 gives a height of 0.158 and dy = −0.5
    // still gives 0.046 before normalising, so the light sinks smoothly towards the horizon
    // instead of stopping abruptly.
    const float dy = m_DominantDirection.y;
    // A smooth maximum of dy and 0: the light never comes from below the horizon.
    m_LightDirection =
        CMatVector3(m_DominantDirection.x, (dy + std::sqrt(dy * dy + a.incidenceAtHorizon)) * 0.5f,
                    m_DominantDirection.z)
            .GetNormalized();

    // Below the horizon the dominant light adds nothing to the ground reflection.
    const float up = std::max(dy, 0.0f);
    // Weight of the total light in the brightness estimate: 1 with the light overhead, 0.4 at the
    // horizon.
    const float s = 0.6f * dy + 0.4f;
    m_DominantLightColour = model.dominantLight;
    // Starting from black keeps the result independent of the previous call.
    m_SkyAmbient = {};
    const CMatVector3 tz = model.zenithTransmittance;
    SHemisphereSum sum;
    // Sky and ground light one another, so the ambient is found by repeated substitution. The
    // first round sees only direct light reflected by the ground; later rounds feed the previous
    // sky ambient back in. The zenith transmittance tz divides the source between light scattered
    // in the air (1 − tz) and light returned by the ground (tz).
    for (int round = 0; round < 4; ++round) {
        for (int c = 0; c < 3; ++c)
            model.ambientSource[c] =
                0.7f * ((1.0f - tz[c]) * m_SkyAmbient[c] +
                        tz[c] * m_Albedo[c] * (up * m_DominantLightColour[c] + m_SkyAmbient[c]));
        sum = IntegrateSky(model);
        m_SkyAmbient = sum.weightedArea != 0.0f ? sum.weightedRadiance * (1.0f / sum.weightedArea) : CMatVector3();
    }
    // Uses the sums of the last round. The root mean square gives bright parts of the sky more
    // influence than a plain mean would.
    const CMatVector3 rms = sum.area != 0.0f ? SqrtVec(sum.squaredRadiance * (1.0f / sum.area)) : CMatVector3();

    const CMatVector3 b = model.totalLight * s + rms;
    const float f = m_CloudCover * a.ambientInfluence;
    // h is the brightness the eye adapts to: the strongest channel of the clear-sky estimate,
    // blended towards the cloud light as cover grows.
    const float h = (1.0f - f) * MaxComponent(b) + f * MaxComponent(m_CloudLightColour);
    const float dayScale = std::sqrt(a.dayVisionThreshold * a.dayVisionThreshold + h * h);
    // sd is the share of day vision, from 0 in darkness to nearly 1. With a threshold of 3 and h =
    // 4, dayScale is 5 and sd is 0.8; the default exposure targets then give 0.8 · 1 + 0.2 · 0.1 =
    // 0.82. At h = 0 the divisions are defined only if the thresholds are not zero.
    const float sd = h / dayScale;
    m_ExposureTarget = sd * a.dayExposureTarget + (1.0f - sd) * a.nightExposureTarget;
    m_ExposureProduct = m_ExposureTarget * m_Exposure;
    // Blends the day and night responses by the same share. In the example above the result is 0.8
    // / 5 + 0.2 / 4 = 0.21, as the tiny default night threshold hardly counts. Dim scenes get a
    // larger factor than bright ones.
    m_Normalisation =
        sd / dayScale + (1.0f - sd) / std::sqrt(a.nightVisionThreshold * a.nightVisionThreshold + h * h);
    m_AmbientModifier = sd * a.dayAmbientModifier + (1.0f - sd) * a.nightAmbientModifier;
    m_DirectModifier = sd * a.dayDirectModifier + (1.0f - sd) * a.nightDirectModifier;
    m_SkyModifier = sd * a.daySkyModifier + (1.0f - sd) * a.nightSkyModifier;
    // Without direct light the ratio has no value: the last one stands.
    if (m_DirectModifier != 0.0f) m_SkyToDirect = m_SkyModifier / m_DirectModifier;

    m_DirectLight = m_DominantLightColour * (m_ExposureProduct * m_DirectModifier * m_Normalisation);
    m_DirectLightEncoded = SqrtVec(m_DirectLight);
    m_AmbientColour = m_CloudLightColour * f + m_SkyAmbient * (1.0f - f);
    m_AmbientLight = m_AmbientColour * (m_AmbientModifier * m_Normalisation * m_ExposureProduct);
    m_AmbientLightEncoded = SqrtVec(m_AmbientLight);

    // Sun and moon get their own light, not the dominant one, so both can be drawn whichever of
    // them lights the scene.
    m_SkyObjects.SetBodyLight(CDrwSkyObjects::kSun, model.sunDirection, model.derived.sunLight);
    m_SkyObjects.SetBodyLight(CDrwSkyObjects::kMoon, model.moonDirection, model.derived.moonLight);
}

// Needs modifiers derived from the current m_Model, so UpdateLighting has to run before it. The
// arguments must stay the same as those of IsSettled in Update, or the settled test would compare
// a different sky.
void CDrwAtmosphere::BeginTable() {
    m_Table->Begin(m_Model, m_SkyModifier * m_Normalisation * m_ExposureProduct, m_ExposureProduct);
}

void CDrwAtmosphere::Update() {
    if (!m_Table->IsRunning()) {
        UpdateLighting(m_Model);
        // While the sky's inputs stay the same the finished tables stand: a new one would blend a table into its
        // equal and only move the blend's rounding from frame to frame.
        if (!m_KeepSettledTable ||
            !m_Table->IsSettled(m_Model, m_SkyModifier * m_Normalisation * m_ExposureProduct, m_ExposureProduct))
            BeginTable();
    }
    m_Table->Advance(kUpdateBudget);
    // Replaces the whole model, including what SetEnvironment wrote. The owner therefore sets the
    // environment again before the next Update, or the next table would start from the blend.
    m_Model = m_Table->Interpolate();
    // The lighting must match the interpolated model, not the one the running table was started
    // from.
    UpdateLighting(m_Model);
}

// Unlike Update, this waits for the tables and does not take the interpolated model, so all three
// start from the same m_Model. Two finished ones are needed because the dome blends between two.
void CDrwAtmosphere::Reset() {
    UpdateLighting(m_Model);
    for (int i = 0; i < 2; ++i) {
        BeginTable();
        while (m_Table->IsRunning()) m_Table->Advance(kResetBudget);
    }
    BeginTable();
}

CMatVector3 CDrwAtmosphere::GetExtinction() const { return m_Model.derived.betaR + m_Model.derived.betaM; }

// The override wins over the display; without a display the answer is false, which selects
// square-root encoding.
bool CDrwAtmosphere::IsLinearColour() const {
    if (m_LinearOverride) return *m_LinearOverride;
    const CDspBaseMain* display = DspGetDisplay();
    return display && display->GetColorSpace() == DSP_COLORSPACE_LINEAR;
}

SDrwScattering CDrwAtmosphere::GetScattering(const CMatVector3& v) const {
    const float d = v.Length();
    const CMatVector3& k = m_FogCoordinates;
    // Fog amount as a quadratic in distance. With the default coefficients −1600, 0 and 0.2 it
    // stays at or below 0 up to a distance of about 89 and reaches 400 at 100.
    const float c = k.x + k.y * d + k.z * d * d;
    // Written as a negation so that NaN also ends here. The point is then left unchanged: full
    // extinction factor, nothing added.
    if (!(c > 0.0f)) return {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    SDrwScattering out;
    out.extinction = ExpVec3(GetExtinction() * -c);
    const float azimuth = std::atan2(v.z, v.x);
    const float elevation = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    const CMatVector3 s = m_Table->Lookup(azimuth, elevation) * m_ExposureProduct;
    const CMatVector3 in = IsLinearColour() ? s : SqrtVec(s);
    // The sky colour is limited to 1 and then weighted by what the air removed, per channel. A
    // near point gets little of it, while a far one whose extinction goes to 0 fades into the sky
    // behind it.
    for (int ch = 0; ch < 3; ++ch) out.inScattered[ch] = std::min(in[ch], 1.0f) * (1.0f - out.extinction[ch]);
    return out;
}

// The fields hold other quantities than in GetScattering: the extinction coefficient itself rather
// than a factor, and the table's radiance without exposure or encoding. The direction need not be
// normalised, since only its angles are used.
SDrwScattering CDrwAtmosphere::GetFogAndSkyColour(const CMatVector3& direction) const {
    const float azimuth = std::atan2(direction.z, direction.x);
    const float elevation =
        std::atan2(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
    return {GetExtinction(), m_Table->Lookup(azimuth, elevation)};
}

CMatVector3 CDrwAtmosphere::EncodeColour(const CMatVector3& colour) const {
    return SqrtVec(colour * (m_Normalisation * m_ExposureProduct * m_SkyModifier));
}

CMatVector3 CDrwAtmosphere::GetDirectLight(const CMatVector3& up, float altitude) const {
    return m_Model.GetDirectLight(up, altitude);
}

std::array<float, 3> CDrwAtmosphere::GetDistanceCoefficients() const {
    return {m_FogCoordinates.x, m_FogCoordinates.y, m_FogCoordinates.z};
}

std::array<float, 2> CDrwAtmosphere::GetDomeColourFactors() const {
    // The two slots after the current one in the ring of three hold the finished tables. With slot
    // 2 current, slot 0 is the older and slot 1 the newest.
    const std::uint32_t slot = m_Table->GetSlot();
    const bool linear = IsLinearColour();
    auto factor = [&](std::uint32_t s) {
        // Corrects for exposure that has changed since the table's own. Encoded colours are square
        // roots, so they scale by the root of the ratio: 0.25 gives 0.5 encoded and 1 linear.
        const float ratio = m_ExposureProduct / m_Table->GetExposure(s);
        return linear ? 4.0f * ratio : std::min(std::sqrt(ratio), 1.0f);
    };
    return {factor((slot + 1) % 3), factor((slot + 2) % 3)};
}

void CDrwAtmosphere::RenderSkyDome(CDspView& view, const CDrwRenderContext& context) {
    const float p = m_Table->GetProgress();
    const std::array<float, 2> factors = GetDomeColourFactors();
    CDspTexturedMaterial& material = m_Table->GetMaterial();
    // Cross-fade: progress 0 shows only the older table, and the newest takes over as progress
    // nears 1. The values are written into the table's own material just before drawing.
    for (int c = 0; c < 3; ++c) {
        material.tint[c] = factors[0] * (1.0f - p);
        material.secondTint[c] = factors[1] * p;
    }
    material.alpha = view.IsGlowEnabled() ? 1.0f : 0.0f;
    material.useVertexColor = false;
    view.SetWorldMatrix(CMatMatrix43());
    m_Dome->Render(view, context, material, nullptr, 0);
}

void CDrwAtmosphere::RenderSkyObjects(CDspView& view) {
    // The star shader colours each star by the light the air lets through at its elevation.
    float table[CDspTexturedMaterialHandler::kGradientEntries][4];
    // Entry i belongs to the argument i / 16. AppendDrawInputs samples the same points, so both
    // loops must change together.
    for (std::uint32_t i = 0; i < CDspTexturedMaterialHandler::kGradientEntries; ++i) {
        const CMatVector3 t = m_Model.GetTransmittance(float(i) / 16.0f);
        table[i][0] = t.x;
        table[i][1] = t.y;
        table[i][2] = t.z;
        table[i][3] = 1.0f;
    }
    CDspTexturedMaterialHandler::SetSkyGradient(table);
    m_SkyObjects.Render(view, m_SkyModifier * m_ExposureProduct * m_Normalisation);
}

namespace {
// Copies the object representation. A pointer contributes its address, not what it points to.
template <typename T>
void AppendBytes(std::vector<std::uint8_t>& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The length goes first so that neighbouring texts cannot be confused: "ab", "c" and "a", "bc"
// give different bytes.
void AppendText(std::vector<std::uint8_t>& out, const std::string& text) {
    AppendBytes(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}
}  // namespace

bool CDrwAtmosphere::IsDomeOpaque(const CDrwRenderContext& context) const {
    // The dome is a closed sphere around the eye, nearer than the sky objects at infinity.
    return m_Table->GetMaterial().blendMode == CDspRenderState::BLENDMODE_DISABLE && context.opacity == 1.0f;
}

// The output serves as a comparison key. An input the render methods read but this omits would let
// a changed picture pass for an unchanged one.
void CDrwAtmosphere::AppendDrawInputs(std::vector<std::uint8_t>& out, const CDspView& view,
                                      const CDrwRenderContext& context, bool objects, bool dome) const {
    AppendBytes(out, view.IsGlowEnabled());
    AppendBytes(out, view.GetGlowParameters());
    AppendBytes(out, view.GetPassKind());
    const CDspBaseMain* display = DspGetDisplay();
    AppendBytes(out, display ? display->GetColorSpace() : 0u);
    if (objects) {
        for (std::uint32_t i = 0; i < CDspTexturedMaterialHandler::kGradientEntries; ++i)
            AppendBytes(out, m_Model.GetTransmittance(float(i) / 16.0f));
        AppendBytes(out, m_SkyModifier * m_ExposureProduct * m_Normalisation);
        const CDrwSkyObjects::SStars& stars = m_SkyObjects.GetStars();
        AppendBytes(out, stars.radiance);
        AppendBytes(out, stars.rotation);
        AppendBytes(out, stars.texture.get());
        AppendText(out, stars.settings.texture);
        for (std::uint32_t i = 0; i < CDrwSkyObjects::kBodies; ++i) {
            const CDrwSkyObjects::SSkyBody& body = m_SkyObjects.GetBody(i);
            AppendBytes(out, body.direction);
            AppendBytes(out, body.colour);
            AppendBytes(out, body.halfSize);
            AppendBytes(out, body.modifier);
            AppendBytes(out, body.texture.get());
            AppendText(out, body.settings.texture);
        }
    }
    if (dome) {
        // Progress and factors stand in for the material's tints, which are set only while drawing
        // and would still be those of the last draw here.
        AppendBytes(out, m_Table->GetProgress());
        AppendBytes(out, GetDomeColourFactors());
        const CDspTexturedMaterial& material = m_Table->GetMaterial();
        AppendBytes(out, material.texture);
        AppendBytes(out, material.skyTexture);
        AppendBytes(out, material.blendMode);
        AppendBytes(out, material.displayMode);
        AppendBytes(out, material.flags);
        AppendBytes(out, material.depthTestOff);
        AppendBytes(out, material.depthWriteOff);
        AppendBytes(out, material.alphaTestReference);
        // The texels themselves are compared too, because a texture handle tells which texture is
        // used but not what it contains.
        for (std::uint32_t index = 0; index < 2; ++index) {
            const std::vector<std::uint32_t>& texels = m_Table->GetEncoded(index);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(texels.data());
            out.insert(out.end(), bytes, bytes + texels.size() * sizeof(std::uint32_t));
        }
        AppendBytes(out, context.colorFactor);
        AppendBytes(out, context.secondFactor);
        AppendBytes(out, context.opacity);
        AppendBytes(out, context.inScattering);
    }
}
