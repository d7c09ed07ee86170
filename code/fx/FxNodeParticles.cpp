/*
 * Routes numbered effect parameters into the settings of two particle nodes, an emitter and a
 * satellite. A value comes in with its id, is offered first to a helper (the atlas for scalars,
 * the frame for vectors) and then to a switch; an id nobody takes is dropped without a signal. The
 * emitter collects changes until Update applies them, while the satellite applies them after each
 * scalar. Both Update methods set the particle system's time before the frame is rebuilt.
 */
#include "FxNodeParticles.h"

#include "FxContext.h"
#include "MatVector3.h"
#include "PtlEmitter.h"
#include "PtlSatellite.h"

namespace {
// Must equal the id that the static parameter table gives "FXVersion".
constexpr std::int32_t kFxVersionParameter = 5;

// The effect's age into the system; a node not yet in an effect keeps its time.
void FxParticlesSetTime(CPtlParticleSystem& system, const SFxContext* context) {
    if (context) system.SetTime(context->currentTime - context->startTime);
}

// The scalar ids emitters and satellites both take; false for any other id.
template <class TSettings>
bool FxParticlesApplySharedScalar(TSettings& s, std::int32_t id, float value) {
    // The ids are row positions in the track parameter table, so 12 is "Start Alpha " there and
    // SetStartAlpha here. Values arrive as floats even for choices and counts, hence the
    // conversions for 22, 34 and 36.
    switch (id) {
        case 12: s.SetStartAlpha(value); return true;
        case 13: s.SetEndAlpha(value); return true;
        case 16: s.SetStartSize(value); return true;
        case 17: s.SetEndSize(value); return true;
        case 18: s.SetStartEndWeight(value); return true;
        case 19: s.SetRandomColor(value); return true;
        case 20: s.SetRandomLuminance(value); return true;
        case 21: s.SetRandomSize(value); return true;
        case 22: s.SetParticleBlendMode(FxElement::Truncated(value)); return true;
        case 31: s.SetRotationSpeed(value); return true;
        case 33: s.SetSpeedFactor(value); return true;
        case 34: s.SetPlaybackMode(FxElement::Truncated(value)); return true;
        case 36: s.SetParticles(FxElement::Floored(value)); return true;
        case 37: s.SetTrailLength(value); return true;
        case 60: s.SetGlowAlpha(value); return true;
        case 63: s.SetHardnessModifier(value); return true;
        default: return false;
    }
}
}  // namespace

// ---- emitter ----

CFxNodeEmitter::CFxNodeEmitter(SFxContext* context, std::int32_t particleCount, const std::string& textureFile,
                               IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context), CPtlEmitterNode(particleCount, textureFile, scene, std::move(link)) {
    SetFileName(textureFile);
}

// The atlas is copied because later shape numbers are split by its division: 10 lands at (0.25,
// 0.125) with 8 cells a side but at (0.5, 0.5) with 4. The frame is not copied; the clone starts
// with a default-constructed one.
CFxNodeEmitter::CFxNodeEmitter(const CFxNodeEmitter& source, IDrwScene* scene)
    : CFxNode(source), CPtlEmitterNode(source, scene), m_Atlas(source.m_Atlas) {}

CFxNodeEmitter::~CFxNodeEmitter() = default;

std::unique_ptr<CDrwNode> CFxNodeEmitter::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeEmitter(*this, scene));
}

void CFxNodeEmitter::SetParameter(const SFxStaticParameter& parameter) {
    // Only an x of exactly 0 selects legacy mode; 0.5 and 1 both switch it off.
    if (parameter.id == kFxVersionParameter) GetEmitter().SetLegacy(parameter.value.x == 0.0f);
}

void CFxNodeEmitter::GetParameter(SFxStaticParameter& parameter) const {
    if (parameter.id != kFxVersionParameter) return;
    // The mode is read back, not the number once set: after 3 was stored this gives 1, in all
    // three components.
    const float v = GetEmitter().IsLegacy() ? 0.0f : 1.0f;
    parameter.value = CMatVector3(v, v, v);
}

void CFxNodeEmitter::ApplyScalar(std::int32_t id, float value) {
    SPtlEmitterSettings& s = GetEmitter().settings;
    // The first taker ends the call. A shape number is placed with the division known at that
    // moment, so 52 has to arrive before 24, 41 and 42; a later division does not move offsets
    // already set.
    if (m_Atlas.Apply(s, id, value) || FxParticlesApplySharedScalar(s, id, value)) return;
    switch (id) {
        case 14: s.SetStartRadiance(value); break;
        case 15: s.SetEndRadiance(value); break;
        case 23: s.SetUseLighting(FxElement::Switch(value)); break;
        case 25: s.SetForce(value); break;
        case 29: s.SetPhaseVariance(value); break;
        case 30: s.SetPhaseStart(value); break;
        case 35: s.SetRandomForceFactor(value); break;
        case 38: s.SetUseRadiance(FxElement::Switch(value) ? 1 : 0); break;
        case 39: s.SetRotationOffset(value); break;
        case 56: s.SetOpticalDensity(value); break;
        case 59: s.SetHDRExponent(value); break;
        default: break;
    }
}

void CFxNodeEmitter::ApplyVector(std::int32_t id, const CMatVector3& value) {
    if (m_Frame.Apply(*this, id, value)) return;
    SPtlEmitterSettings& s = GetEmitter().settings;
    const float v[3] = {value.x, value.y, value.z};
    switch (id) {
        case 10: s.SetStartColor(v); break;
        case 11: s.SetEndColor(v); break;
        case 26: s.SetForceDirection(v); break;
        case 27: s.SetForceVariance(v); break;
        case 28: s.SetForceGravity(v); break;
        case 32: s.SetEmitterGeometry(v); break;
        // One setter serves both colours: false is the start colour (57), true the end colour
        // (58).
        case 57: s.SetEmissiveColor(false, v); break;
        case 58: s.SetEmissiveColor(true, v); break;
        default: break;
    }
}

void CFxNodeEmitter::Describe(SFxDescription& description) const {
    description.typeName = "Emitter";
    CFxNode::Describe(description);
    // Holds each id that the two Apply methods' switches, the shared scalars and the atlas handle,
    // plus 0 to 2. A new case needs its id here as well to be described.
    FxElement::AppendParameters(description, {0,  1,  2,  25, 35, 26, 27, 28, 29, 30, 31, 39, 33, 32,
                                              60, 12, 13, 56, 10, 11, 57, 58, 19, 20, 38, 14, 15, 59,
                                              63, 16, 17, 21, 18, 22, 23, 52, 36, 34, 24, 41, 42, 37});
    AppendStaticParameter(description.staticParameters, kFxVersionParameter);
}

bool CFxNodeEmitter::Update(CDspView&) {
    FxParticlesSetTime(GetSystem(), GetContext());
    m_Frame.Rebuild(*this, *this);
    // Comes last so that settings changed while the frame re-evaluates its tracks take effect in
    // this update, not the next.
    GetEmitter().ApplyChanges();
    return true;
}

// ---- satellite ----

CFxNodeSatellite::CFxNodeSatellite(SFxContext* context, std::int32_t particleCount, const std::string& textureFile,
                                   IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context), CPtlSatelliteNode(particleCount, textureFile, scene, std::move(link)) {
    SetFileName(textureFile);
}

CFxNodeSatellite::CFxNodeSatellite(const CFxNodeSatellite& source, IDrwScene* scene)
    : CFxNode(source), CPtlSatelliteNode(source, scene), m_Atlas(source.m_Atlas) {}

CFxNodeSatellite::~CFxNodeSatellite() = default;

std::unique_ptr<CDrwNode> CFxNodeSatellite::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeSatellite(*this, scene));
}

void CFxNodeSatellite::ApplyScalar(std::int32_t id, float value) {
    SPtlSatelliteSettings& s = GetSatellite().settings;
    // Nested rather than returning early, so that ApplyChanges below runs on every path, even for
    // an id nobody took.
    if (!m_Atlas.Apply(s, id, value) && !FxParticlesApplySharedScalar(s, id, value)) {
        switch (id) {
            case 45: s.SetSynchrony(value); break;
            case 46: s.SetRadius(value); break;
            default: break;
        }
    }
    GetSatellite().ApplyChanges(true);
}

void CFxNodeSatellite::ApplyVector(std::int32_t id, const CMatVector3& value) {
    if (m_Frame.Apply(*this, id, value)) return;
    SPtlSatelliteSettings& s = GetSatellite().settings;
    const float v[3] = {value.x, value.y, value.z};
    switch (id) {
        case 10: s.SetStartColor(v); break;
        case 11: s.SetEndColor(v); break;
        case 32: s.SetEmitterGeometry(v); break;
        case 47: s.SetRadiusWeight(v); break;
        case 48: s.SetPhase(v); break;
        case 49: s.SetFrequency(v); break;
        case 50: s.SetHeightInfluence(v); break;
        case 51: s.SetSineSize(v); break;
        default: break;
    }
}

void CFxNodeSatellite::Describe(SFxDescription& description) const {
    description.typeName = "Satellite";
    CFxNode::Describe(description);
    FxElement::AppendParameters(description, {0,  1,  2,  31, 33, 32, 60, 12, 13, 10, 11, 19, 20, 16, 17, 21, 18,
                                              63, 22, 52, 36, 34, 24, 41, 42, 37, 45, 46, 47, 48, 49, 50, 51});
}

bool CFxNodeSatellite::Update(CDspView&) {
    // No ApplyChanges follows here, unlike in the emitter: ApplyScalar has already made that call.
    FxParticlesSetTime(GetSystem(), GetContext());
    m_Frame.Rebuild(*this, *this);
    return true;
}
