#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "IDrwScene.h"
#include "MatQuaternion.h"
#include "MatVector3.h"
#include "TrnDisplayOptions.h"
#include "TrnFogOfWar.h"
#include "TrnRect.h"

class CDrwRenderContext;
class CDspCamera;
class CDspRendertargetTexture;
class CDspView;
struct CGeoAABox;
class CGeoFrustum;
class CGeoHeightField;
class CTrnData;
class CTrnDisplay;
class CTrnSectorList;
class CTrnSunShadowMap;
class CTrnTextureManager;
class IDrwScene;
struct CMatMatrix44;
struct STrnLighting;

// The terrain of one loaded world as the display sees it: owns the fog-of-war grid, the texture maps, the
// sector data, the display, the sun-shadow sweep and the per-frame list of visible sectors. The visualisation
// builds it with Create from the world's height field and layer grid (neither owned; both must outlive it),
// forwards edits and calls it every frame. Operations that need the display return at once before Create.
// GUI thread only (GetVisibility may be read from the drawing thread, see CTrnFogOfWar).
class CTrnMain : public IDrwTerrain {
public:
    static constexpr std::uint32_t kVisibleCapacity = 1500;
    static constexpr float kDefaultViewDistance = 800.0f;
    static constexpr float kPenumbraAngle = 0.071f;
    static constexpr std::uint32_t kSliceCycles = 1000000;
    static constexpr float kRecomputeCosine = 0.9978f;
    static constexpr float kRayLength = 2048.0f;

    // Fog-of-war grid (no cells yet), texture maps, visible list of 1500, options 1, 1, 1, 3, 1, 0, 0, 0, 0,
    // view distance 800.
    CTrnMain();
    ~CTrnMain() override;
    CTrnMain(const CTrnMain&) = delete;
    CTrnMain& operator=(const CTrnMain&) = delete;

    // Builds data, display (cell and map size, layer weights, sorted triples, leaves attached, normal map),
    // the sun-shadow sweep and resets the fog-of-war grid. May be called again; replaces all of them.
    void Create(const CGeoHeightField* heights, const STrnLayerGrid& layers);

    void SetViewDistance(float distance) { m_ViewDistance = distance; }
    float GetViewDistance() const { return m_ViewDistance; }
    // Near range of the display in cells: n = max(1, trunc((range / 90)²)) × 35000 near vertices (3n near,
    // n bake buffer). At least one block, so ranges below 90 still draw their near sectors.
    void SetDetailRange(float range);

    // Heights of rect grown by a cell on every side, then the normal map there.
    void UpdateHeights(const STrnRect& rect);
    // Leaves with a triangle cornered in rect (rect grown by a cell left and up) rebuild their triangle lists;
    // the cache drops the sector textures overlapping that.
    void UpdateTextures(const STrnRect& rect);
    void UpdateAll();

    // Leaves in the frustum nearer than the view distance, then the display's frame preparation.
    void CollectVisibleSectors(const CGeoFrustum& frustum);
    // Draws the terrain lit by the context: object block rows direction, colour and first hemisphere colour are
    // the sun direction L, sun colour S and ambient A; the context's lighting pointer, when set, points at an
    // SDrwLightingValues whose cube is the sky record. Draw mode (option word 6) 0 solid, 1 the wireframe
    // overlay only, 2 both; the display's statistics are copied afterwards.
    void Render(CDspView& view, const CDrwRenderContext& context);
    void Render(CDspView& view, const STrnLighting& lighting);
    // The terrain's depth into a depth-texture view (the depth row of the view's shadow-map data).
    void RenderToShadowMap(CDspView& view, const CDrwRenderContext& context);
    // The lighting record a render context describes.
    static STrnLighting LightingFromContext(const CDrwRenderContext& context);
    // Runs the pass of the display's shadow map over the scene.
    void RenderShadowMapPass(IDrwScene& scene);
    // Fog-of-war blend into the display, then the light map of the region.
    void RenderLightMap(const CGeoAABox& region, IDrwScene& scene);

    // Three sweeps for the sun direction d (towards the sun), the first two run to their end, the third left
    // running; planes uploaded.
    void RecomputeSunShadows(const CMatVector3& sunDirection);
    // Continues the running sweep within a budget that grows with the lag of the shown sun; a finished sweep
    // is uploaded and the next one started ahead of the light's turn (or all recomputed when it turned more
    // than about 7.6°).
    void UpdateSunShadows(const CMatVector3& sunDirection);

    struct SDepthRange {
        float nearDistance = 0.0f;
        float farDistance = 0.0f;
    };
    // Near and far of the view over the terrain from 5 × 5 screen rays; configures the display's shadow map
    // with towardsLight when its range is not empty.
    SDepthRange ComputeDepthRange(CDspView& view, const CMatVector3& towardsLight, float nearLimit,
                                  float farMinimum, float shadowFarLimit);
    // The measurement behind ComputeDepthRange for a camera: near, far, the shadow map's far distance and the
    // lowest ground heights seen (all rays, the bottom row). All zero before Create.
    struct SDepthMeasure {
        SDepthRange range;
        float shadowFar = 0.0f;
        float lowest = 0.0f;
        float lowestBottomRow = 0.0f;
    };
    SDepthMeasure MeasureDepthRange(const CDspCamera& camera, float nearLimit, float farMinimum,
                                    float shadowFarLimit) const;

    // Bilinear blend of the layers' mean colours at a grid position, wrapped at the grid's edges.
    CMatVector3 GetTerrainColor(float gx, float gz) const;
    // The blend GetTerrainColor makes of the four cell colours around a point (fractions fx, fz from c00).
    static CMatVector3 BlendCellColors(const CMatVector3& c00, const CMatVector3& c10, const CMatVector3& c01,
                                       const CMatVector3& c11, float fx, float fz) {
        const CMatVector3 top = c00 + (c10 - c00) * fx;
        const CMatVector3 bottom = c01 + (c11 - c01) * fx;
        return top + (bottom - top) * fz;
    }
    // The mean colour of the layer of cell (x, z), which must lie inside the layer grid; callers that blend many
    // points of a few cells keep these and blend them with BlendCellColors.
    CMatVector3 GetCellColor(std::uint32_t x, std::uint32_t z) const;
    const STrnLayerGrid& GetLayerGrid() const { return m_Layers; }

    // The display's 12-float atmosphere record; null before Create.
    float* GetLighting();
    void SetLighting(const float record[12]);
    // The record's first two vectors, one after the other: haze extinction (per channel) and haze coefficients
    // (constant, linear and quadratic term of the camera distance). The frame writes them together with the
    // render context's copies. Null before Create; moves when Create runs again.
    const float* GetHazeVectors() const;
    CDspRendertargetTexture* GetShadowMapTexture() const;
    // Identity before Create.
    CMatMatrix44 GetShadowMapMatrix() const;
    void ResetSectorTextures();
    // After a device reset the cache's contents are lost and the sun-shadow planes must be uploaded again.
    void OnDeviceReset();

    // IDrwTerrain
    std::uint8_t GetVisibility(const CMatVector3& point) const override;
    float GetHeight(const CMatVector3& point) const override;
    float ShadowHeightAt(const CMatVector3& point) const override;
    float LightAt(const CMatVector3& point) const override;
    CMatVector3 GetTerrainColor(const CMatVector3& point) const override;
    std::array<std::array<float, 4>, 2> GetLighting() const override;

    // The height field given to Create (null before).
    const CGeoHeightField* GetHeightField() const { return m_Heights; }
    CTrnFogOfWar& GetFogOfWar() { return m_FogOfWar; }
    const CTrnFogOfWar& GetFogOfWar() const { return m_FogOfWar; }
    CTrnData* GetData() const { return m_Data.get(); }
    CTrnDisplay* GetDisplay() const { return m_Display.get(); }
    CTrnTextureManager* GetTextureMaps() const { return m_Maps.get(); }
    CTrnSectorList& GetVisibleSectors() const { return *m_Visible; }
    CTrnSunShadowMap* GetSunShadowMap() const { return m_SunShadows.get(); }
    const std::array<std::uint32_t, 7>& GetStatistics() const { return m_Statistics; }
    STrnDisplayOptions& GetOptions() { return m_Options; }
    const CMatVector3& GetSweepDirection() const { return m_SweepDirection; }
    const CMatQuaternion& GetSweepRotation() const { return m_SweepRotation; }

    // v rotated by q the way the sweep turns: |q|²·v + 2·(t × u) with t = w·v + v × u.
    static CMatVector3 Rotate(const CMatQuaternion& q, const CMatVector3& v);
    // The rotation from a to b normalised to the half-angle form.
    static CMatQuaternion HalfRotation(const CMatVector3& a, const CMatVector3& b);

private:
    void UploadSunShadows();
    void StoreSweepProgress();

    CTrnFogOfWar m_FogOfWar;
    std::unique_ptr<CTrnData> m_Data;
    std::unique_ptr<CTrnDisplay> m_Display;
    std::unique_ptr<CTrnTextureManager> m_Maps;
    std::unique_ptr<CTrnSectorList> m_Visible;
    std::array<std::uint32_t, 7> m_Statistics{};
    std::unique_ptr<CTrnSunShadowMap> m_SunShadows;
    float m_ViewDistance = kDefaultViewDistance;
    STrnDisplayOptions m_Options;
    const CGeoHeightField* m_Heights = nullptr;
    STrnLayerGrid m_Layers;
    CMatVector3 m_SweepDirection;
    CMatQuaternion m_SweepRotation{1.0f, 0.0f, 0.0f, 0.0f};
};
