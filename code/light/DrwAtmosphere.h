#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "DrwScatteringModel.h"
#include "DrwSkyObjects.h"
#include "IDrwAtmosphere.h"

class CDrwRenderContext;
class CDrwSkyDomeMesh;
class CDrwSkyRadianceTable;
class CDspView;
struct SVisLitEnviroment;

// The sky and light object of a visualisation: owns the scattering model, the sky objects, the dome and the
// sky radiance table, and derives the softened light direction, the day/night-adapted and exposed direct and
// ambient light, the sky ambient with ground feedback, and the fog of any eye-relative point. The owner sets
// the model's environment, the adaptation block, albedo, fog coordinates and exposure each frame, then calls
// Update (or Reset after a device reset). GUI thread only.
class CDrwAtmosphere final : public IDrwAtmosphere {
public:
    // Adaptation block: copied from the lit environment as a whole.
    struct SAdaptation {
        float dayVisionThreshold = 3.0f;
        float daySkyModifier = 1.0f;
        float dayAmbientModifier = 1.0f;
        float dayDirectModifier = 1.0f;
        float daySpare = 1.0f;
        float dayExposureTarget = 1.0f;
        float nightVisionThreshold = 1.0e-5f;
        float nightSkyModifier = 1.0f;
        float nightAmbientModifier = 1.0f;
        float nightDirectModifier = 1.0f;
        float nightSpare = 1.0f;
        float nightExposureTarget = 0.1f;
        float ambientInfluence = 0.0f;
        float incidenceAtHorizon = 0.1f;
        bool ignoreHDRExponents = false;
    };
    // Accumulator of the sky integration.
    struct SHemisphereSum {
        float weightedArea = 0.0f;  // Sw: Σ sin(e)·area
        float area = 0.0f;          // Sa
        CMatVector3 weightedRadiance;  // Σ sin(e)·area·L
        CMatVector3 squaredRadiance;   // Σ area·L²
    };

    static constexpr std::uint64_t kUpdateBudget = 500000;
    static constexpr std::uint64_t kResetBudget = 1000000;

    // The sky table gets `columns` azimuths (a power of two) and `rows` elevations.
    CDrwAtmosphere(std::uint32_t columns = 64, std::uint32_t rows = 32);
    ~CDrwAtmosphere() override;
    CDrwAtmosphere(const CDrwAtmosphere&) = delete;
    CDrwAtmosphere& operator=(const CDrwAtmosphere&) = delete;

    // The per-frame step: starts a new sky table when none runs (unless the finished ones already hold this
    // sky), advances it under kUpdateBudget ticks, takes the table's interpolated model and derives the
    // lighting from it.
    void Update();
    // Full recomputation: two finished tables of the current state and a third under way.
    void Reset();
    // Off: Update begins a new table whenever none runs, even while the three it holds are finished tables of
    // the same sky (for tests comparing pictures; on by default).
    void SetKeepSettledTable(bool on) { m_KeepSettledTable = on; }
    bool IsKeepSettledTable() const { return m_KeepSettledTable; }
    // The lighting derivation from `model`; writes the model's ambient source.
    void UpdateLighting(CDrwScatteringModel& model);
    static SHemisphereSum IntegrateSky(const CDrwScatteringModel& model);

    // Copies of the environment the owner makes each frame: scattering inputs, adaptation block, albedo and
    // fog coordinates.
    void SetEnvironment(const SVisLitEnviroment& environment);

    // IDrwAtmosphere.
    CMatVector3 GetDirectLight(const CMatVector3& up, float altitude) const override;
    SDrwScattering GetFogAndSkyColour(const CMatVector3& direction) const override;
    CMatVector3 EncodeColour(const CMatVector3& colour) const override;
    SDrwScattering GetScattering(const CMatVector3& viewToPoint) const override;
    std::array<float, 3> GetDistanceCoefficients() const override;
    std::array<float, 2> GetExposureFactors() const override { return {m_Normalisation, m_SkyModifier}; }
    CMatVector3 GetDirection() const override { return m_LightDirection; }
    // No light record of its own: intensity 1 and the direct light as its colour.
    float GetLightIntensity() const override { return 1.0f; }
    CMatVector3 GetLightColour() const override { return m_DirectLight; }
    // Linear when the display's colour space is linear (or as forced by SetLinearColour).
    bool IsLinearColour() const override;
    float GetIntensityBase() const override { return 1.0f; }
    float GetIntensity() const override { return 1.0f; }
    float GetIntensityFactor() const override { return 1.0f; }

    // Draws the dome with the sky table's material around the camera.
    void RenderSkyDome(CDspView& view, const CDrwRenderContext& context);
    // Stars, sun and moon.
    void RenderSkyObjects(CDspView& view);
    // Whether RenderSkyDome with `context` overwrites every pixel of a view, whatever it held (blending off).
    bool IsDomeOpaque(const CDrwRenderContext& context) const;
    // Appends the bytes of everything RenderSkyObjects (objects) and RenderSkyDome (dome) read besides the
    // view's camera: the same bytes draw the same pixels through the same camera into the same target.
    void AppendDrawInputs(std::vector<std::uint8_t>& out, const CDspView& view, const CDrwRenderContext& context,
                          bool objects, bool dome) const;
    // The dome material's colour factors for the older and the newest table (in that order).
    std::array<float, 2> GetDomeColourFactors() const;

    // For tests and tools: overrides the display's colour space; nullopt follows the display again.
    void SetLinearColour(std::optional<bool> linear) { m_LinearOverride = linear; }

    CDrwScatteringModel& GetModel() { return m_Model; }
    const CDrwScatteringModel& GetModel() const { return m_Model; }
    CDrwSkyObjects& GetSkyObjects() { return m_SkyObjects; }
    CDrwSkyDomeMesh& GetDomeMesh() { return *m_Dome; }
    CDrwSkyRadianceTable& GetSkyTable() { return *m_Table; }
    const CDrwSkyRadianceTable& GetSkyTable() const { return *m_Table; }
    SAdaptation& GetAdaptation() { return m_Adaptation; }

    void SetExposure(float exposure) { m_Exposure = exposure; }
    void SetAlbedo(const CMatVector3& albedo) { m_Albedo = albedo; }
    void SetFogCoordinates(const CMatVector3& k) { m_FogCoordinates = k; }
    // Written by the cloud system each frame.
    void SetCloudLight(const CMatVector3& colour, float cover) { m_CloudLightColour = colour, m_CloudCover = cover; }
    const CMatVector3& GetCloudLightColour() const { return m_CloudLightColour; }
    float GetCloudCover() const { return m_CloudCover; }

    const CMatVector3& GetDominantLightColour() const { return m_DominantLightColour; }
    const CMatVector3& GetAmbientColour() const { return m_AmbientColour; }
    const CMatVector3& GetSkyAmbient() const { return m_SkyAmbient; }
    const CMatVector3& GetDominantDirection() const { return m_DominantDirection; }
    const CMatVector3& GetLightDirection() const { return m_LightDirection; }
    float GetExposure() const { return m_Exposure; }
    float GetNormalisation() const { return m_Normalisation; }
    float GetExposureProduct() const { return m_ExposureProduct; }
    float GetSkyModifier() const { return m_SkyModifier; }
    float GetDirectModifier() const { return m_DirectModifier; }
    float GetAmbientModifier() const { return m_AmbientModifier; }
    float GetSkyToDirect() const { return m_SkyToDirect; }
    float GetExposureTarget() const { return m_ExposureTarget; }
    const CMatVector3& GetAlbedo() const { return m_Albedo; }
    const CMatVector3& GetFogCoordinates() const { return m_FogCoordinates; }
    const CMatVector3& GetDirectLightEncoded() const { return m_DirectLightEncoded; }
    const CMatVector3& GetDirectLightColour() const { return m_DirectLight; }
    const CMatVector3& GetAmbientLightEncoded() const { return m_AmbientLightEncoded; }
    const CMatVector3& GetAmbientLight() const { return m_AmbientLight; }
    // The per-channel extinction βR + βM of the model.
    CMatVector3 GetExtinction() const;

private:
    void BeginTable();

    CDrwScatteringModel m_Model;
    CDrwSkyObjects m_SkyObjects;
    std::unique_ptr<CDrwSkyDomeMesh> m_Dome;
    std::unique_ptr<CDrwSkyRadianceTable> m_Table;
    CMatVector3 m_DominantLightColour, m_AmbientColour, m_SkyAmbient, m_DominantDirection, m_LightDirection;
    bool m_KeepSettledTable = true;
    float m_Exposure = 1.0f;
    float m_Normalisation = 1.0f;
    float m_ExposureProduct = 1.0f;
    float m_SkyModifier = 1.0f;
    float m_DirectModifier = 1.0f;
    float m_AmbientModifier = 1.0f;
    float m_SkyToDirect = 1.0f;
    float m_ExposureTarget = 1.0f;
    CMatVector3 m_Albedo{0.3f, 0.3f, 0.3f};
    CMatVector3 m_FogCoordinates{-1600.0f, 0.0f, 0.2f};
    CMatVector3 m_CloudLightColour;
    float m_CloudCover = 0.0f;
    CMatVector3 m_DirectLightEncoded{1.0f, 0.0f, 1.0f};
    CMatVector3 m_DirectLight;
    CMatVector3 m_AmbientLightEncoded{1.0f, 0.0f, 1.0f};
    CMatVector3 m_AmbientLight;
    SAdaptation m_Adaptation;
    std::optional<bool> m_LinearOverride;
};
