/*
 * Prepares and draws one frame of the game view. PrepareFrame advances wind, weather, atmosphere,
 * terrain light and clouds for a camera; Render then gathers the visible nodes into queues and
 * draws the off-screen pictures (shadow map, cube faces, reflection, normals) before the main
 * view. Bits in m_PassSwitches and the display's feature flags gate the single steps, while m_Shot
 * can freeze the light or the reflection plane or skip off-screen passes. The passes share the
 * terrain's collected sectors and the leaf matrices, so both have to be set again for the view
 * about to be drawn.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "BaseTimer.h"
#include "DbgProfiler.h"
#include "DrwAtmosphere.h"
#include "DrwBatchRenderer.h"
#include "DrwClouds.h"
#include "DrwRenderQueue.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "GeoFrustum.h"
#include "GeoHeightField.h"
#include "IDrwScene.h"
#include "LogTriggerBase.h"
#include "LogTypeBase.h"
#include "MtlReflectRefract.h"
#include "MtlRushwater.h"
#include "MatMatrix44.h"
#include "PlnMainST.h"
#include "PlnWind.h"
#include "SonoSoundSystem.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "VisCameraController.h"
#include "VisDebugOverlay.h"
#include "VisFOW.h"
#include "VisImpostor.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisOcean.h"
#include "VisSoundMain.h"
#include "VisTerrain.h"
#include "VisTime.h"

namespace {
constexpr int kMainQueue = 0, kReflectionQueue = 1, kNormalsQueue = 2, kExtraQueue = 3;
constexpr std::uint32_t kPassMain = 1, kPassFaces = 4, kPassReflection = 8, kPassNormals = 96;
constexpr std::uint32_t kFeatureShadowMap = 0x04, kFeatureGlow = 0x20, kFeatureAutoExposure = 0x80,
                        kFeatureSkyDome = 0x100, kFeatureClouds = 0x400;
constexpr float kTerrainFar = 3000.0f;
constexpr float kReflectionFar = 150.0f;
constexpr std::uint32_t kTargetFormat = 1;
// Every kind but the selection decals (32).
constexpr std::uint32_t kAllButDecals = ~0x20u;

bool g_NormalsPass = false;

// A mask with several bits asks whether at least one is set: byte 0 with 0x06 is true for 0x02,
// for 0x04 and for both.
bool SwitchOn(const std::uint8_t* switches, int byte, std::uint8_t bit) { return (switches[byte] & bit) != 0; }

std::uint32_t DisplayFeatures() {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetDisplayParameters().features : 0;
}

CDrwScene* AsScene(IDrwScene* scene) { return dynamic_cast<CDrwScene*>(scene); }

// Face targets share the device's depth buffer, which still holds the last main view: without a clear that depth
// cuts streaks out of the sky the faces hold (and the terrain's fog takes its colour from them).
void ClearFaceDepth() {
    if (CDspBaseMain* display = DspGetDisplay()) display->ClearDepth();
}

template <typename T>
void AppendBytes(std::vector<std::uint8_t>& out, const T& value) {
    // Copies the raw object bytes, which is valid only for trivially copyable types. A pointer
    // goes in as its address, so it compares by identity and not by content.
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Whether the queue's last lists hold a material that samples the luminance copy.
bool ReadsLuminance(const CDrwRenderQueue* queue) {
    if (!queue) return false;
    for (const CDrwSortItem& item : queue->GetSortItems())
        if (item.materialType == CMtlRushwater::kType || item.materialType == CMtlReflectRefract::kType) return true;
    return false;
}

// The leaf cards face the camera of the pass that draws them.
void VisAimTreeWind(CPlnWind* wind, const CDspView& view) {
    // The wind object is shared by all passes, so each aim replaces the last one.
    if (wind) wind->ComputeLeafMatrices(view.GetCamera().GetCameraMatrix().GetRow(2));
}
}  // namespace

void CVisMain::SetNormalsPass(bool on) { g_NormalsPass = on; }
bool CVisMain::IsNormalsPass() { return g_NormalsPass; }

// The log type updates first, so that the step and the timing read below come from the updated
// trigger. Without a log type the clock is not advanced at all.
void CVisMain::Update() {
    if (!m_LogType) return;
    m_LogType->Update();
    CLogTriggerBase* trigger = m_LogType->GetTrigger();
    const std::uint32_t step = trigger->GetCurrentStep();
    float stepZeroTime = 0.0f;
    float stepRate = 0.0f;
    trigger->GetTiming(stepZeroTime, stepRate);
    if (CVisTime* clock = CVisTime::GetInstance())
        clock->Update(CBaseTimer::GetInstance().GetTotalTime(), step, stepZeroTime, stepRate);
}

CGdPlayer* CVisMain::GetLocalPlayer() const { return m_LogType ? m_LogType->GetLocalPlayer() : nullptr; }

void CVisMain::PrepareFrame(CVisCameraController& camera) {
    const CDbgProfileScope profile(kProfileUpdate);
    if (CDspView* view = camera.GetView()) m_FrameCamera = view->GetCamera().GetCameraMatrix();
    m_ActiveCameraKind = camera.GetKind();
    if (m_TreeWind) {
        const SLitEnviroment& environment = m_Environments[2];
        m_TreeWind->Advance(CBaseTimer::GetInstance().GetFrameTime(), environment.windStrength,
                            environment.windDirection);
    }
    if (CVisManager* manager = CVisManager::GetInstance()) manager->UpdateTimedEffects();
    if (m_FogOfWarUpdate && m_FogOfWar) m_FogOfWar->Update(GetLocalPlayer());
    // Weather comes before the atmosphere takes m_Environments[2], so whatever it changes there
    // counts in the same frame.
    if (m_AutoLighting) UpdateWeather();
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    if (atmosphere) atmosphere->SetEnvironment(m_Environments[2]);
    UpdateExposure();
    // Counts down to one full upload: from 3, two frames take the incremental branch and the
    // third, going from 1 to 0, calls UploadLighting. Once at 0 the first test fails and every
    // frame is incremental again.
    if (m_FullUploadCountdown > 0 && --m_FullUploadCountdown == 0) {
        UploadLighting();
    } else if (atmosphere) {
        atmosphere->Update();
        UploadTerrainLighting(false);
    }
    if (m_Sound && m_Sound->GetRoot() && m_Sound->GetRoot()->IsRunning()) m_Sound->UpdateListener(camera);
    if (m_PlantMain) m_PlantMain->PrepareBillboards(m_FrameCamera.t);
    if (m_Terrain) {
        if (IVisGrassVisual* grass = m_Terrain->GetGrass()) grass->Update(m_FrameCamera);
    }
    if (m_Clouds && (DisplayFeatures() & kFeatureClouds)) {
        const CVisTime* clock = CVisTime::GetInstance();
        // The clouds run on the delta of CVisTime, unlike the tree wind, which uses the frame time
        // of CBaseTimer. Without a clock they get a delta of 0, but their quads are still rebuilt.
        m_Clouds->Update(clock ? clock->GetLastDelta() : 0.0f, m_FrameCamera.t);
        m_Clouds->BuildQuads();
    }
}

// The flag only selects RecomputeSunShadows over UpdateSunShadows; light map, fog record and light
// rows are renewed either way. Without an atmosphere or a terrain nothing happens.
void CVisMain::UploadTerrainLighting(bool full) {
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    if (!atmosphere || !m_Terrain) return;
    // The terrain's light block: the sun-shadow sweep follows the sun, the light map takes it and the fog of war.
    CTrnMain& terrain = m_Terrain->GetMain();
    if (full) terrain.RecomputeSunShadows(atmosphere->GetLightDirection());
    else terrain.UpdateSunShadows(atmosphere->GetLightDirection());
    if (m_Scene) {
        const CGeoHeightField& heights = m_Terrain->GetWorld().GetHeightField();
        // The box covers the whole ground area of the height field, and its height range of plus
        // and minus a million is meant to leave no terrain out, so each call asks for the entire
        // map.
        terrain.RenderLightMap(CGeoAABox(0.0f, -1.0e6f, 0.0f, heights.GetSizeX(), 1.0e6f, heights.GetSizeZ()), *m_Scene);
    }
    const CMatVector3 extinction = atmosphere->GetExtinction();
    const CMatVector3& fog = atmosphere->GetFogCoordinates();
    // Three rows of four floats: extinction, fog coordinates and a row of zeros, with the fourth
    // float of each row at 0.
    const float record[12] = {extinction.x, extinction.y, extinction.z, 0.0f, fog.x, fog.y, fog.z, 0.0f,
                              0.0f,         0.0f,         0.0f,         0.0f};
    m_Terrain->GetMain().SetLighting(record);
    float rows[4][3];
    GetLightRows(rows, true);
    std::copy(&rows[0][0], &rows[0][0] + 12, &m_Terrain->GetRenderContext().objectBlock[0][0]);
}

void CVisMain::UploadLighting() {
    if (CDrwAtmosphere* atmosphere = GetAtmosphere()) {
        // SetEnvironment has to precede Reset so that the reset works with the current values, and
        // the terrain upload comes last because it reads light direction, extinction and fog from
        // the atmosphere.
        atmosphere->SetEnvironment(m_Environments[2]);
        atmosphere->Reset();
        UploadTerrainLighting(true);
    }
    if (m_FogOfWar) m_FogOfWar->UpdateNow(GetLocalPlayer());
}

void CVisMain::SetPassReuse(bool on) {
    m_PassReuse = on;
    // Forgetting the stored inputs forces the fog faces to be drawn the next time Render reaches
    // them, whichever way the setting changes.
    m_FogFaceInputs.clear();
    if (CDrwAtmosphere* atmosphere = GetAtmosphere()) atmosphere->SetKeepSettledTable(on);
}

void CVisMain::OnDeviceReset() {
    // The face targets may have lost what they held.
    m_FogFaceInputs.clear();
    // The terrain goes first because UploadLighting renders the light map through it.
    if (m_Terrain) m_Terrain->OnDeviceReset();
    UploadLighting();
}

// Fills four rows: direction, direct colour, then ambient twice. A set storedLight replaces them
// for every caller, terrainLight only for callers passing forTerrain; with neither in effect and
// no atmosphere, all twelve floats are 0.
void CVisMain::GetLightRows(float rows[4][3], bool forTerrain) const {
    if (m_Shot.storedLight || (forTerrain && m_Shot.terrainLight)) {
        std::copy(m_Shot.light, m_Shot.light + 12, &rows[0][0]);
        return;
    }
    std::fill(&rows[0][0], &rows[0][0] + 12, 0.0f);
    const CDrwAtmosphere* atmosphere = GetAtmosphere();
    if (!atmosphere) return;
    const CMatVector3 values[4] = {atmosphere->GetLightDirection(), atmosphere->GetDirectLightColour(),
                                   atmosphere->GetAmbientLight(), atmosphere->GetAmbientLight()};
    for (int r = 0; r < 4; ++r) {
        rows[r][0] = values[r].x;
        rows[r][1] = values[r].y;
        rows[r][2] = values[r].z;
    }
}

CDspRendertargetTexture* CVisMain::GetRenderTarget(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < m_RenderTargets.size() ? m_RenderTargets[i].get() : nullptr;
}

void CVisMain::CreateRenderTargets() {
    // The view was created on the handle of target 6, so it goes before the targets do.
    // RenderNormalsPass creates it again on the new target when it next runs.
    if (m_NormalsView) m_NormalsView->Release();
    m_NormalsView = nullptr;
    m_RenderTargets.clear();
    CDspBaseMain* display = DspGetDisplay();
    if (!display) return;
    std::uint32_t width = 0, height = 0;
    display->GetBackBufferSize(width, height);
    CDspBaseTextures* textures = DspGetTextures();
    for (int i = 0; i < 8; ++i) {
        auto target = std::make_unique<CDspRendertargetTexture>(width, height, kTargetFormat);
        // The first six targets get point filtering and clamped addressing of their own, so a read
        // returns single texels and does not wrap at the border; targets 6 and 7 get no such
        // states here.
        if (i < 6 && textures) {
            const std::int32_t handle = target->GetHandle();
            textures->SetOwnSamplerStates(handle, true);
            textures->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterPoint);
            textures->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressClamp);
        }
        m_RenderTargets.push_back(std::move(target));
    }
}

// Collects in one byte string what the pictures on the fog faces depend on, so that Render can
// compare it with the set last drawn. An empty result means that reuse is not allowed and the
// faces must be drawn.
std::vector<std::uint8_t> CVisMain::FogFaceInputs(CDrwScene& scene, const CDrwRenderContext& context, bool objects,
                                                  bool dome) const {
    std::vector<std::uint8_t> inputs;
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    // Only a dome that overwrites every pixel makes the faces independent of what they held. Skipping them also
    // skips their depth clears, so only when the views drawn after them clear their own.
    const std::uint8_t* sw = m_PassSwitches;
    // With the normals pass on, its view is drawn before the main one, so its own clear (0x08 in
    // byte 1) is required as well as that of the main view (0x80).
    const bool mainClearsDepth = SwitchOn(sw, 1, 0x80) && (!g_NormalsPass || SwitchOn(sw, 1, 0x08));
    if (!m_PassReuse || !dome || !atmosphere || !atmosphere->IsDomeOpaque(context) || !mainClearsDepth)
        return inputs;
    const CDrwSceneTargets& targets = scene.GetTargets();
    AppendBytes(inputs, &targets);
    AppendBytes(inputs, objects);
    for (std::uint32_t face = 0; face < CDrwSceneTargets::kFaces; ++face) {
        const CDspView* faceView = targets.GetFogEnvironmentView(face);
        if (!faceView) return {};
        // The faces look from the camera's position only.
        AppendBytes(inputs, faceView);
        AppendBytes(inputs, faceView->GetCamera().GetCameraMatrix());
        AppendBytes(inputs, faceView->GetCamera().GetProjectionMatrix());
        AppendBytes(inputs, faceView->IsGlowEnabled());
        AppendBytes(inputs, faceView->GetGlowParameters());
    }
    atmosphere->AppendDrawInputs(inputs, *targets.GetFogEnvironmentView(0), context, objects, dome);
    return inputs;
}

std::uint32_t CVisMain::Render(CVisCameraController& camera, int flag) {
    CDspView* view = camera.GetView();
    return view ? Render(*view, flag) : 0;
}

std::uint32_t CVisMain::Render(CDspView& view, int /*flag*/) {
    const CDbgProfileScope profile(kProfileRender);
    CDrwScene* scene = AsScene(m_Scene.get());
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    const std::uint32_t features = DisplayFeatures();
    const std::uint8_t* sw = m_PassSwitches;

    // Works on a copy, so the view keeps its own far plane while the terrain is collected up to
    // 3000.
    CGeoFrustum terrainFrustum = view.GetFrustum();
    terrainFrustum.AdjustProjection(kTerrainFar);
    if (m_Terrain) m_Terrain->GetMain().SetViewDistance(kTerrainFar);

    for (int q : {kMainQueue, kExtraQueue}) {
        if (!m_Queues[q]) m_Queues[q] = std::make_unique<CDrwRenderQueue>(&view);
        m_Queues[q]->SetView(&view);
    }
    CDrwRenderQueue& queue = *m_Queues[kMainQueue];

    // The light of the frame goes to the scene's light block (for the render contexts) and to the terrain.
    float rows[4][3];
    GetLightRows(rows);
    if (scene) {
        m_LightingValues.skyCube = scene->GetTargets().GetFogEnvironmentCube();
        SDrwLightingEnvironment& record = scene->GetLightingRecord();
        std::copy(&rows[0][0], &rows[0][0] + 12, &record.lightRecord[0][0]);
        record.lightingValues = &m_LightingValues;
        // The water reads the terrain's light map through the scene targets.
        static const float kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const CTrnDisplay* ground = m_Terrain ? m_Terrain->GetMain().GetDisplay() : nullptr;
        // Both branches set the light map, so that no texture of a terrain that is gone stays in
        // the targets. The view parameters are passed as two groups, starting at elements 0 and 4.
        if (ground)
            scene->GetTargets().SetTerrainLightMap(ground->GetLightMap(), &ground->GetLightMapViewParameters()[0],
                                                   &ground->GetLightMapViewParameters()[4]);
        else
            scene->GetTargets().SetTerrainLightMap(nullptr, kNone, kNone);
    }
    if (m_Terrain) {
        CDrwRenderContext& context = m_Terrain->GetRenderContext();
        float terrainRows[4][3];
        // Fetched separately because the two sets can differ: with only m_Shot.terrainLight on,
        // the scene gets the atmosphere's light and the terrain the stored one.
        GetLightRows(terrainRows, true);
        std::copy(&terrainRows[0][0], &terrainRows[0][0] + 12, &context.objectBlock[0][0]);
        context.lighting = &m_LightingValues;
    }

    std::uint32_t collected = 0;
    if (scene) {
        // Fills the queue from which the main view draws its ranges, so it precedes all drawing.
        // The number of visible nodes becomes the return value of Render unless the debug overlay
        // is on.
        scene->GatherVisible(queue, kPassMain, {m_FilterDistance, 0.0f, 0.0f});
        collected = static_cast<std::uint32_t>(scene->GetVisibleNodes().size());
        // The water visuals queued in the gathering left the nearest water's plane in the queue.
        m_WaterPlane = queue.GetWaterPlane();
    } else {
        queue.Begin(m_Scene.get(), kPassMain);
        queue.Sort(m_FilterDistance);
    }

    if (m_Terrain) {
        CTrnMain& terrain = m_Terrain->GetMain();
        terrain.CollectVisibleSectors(terrainFrustum);
        if ((features & kFeatureShadowMap) && atmosphere) {
            terrain.ComputeDepthRange(view, atmosphere->GetLightDirection(), 1.0f, 100.0f, kTerrainFar);
            if (CDspRendertargetTexture* shadow = terrain.GetShadowMapTexture()) {
                const CMatMatrix44 matrix = terrain.GetShadowMapMatrix();
                queue.SetShadowMap(shadow, &matrix.m[0][0]);
            }
        }
    }

    VisAimTreeWind(m_TreeWind.get(), view);
    const CDrwRenderContext* skyContext = m_Terrain ? &m_Terrain->GetRenderContext() : nullptr;
    CDrwRenderContext fallbackContext;
    const CDrwRenderContext& context = skyContext ? *skyContext : fallbackContext;
    const bool skyDome = (features & kFeatureSkyDome) && atmosphere;
    CDrwClouds* clouds = (features & kFeatureClouds) ? m_Clouds.get() : nullptr;
    // Skipping leaves shadow map, cube faces and reflection as they were last drawn, so the main
    // view then works with older pictures.
    if (!m_Shot.skipEnvironment) {
        // The comma joins trace and drawing into one statement, so both hang on the condition;
        // splitting them without braces would make the drawing unconditional.
        if ((features & kFeatureShadowMap) && SwitchOn(sw, 0, 0x01) && m_Terrain && m_Scene)
            Trace("shadow map"), m_Terrain->GetMain().RenderShadowMapPass(*m_Scene);
        // Both cube sets get their cameras here, so 0x06 asks for either of the switches 0x02 and
        // 0x04.
        if (scene && SwitchOn(sw, 0, 0x06)) scene->GetTargets().SetCubeFaceCameras(view.GetCamera().GetCameraMatrix());
        if (scene && SwitchOn(sw, 0, 0x02)) {
            // Drawn every frame: the sky objects blend into what the faces held, which nothing clears.
            for (std::uint32_t face = 0; face < 6; ++face) {
                CDspView* faceView = scene->GetTargets().GetEnvironmentView(face);
                if (!faceView || !faceView->Begin(kPassFaces)) continue;
                Trace("environment face");
                ClearFaceDepth();
                if (atmosphere) atmosphere->RenderSkyObjects(*faceView);
                if (clouds) Trace("clouds"), clouds->DrawInto(*faceView, context, 1.0f);
                faceView->End();
            }
        }
        if (scene && SwitchOn(sw, 0, 0x04)) {
            const bool objects = atmosphere && SwitchOn(sw, 0, 0x08);
            const bool dome = skyDome && SwitchOn(sw, 0, 0x10);
            std::vector<std::uint8_t> inputs = FogFaceInputs(*scene, context, objects, dome);
            // Empty inputs must draw even if the stored set is empty too; a comparison alone would
            // find them equal and skip the faces.
            if (inputs.empty() || inputs != m_FogFaceInputs) {
                bool drawn = true;
                for (std::uint32_t face = 0; face < 6; ++face) {
                    CDspView* faceView = scene->GetTargets().GetFogEnvironmentView(face);
                    if (!faceView || !faceView->Begin(kPassFaces)) {
                        drawn = false;
                        continue;
                    }
                    Trace("fog environment face");
                    ClearFaceDepth();
                    if (objects) Trace("sky"), atmosphere->RenderSkyObjects(*faceView);
                    if (dome) Trace("sky dome"), atmosphere->RenderSkyDome(*faceView, context);
                    faceView->End();
                }
                // A face that could not be drawn empties the inputs before they are stored, so the
                // next frame draws the faces again instead of reusing an incomplete cube.
                if (!drawn) inputs.clear();
                m_FogFaceInputs = std::move(inputs);
            }
        }
        if (SwitchOn(sw, 0, 0x20)) RenderReflection(view);
    }

    // Stands outside the skipEnvironment block and ahead of the main view, so that g_normaltex is
    // set when the main queue draws.
    if (g_NormalsPass) RenderNormalsPass(view);

    Trace("terrain sectors");
    // RenderReflection may have aimed the leaves and collected the sectors for its own camera, so
    // both are redone. Without this the main view would draw the terrain with the sectors of the
    // mirrored camera.
    VisAimTreeWind(m_TreeWind.get(), view);
    if (m_Terrain) m_Terrain->GetMain().CollectVisibleSectors(terrainFrustum);
    const SVisLitSettings& lit = m_LitSettings;
    view.SetGlow((features & kFeatureGlow) != 0, {lit.greyscalePlane[0], lit.greyscalePlane[1], lit.greyscalePlane[2],
                                                  lit.luminanceScale, lit.maskRange});

    // A depth picture reads the main view's depth, so the main view is drawn for it too.
    if (SwitchOn(sw, 1, 0x40)) RenderMainView(view, queue);

    // The queue starts its lists afresh with every gathering, so what it holds now is this frame's count; a
    // difference to the last frame's lists would read 0 for every unchanged frame.
    const CDrwRenderQueue::SStatistics frame = queue.GetStatistics();
    m_Statistics[0] = collected;
    m_Statistics[1] = frame.renderContexts;
    m_Statistics[2] = frame.drawRecords;
    m_Statistics[3] = frame.sortItems;
    // Follows the main view because that is where the luminance source is copied, under the same
    // test of m_ExposureSamples for zero.
    if ((features & kFeatureAutoExposure) && m_ExposureSamples == 0 && scene)
        scene->GetTargets().DownsampleLuminance();
    // Remembered for the next frame, where RenderMainView combines it with what the queues hold at
    // that moment.
    m_LuminanceRead = ReadsLuminance(&queue) || ReadsLuminance(m_Queues[kReflectionQueue].get()) ||
                      ReadsLuminance(m_Queues[kNormalsQueue].get());
    // With the overlay on, the caller gets the result of its Draw and no longer the node count.
    if (m_DebugOverlay) return static_cast<std::uint32_t>(IVisDebugOverlay::Get().Draw(view));
    return m_Statistics[0];
}

// Draws in separate Begin/End brackets: background, flat shades, then the main pass. Colour and
// depth are cleared explicitly only in the first, so the main pass builds on what the background
// left in the target.
void CVisMain::RenderMainView(CDspView& view, CDrwRenderQueue& queue) {
    CDspBaseMain* display = DspGetDisplay();
    CDrwScene* scene = AsScene(m_Scene.get());
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    const std::uint32_t features = DisplayFeatures();
    const std::uint8_t* sw = m_PassSwitches;
    const bool skyDome = (features & kFeatureSkyDome) && atmosphere;
    CDrwRenderContext fallbackContext;
    const CDrwRenderContext& context = m_Terrain ? m_Terrain->GetRenderContext() : fallbackContext;

    if (SwitchOn(sw, 1, 0x80) && view.Begin(kPassMain)) {
        const float black[3] = {0.0f, 0.0f, 0.0f};
        if (display) {
            display->ClearColor(black, 1.0f);
            display->ClearDepth();
        }
        Trace("main first part");
        if (atmosphere && SwitchOn(sw, 2, 0x01)) Trace("sky"), atmosphere->RenderSkyObjects(view);
        if (SwitchOn(sw, 2, 0x02) && m_Clouds && (features & kFeatureClouds))
            Trace("clouds"), m_Clouds->DrawInto(view, context, 1.0f);
        if (skyDome && SwitchOn(sw, 2, 0x04)) Trace("sky dome"), atmosphere->RenderSkyDome(view, context);
        if (SwitchOn(sw, 2, 0x08) && !m_Impostors.empty()) Trace("impostors");
        if (SwitchOn(sw, 2, 0x08) && !m_Impostors.empty()) {
            // The impostors' material reads the fog environment through the scene targets.
            CDrwRenderContext impostorContext = context;
            // Set on a copy, so that only the impostors see the scene targets and the shared
            // terrain context stays unchanged.
            impostorContext.sceneTargets = scene ? &scene->GetTargets() : nullptr;
            for (CVisImpostor* impostor : m_Impostors)
                impostor->Render(view, impostorContext, m_Scene->GetAtmosphere());
        }
        // Kind 4 in the buckets from 0 to 3072 belongs to the background; the main pass leaves it
        // out of the same range with mask 0xD3.
        if (SwitchOn(sw, 2, 0x10)) DrawRange(queue, 4, 0, 3072);
        view.End();
    }
    if (SwitchOn(sw, 2, 0x20) && m_FlatShades && m_ActiveCameraKind == 0) {
        // Pairs of pass and kind: pass 32 draws kind 2, pass 96 draws kind 128, then pass 32 again
        // draws kind 64. A pass that cannot begin is skipped without stopping the others.
        static constexpr std::pair<std::uint32_t, std::uint32_t> kFlatShades[3] = {{32, 2}, {96, 128}, {32, 64}};
        for (const auto& [pass, kind] : kFlatShades) {
            if (!view.Begin(pass)) continue;
            Trace("flat shades " + std::to_string(pass));
            queue.DrawBucketsNear(kind, 0, 7168, 100.0f);
            view.End();
        }
    }
    if (SwitchOn(sw, 2, 0x40) && view.Begin(kPassMain)) {
        Trace("main pass");
        if (m_Terrain && SwitchOn(sw, 2, 0x80)) Trace("terrain"), m_Terrain->Render(view);
        // The decals of this range get a call of their own, so they come after every other kind in
        // it.
        if (SwitchOn(sw, 3, 0x01)) {
            DrawRange(queue, kAllButDecals, 3072, 4096);
            DrawRange(queue, 32, 3072, 4096);
        }
        // 0xD3 is 128 + 64 + 16 + 2 + 1. It leaves out 8, kind 4, which the first part has drawn,
        // and kind 32, whose decals follow near the end.
        if (SwitchOn(sw, 3, 0x02)) DrawRange(queue, 0xD3, 0, 3072);
        if (SwitchOn(sw, 3, 0x04)) DrawRange(queue, 0x17, 4096, 5120);
        if (SwitchOn(sw, 3, 0x08) && m_OceanDrawing && m_Ocean)
            Trace("ocean"), m_Ocean->Render(view, context, m_LightingReloaded);
        if (SwitchOn(sw, 3, 0x10) && (features & kFeatureAutoExposure) && scene && display) {
            // The exposure step measures the picture drawn so far every third frame; in between only materials
            // that sample the copy need it (those queued now, and to be safe those of the last frame).
            const bool readers = m_LuminanceRead || ReadsLuminance(&queue) ||
                                 ReadsLuminance(m_Queues[kReflectionQueue].get()) ||
                                 ReadsLuminance(m_Queues[kNormalsQueue].get());
            // The position matters: the copy holds what has been drawn so far, and the buckets
            // from 5120 on, drawn after it, can sample it. With pass reuse off it is made every
            // frame.
            if (!m_PassReuse || m_ExposureSamples == 0 || readers) {
                if (CDspTexture* source = scene->GetTargets().GetLuminanceSource())
                    Trace("luminance copy"), display->CopyRenderTarget(*source);
            }
        }
        // The order is not numeric: 6144 to 9216 go ahead of 5120 to 6144, and swapping the two
        // lines changes what is drawn over what.
        if (SwitchOn(sw, 3, 0x20)) DrawRange(queue, kAllButDecals, 6144, 9216);
        if (SwitchOn(sw, 3, 0x40)) DrawRange(queue, kAllButDecals, 5120, 6144);
        if (SwitchOn(sw, 4, 0x01)) {
            DrawRange(queue, 32, 0, 3072);
            DrawRange(queue, 32, 5120, 7168);
        }
        // The glyphs the text overlays gathered with the queue, drawn and emptied.
        if (CVisManager* manager = CVisManager::GetInstance(); manager && SwitchOn(sw, 4, 0x04)) {
            CDrwBatchRenderer& batch = *manager->GetBatchRenderer();
            bool filled = false;
            for (const auto& entry : batch.GetBatches()) filled |= !entry.second.bytes.empty();
            if (filled) Trace("text"), batch.Flush(view, context, true);
        }
        view.End();
    }
}

void CVisMain::DrawRange(CDrwRenderQueue& queue, std::uint32_t mask, std::uint32_t first, std::uint32_t end) const {
    if (m_PassTrace) {
        char text[64];
        std::snprintf(text, sizeof(text), "range 0x%x %u-%u", mask, first, end);
        Trace(text);
    }
    queue.DrawBuckets(mask, first, end);
}

void CVisMain::RenderReflection(CDspView& view) {
    CDrwScene* scene = AsScene(m_Scene.get());
    if (!scene || DspGetDisplay() == nullptr || DspGetDisplay()->GetDisplayParameters().waterQuality <= 1) return;
    const CMatVector4 plane = m_Shot.frozenPlane ? m_Shot.plane : GetReflectionPlane();
    // An all-zero plane counts as no plane to mirror at, and the pass stops before it touches the
    // reflection camera.
    if (plane.x == 0.0f && plane.y == 0.0f && plane.z == 0.0f && plane.w == 0.0f) return;
    CDrwSceneTargets& targets = scene->GetTargets();
    // The mirrored camera must be set before the gathering, because the queue, the leaf cards and
    // the terrain frustum below all take theirs from this view.
    targets.SetReflectionCamera(plane, view.GetCamera().GetCameraMatrix(), view.GetCamera().GetProjectionMatrix());
    CDspView* reflection = targets.GetReflectionView();
    if (!reflection) return;
    Trace("reflection gather");
    if (!m_Queues[kReflectionQueue]) m_Queues[kReflectionQueue] = std::make_unique<CDrwRenderQueue>(reflection);
    CDrwRenderQueue& queue = *m_Queues[kReflectionQueue];
    queue.SetView(reflection);
    // The filter distance is capped at 150 for the reflection: 400 becomes 150, while 80 stays 80.
    scene->GatherVisible(queue, kPassReflection, {std::min(m_FilterDistance, kReflectionFar), 0.001f, 0.0f});
    VisAimTreeWind(m_TreeWind.get(), *reflection);
    if (m_Terrain) {
        CGeoFrustum frustum = reflection->GetFrustum();
        frustum.AdjustProjection(kTerrainFar);
        m_Terrain->GetMain().CollectVisibleSectors(frustum);
    }
    if (!reflection->Begin(kPassReflection)) return;
    Trace("reflection");
    if (CDspBaseMain* display = DspGetDisplay()) display->ClearDepth();
    const std::uint8_t* sw = m_PassSwitches;
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    if (atmosphere && SwitchOn(sw, 0, 0x40)) Trace("sky"), atmosphere->RenderSkyObjects(*reflection);
    if (SwitchOn(sw, 0, 0x80) && m_Clouds && (DisplayFeatures() & kFeatureClouds)) {
        CDrwRenderContext fallbackContext;
        Trace("clouds");
        m_Clouds->DrawInto(*reflection, m_Terrain ? m_Terrain->GetRenderContext() : fallbackContext, 1.0f);
    }
    if (m_Terrain && SwitchOn(sw, 1, 0x01)) Trace("terrain"), m_Terrain->Render(*reflection);
    if (SwitchOn(sw, 1, 0x02)) Trace("reflection queue"), queue.DrawAll();
    reflection->End();
}

void CVisMain::RenderNormalsPass(CDspView& view) {
    CDspBaseMain* display = DspGetDisplay();
    CDspRendertargetTexture* target = GetRenderTarget(6);
    if (!display || !target) return;
    if (!m_NormalsView) m_NormalsView = display->CreateView("Normals", target->GetHandle(), 0);
    if (!m_NormalsView) return;
    // The view outlives the frame, so the camera is taken over each time; otherwise the normals
    // would be drawn from an older position.
    m_NormalsView->SetCamera(view.GetCamera());
    if (!m_Queues[kNormalsQueue]) m_Queues[kNormalsQueue] = std::make_unique<CDrwRenderQueue>(m_NormalsView);
    CDrwRenderQueue& queue = *m_Queues[kNormalsQueue];
    queue.SetView(m_NormalsView);
    if (CDrwScene* scene = AsScene(m_Scene.get())) scene->GatherVisible(queue, kPassNormals, {m_FilterDistance, 0.0f, 0.0f});
    if (!m_NormalsView->Begin(kPassNormals)) return;
    Trace("normals");
    // FogFaceInputs tests the same switch to decide whether the fog faces may be skipped, so the
    // two have to change together.
    if (SwitchOn(m_PassSwitches, 1, 0x08)) {
        const float black[3] = {0.0f, 0.0f, 0.0f};
        display->ClearColor(black, 1.0f);
        display->ClearDepth();
    }
    DrawRange(queue, 128, 1024, 7168);
    m_NormalsView->End();
    // Bound only after End, because a texture should not be sampled while it is still the render
    // target.
    display->SetEffectTexture(target->GetHandle(), "g_normaltex");
}
