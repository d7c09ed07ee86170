#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BaseRegistration.h"
#include "Config.h"
#include "DrwLightingValues.h"
#include "DspBaseMain.h"
#include "GdIdAdministrationListener.h"
#include "MatMatrix43.h"
#include "MatVector4.h"
#include "ScriptMainListener.h"
#include "VisLitConfig.h"

class CLogCheckBattleAnalyser;
class CDrwAtmosphere;
class CDrwClouds;
class CDrwRenderContext;
class CDrwRenderQueue;
class CDrwScene;
class CDspRendertargetTexture;
class CDspView;
class CVisCameraController;
class CGeoFrustum;
class CGdEntity;
class CGdEntityRef;
class CGdLoadProgress;
class CGdPlayer;
class CGeoHeightField;
class CLogTypeBase;
class CPlnMainST;
class CPlnWind;
class CSonoSoundSystem;
class CTrnDisplay;
class CTrnFogOfWar;
class CVisAviaticHeightmapView;
class CVisBlockBits;
class CVisFOW;
class CVisImpostor;
class CVisJobVisuals;
class CVisManager;
class CVisNode;
class CVisOcean;
class CVisSound;
class CVisTerrain;
class IDrwScene;
struct CGeoHeightFieldHit;
struct CGeoRay;

// The block of 49 words the tree wind is made from: two counts and the wind's parameters, in the order the
// wind reads them.
struct CVisWindSettings {
    std::int32_t matrixCount = 4;
    float values1[27] = {1.0f,  0.01f, 0.0f, 0.1f, 0.01f, 0.0f, 0.1f, 0.01f, 0.0f, 0.1f,  0.01f, 0.0f, 10.0f, 100.0f,
                         6.0f,  5.0f,  90.0f, 3.0f, 0.3f,  0.5f, 1.5f, 5.0f,  5.0f, 0.1f, 0.005f, 0.0f, 3.0f};
    std::int32_t leafAngleCount = 6;
    float values2[20] = {0.2f, 0.01f, 0.0f, 2.0f,  0.05f, 0.0f,  0.2f,   0.1f, 0.0f, 2.0f,
                         7.0f, 1.0f,  10.0f, 50.0f, 100.0f, 500.0f, 1.5f, 1.0f, 0.8f, 0.4f};
};
static_assert(sizeof(CVisWindSettings) == 49 * 4);

// The process-wide switches of the overlays above entities, which the root sets from the configuration and
// the script's cut scenes and dialogues, and the overlay visuals read.
struct SVisOverlaySwitches {
    bool healthBars = true;
    bool donuts = true;
    bool digits = false;
    bool damageDigits = false;
    bool deliverDigits = false;
    bool cutScene = false;
};

// What the script events ask of a figure's visual; the figure visuals implement it beside their node class.
// A node without it ignores those events.
class IVisScriptFigure {
public:
    virtual ~IVisScriptFigure() = default;
    // Plays the named animation once.
    virtual void PlayOneTimeAnimation(const std::string& animation, std::uint32_t value) = 0;
    // Raises the freeze flag of the animation state.
    virtual void Freeze() = 0;
    virtual void HideWeapons(bool hide) = 0;
    // Dresses the figure with the local player's avatar mount and the human avatar's head parts.
    virtual void DressAvatarMount() = 0;
    // The figure's Task (1 worker, 2 hero, 3 avatar) and unit category.
    virtual int GetFigureTask() const = 0;
    virtual int GetUnitCategory() const = 0;
};

// A pixel rectangle (x0, y0) to (x1, y1), from the top left.
struct SVisPixelRect {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// The context a node row's constructor gets from the root; a water node takes the water-detail flag
// outside the editor.
struct SVisNodeContext {
    IDrwScene* scene = nullptr;
    CVisTerrain* terrain = nullptr;
    CPlnWind* treeWind = nullptr;  // the root's; null without a display
    bool editor = false;
    bool waterDetail = true;
};

// The visualisation of one loaded world. The editor's view widget creates one for every new or opened map
// (after the logic type built the world) and deletes it before the next one and before the logic type. It
// owns the scene, the terrain visual, the fog of war (installed as the nodes' fog source), the impostors
// and, when it made them, the clock and the visualisation manager (which owns the entity nodes); it registers with the id administration, the configuration and the
// script host, and makes one node per entity through the registered node rows. GUI thread only.
class CVisMain : public CGdIdAdministrationListener, public CConfigListener, public CScriptMainListener {
public:
    using SLitEnviroment = SVisLitEnviroment;
    using SLitWeather = SVisLitWeather;
    // A selection-ring record: the entity and the ring kind.
    using SSelectionRing = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t>;

    // The rows of the entity-node factory, in the order they are tried.
    enum ENodeRow {
        ROW_FIGURE_WORKER,
        ROW_FIGURE_AVATAR,
        ROW_FIGURE_SHADOW_CREATURE,
        ROW_FIGURE,
        ROW_BUILDING,
        ROW_LEVER,
        ROW_TRAVEL_STONE,
        ROW_PORTAL,
        ROW_OBJECT,
        ROW_OBJECT_RESOURCE,
        ROW_WATER,
        ROW_PROJECTILE,
        ROW_ATMO_ZONE,
        ROW_MUSIC_ZONE,
        ROW_PORTAL_POINT,
        ROW_DEFENSE_AREA,
        ROW_NO_BUILD_AREA,
        ROW_SCRIPT_ZONE,
        ROW_COUNT
    };
    // Tests whether the row's class fits the entity; empty: always.
    using NodeCondition = std::function<bool(CGdEntity& entity)>;
    // Makes the node in the context's scene for the entity (it registers itself as the entity's listener);
    // the factory owns what it returns.
    using NodeConstructor = std::function<CVisNode*(const SVisNodeContext& context, CGdEntity& entity)>;

    // Each node class registers its row once it exists; a later registration of a row replaces it.
    static void RegisterNodeRow(ENodeRow row, NodeCondition condition, NodeConstructor constructor);
    static void UnregisterNodeRow(ENodeRow row);
    static bool IsNodeRowRegistered(ENodeRow row);
    // The rows of the node classes built so far (water, the editor's zones, areas and portal points), each
    // unless a row of its own was registered.
    static void RegisterBuiltInRows();
    // The category of a row and whether it makes nodes only in the editor.
    static std::uint32_t GetRowCategory(ENodeRow row);
    static bool IsRowEditorOnly(ENodeRow row);

    // logType is not owned and outlives the root; sound system, sound argument (the battle analyser the world
    // music follows), manager argument and progress may be null (the editor passes null for the last three).
    // Exceptions of a step pass out after what was built is destroyed.
    CVisMain(CLogTypeBase* logType, CSonoSoundSystem* soundSystem, CLogCheckBattleAnalyser* soundArgument,
             void* managerArgument, CGdLoadProgress* progress);
    ~CVisMain() override;
    CVisMain(const CVisMain&) = delete;
    CVisMain& operator=(const CVisMain&) = delete;

    // Per frame before the camera: the logic tick and the clock with the trigger's step and timing.
    void Update();
    // Per frame for the active camera: camera record and kind, timed effects, fog of war for the local player
    // (while the update flag is set), weather, environment and exposure to the atmosphere, the lighting
    // upload (the full one on the frame the countdown ends, else the atmosphere's per-frame step) and the
    // terrain's lighting.
    void PrepareFrame(CVisCameraController& camera);
    // The full lighting upload: the environment to the atmosphere, which recomputes everything, the terrain's
    // lighting, then a whole fog-of-war pass for the local player.
    void UploadLighting();
    // After a device reset: the terrain visual's device resources, then the full lighting upload.
    void OnDeviceReset();
    // Draws every pass of the frame into the camera's view (the flag is not used). → the nodes drawn (the
    // first frame statistic), or with the debug-overlay flag set the overlay's value after drawing it into
    // the view; 0 without a view.
    std::uint32_t Render(CVisCameraController& camera, int flag);
    std::uint32_t Render(CDspView& view, int flag);
    // Eight back-buffer-sized targets (format 1); the first six filter by point and clamp. Replaces earlier ones.
    void CreateRenderTargets();

    // What a screenshot replaces for its duration, by option bit.
    enum EScreenshotOption : std::uint32_t {
        SHOT_DISPLAY_OPTIONS = 0x01,   // the request's display option record
        SHOT_PASS_SWITCHES = 0x02,     // the request's pass switches
        SHOT_STORED_LIGHT = 0x04,      // the request's light rows instead of the atmosphere's
        SHOT_FILTER_DISTANCE = 0x08,   // the request's filter distance
        SHOT_POINT_LIGHTS = 0x10,      // the main queue gathers point lights
        SHOT_NO_GROUND_LIGHT = 0x20,   // the main queue skips the ground-light step
        SHOT_TERRAIN_LIGHT = 0x40,     // the terrain takes the request's light rows
        SHOT_DEPTH = 0x80,  // a depth picture: no environment faces or reflection, the main view's depth
    };
    struct SScreenshotRequest {
        CVisCameraController* camera = nullptr;  // not owned; its view's matrices frame the picture
        std::string fileName;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t fileFormat = 3;  // EDspImageFileFormat of an assembled picture
        CDspDisplayParameters displayOptions;
        std::uint8_t passSwitches[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // the first five are used
        float light[12] = {};  // direction, colour and the two hemisphere colours
        float filterDistance = 0.0f;
        std::uint32_t options = 0;  // EScreenshotOption bits
    };
    // Renders the camera's picture at the request's size in tiles of at most 1024 × 1024 through a temporary
    // "Screenshot" view and writes it: one file in the request's format up to 4096 pixels a side, beyond that
    // one 1024 × 1024 PNG per tile (SVisScreenshotTiles). Nothing happens without a camera with a view, a name
    // or a size. Switches, options, distance and queue flags are put back, also when writing throws (file
    // errors pass through). A depth picture (SHOT_DEPTH) holds in every channel the eye distance of each pixel,
    // spread over 0 (nearest) … 254 (farthest) across the whole assembled picture (per tile for separate
    // files), and 255 where nothing was drawn.
    void TakeScreenshot(const SScreenshotRequest& request);
    // A PNG shot with every pass on, the point lights gathered and the atmosphere's light.
    void TakeScreenshotNamed(CVisCameraController& camera, const std::string& fileName, std::uint32_t width,
                             std::uint32_t height);
    // Whether a screenshot is being rendered.
    bool IsTakingScreenshot() const { return m_Shot.running; }

    // Follows the frame's drawing steps by name ("sky", "terrain", "range 0xd3 0-3072" …), for tools and
    // tests; empty: none.
    using FPassTrace = std::function<void(const std::string& step)>;
    void SetPassTrace(FPassTrace trace) { m_PassTrace = std::move(trace); }

    // Off: the fog cube's faces and the luminance copy are drawn every frame even when what they read is
    // unchanged, and the sky table begins anew whenever it finished one (for tests comparing pictures; on by
    // default).
    void SetPassReuse(bool on);
    bool IsPassReuse() const { return m_PassReuse; }

    // The figure visuals raise it while a figure is invisible: the frame then draws the normals pass.
    static void SetNormalsPass(bool on);
    static bool IsNormalsPass();
    // The profiler sections of the frame, which the debug overlay's profiler page shows: the frame
    // preparation and the drawing (the overlay itself included).
    static constexpr const char* kProfileUpdate = "VisUpdate";
    static constexpr const char* kProfileRender = "VisRender";
    // Frame statistics of the last frame: nodes drawn and the main queue's contexts, draw records and sort items.
    const std::uint32_t* GetFrameStatistics() const { return m_Statistics; }
    std::uint8_t GetActiveCameraKind() const { return m_ActiveCameraKind; }
    const CMatMatrix43& GetFrameCamera() const { return m_FrameCamera; }
    std::uint8_t* GetPassSwitches() { return m_PassSwitches; }
    // The water plane the water visuals collected in the main queue's last gathering (zero: none).
    void SetWaterPlane(const CMatVector4& plane) { m_WaterPlane = plane; }
    const CMatVector4& GetWaterPlane() const { return m_WaterPlane; }
    // The plane the reflection mirrors in: the ocean's once a lit configuration was read, else the
    // collected one.
    CMatVector4 GetReflectionPlane() const;
    CDrwRenderQueue* GetMainQueue() const { return m_Queues[0].get(); }
    CDspRendertargetTexture* GetRenderTarget(int i) const;
    std::int32_t GetFullUploadCountdown() const { return m_FullUploadCountdown; }

    // Chooses, creates and registers the entity's node (impostors go into the root's set).
    void CreateEntityNode(CGdEntity* entity);

    CGeoHeightFieldHit IntersectTerrain(const CGeoRay& ray) const;

    // (distance, node) pairs, nearest first; equal distances keep the order the nodes were found in.
    using SPickList = std::vector<std::pair<float, CVisNode*>>;
    // The visible entity nodes the ray hits (exactly when precise, else within a narrow cone), nearest first,
    // none more than 2 units behind the terrain hit or beyond 100 units. Faded objects (world opacity below
    // 0.7) are passed over, figures never. Replaces the list's contents; → result.
    SPickList& PickEntities(SPickList& result, const CGeoRay& ray, bool precise) const;
    // The visible entity nodes inside the frustum (its far plane moved to the root's far distance), nearest
    // to its eye first. Replaces the list's contents; → result.
    SPickList& CollectVisibleNodes(SPickList& result, CGeoFrustum frustum) const;
    // The visible entity nodes whose projected boxes overlap the rectangle (pixels relative to the
    // viewport's top left) in the camera view, nearest first; an empty rectangle selects nothing. Replaces the
    // list's contents; → result.
    SPickList& SelectInRectangle(SPickList& result, const CDspView& camera, const SVisPixelRect& viewport,
                                 const SVisPixelRect& rectangle) const;
    float GetFilterDistance() const { return m_FilterDistance; }
    void SetFilterDistance(float distance) { m_FilterDistance = distance; }
    // Nodes whose projection covers less of the screen than this are meant to be skipped; only stored so far.
    float GetMinScreenArea() const { return m_MinScreenArea; }
    void SetMinScreenArea(float area) { m_MinScreenArea = area; }
    // The ocean's water level; 0 without an ocean.
    float GetOceanLevel() const;
    // The figures' footstep splash: its effect file and the seconds between two splashes of a figure.
    static constexpr const char* kSplashFile = "base/gfx/common/stdsplash.xml";
    const std::string& GetSplashFile() const { return m_SplashFile; }
    float GetSplashInterval() const { return m_SplashSize; }
    // The sea around and under the map (made with the terrain, the scene's default water provider); null
    // only while the root is being built or torn down.
    CVisOcean* GetOcean() const { return m_Ocean.get(); }
    // Shows or hides both block-bit overlays (editor only).
    void SetBlockBitsVisible(bool visible);
    bool AreBlockBitsVisible() const;
    // The editor's overlays; null outside the editor.
    CVisBlockBits* GetHandBlockBits() const { return m_HandBlockBits.get(); }
    CVisBlockBits* GetWaterBlockBits() const { return m_WaterBlockBits.get(); }
    CVisAviaticHeightmapView* GetAviaticHeightmapView() const { return m_AviaticView.get(); }
    void CycleTerrainDebugMode();
    int GetTerrainDebugMode() const { return m_TerrainDebugMode; }
    // The display's fog-of-war texture option.
    bool IsFogOfWarShown() const;
    void SetTextureSizeBias(float value);
    float GetTextureSizeBias() const;
    // Hides or shows every node of the category (CVisNodeBase::SetHidden).
    void SetCategoryHidden(std::uint32_t category, bool hidden);
    static std::uint32_t GetPlayerColour(int index);
    static int GetPlayerColourCount();
    // Kinds 1, 6 and 10 raise the node's colour factor and leave its ring; every other kind resets the factor
    // and, except for buildings, gives the node the ring kind.
    static void ShowSelectionRings(const std::set<SSelectionRing>& rings);
    // The configuration's gamma, texture and overlay settings and what was written back to the display.
    const CDspDisplayParameters& GetDisplayOptions() const { return m_DisplayOptions; }
    static SVisOverlaySwitches& GetOverlaySwitches();

    // The impostor leaves the set (its own tear-down deletes it).
    void RemoveImpostor(CVisImpostor* impostor) { m_Impostors.erase(impostor); }
    const std::set<CVisImpostor*>& GetImpostors() const { return m_Impostors; }

    CLogTypeBase* GetLogType() const { return m_LogType; }
    CVisTerrain* GetTerrain() const { return m_Terrain.get(); }
    CVisFOW* GetFogOfWar() const { return m_FogOfWar.get(); }
    // The terrain's fog-of-war grid that the display drives.
    CTrnFogOfWar* GetTerrainFogOfWar() const;
    // The logic type's local player; null in the editor.
    CGdPlayer* GetLocalPlayer() const;
    bool IsFogOfWarUpdate() const { return m_FogOfWarUpdate != 0; }
    void SetFogOfWarUpdate(bool on) { m_FogOfWarUpdate = on ? 1 : 0; }
    IDrwScene* GetScene() const { return m_Scene.get(); }
    // The visualisation's sound, made after the scene and the terrain.
    CVisSound* GetSound() const { return m_Sound.get(); }
    const CVisWindSettings& GetWindSettings() const { return m_WindSettings; }
    // The plant manager and the tree wind over the wind settings; both null without a display (no trees).
    CPlnMainST* GetPlantMain() const { return m_PlantMain.get(); }
    CPlnWind* GetTreeWind() const { return m_TreeWind.get(); }
    const SLitEnviroment& GetEnvironment(int i) const { return m_Environments[i]; }
    bool IsEditor() const { return m_Editor != 0; }
    bool OwnsManager() const { return m_OwnsManager != 0; }
    bool OwnsClock() const { return m_OwnsClock != 0; }
    std::int32_t GetGameMode() const { return m_GameMode; }
    std::int32_t GetAutoLighting() const { return m_AutoLighting; }
    void SetAutoLighting(bool on) { m_AutoLighting = on ? 1 : 0; }
    std::int32_t GetFlatShades() const { return m_FlatShades; }
    float GetFarDistance() const { return m_FarDistance; }
    void SetFarDistance(float distance) { m_FarDistance = distance; }
    void SetDebugOverlay(bool on) { m_DebugOverlay = on ? 1 : 0; }
    bool IsDebugOverlay() const { return m_DebugOverlay != 0; }
    std::int32_t GetWaterDetail() const { return m_WaterDetail; }
    void SetOceanDrawing(bool on) { m_OceanDrawing = on ? 1 : 0; }
    bool IsOceanDrawing() const { return m_OceanDrawing != 0; }

    // --- Lighting (VisMainLighting.cpp). Environments: 0 the one being left, 1 the weather's, 2 the current.
    // Resets the current environment, reads "base/data/litConfig.xml" and then the weather file (when not
    // empty) into it, and makes it the atmosphere's, the from and to environments and the day time's.
    void LoadLitEnvironment(const std::string& weatherFile);
    // LoadLitEnvironment with the weather manager's current weather.
    void LoadMapWeather();
    // The lit configuration at path into record and the root's settings, sky objects and cloud layers.
    void ReadLitConfig(const std::string& path, SLitEnviroment& record, float fadeTime);
    // Saves the current state into the existing file; false when it does not load.
    bool WriteLitConfig(const std::string& path);
    void SetWeather(SLitWeather weather);
    void CopyWeather(const SLitWeather& weather);
    // Fills weather only while a cloud system exists.
    void GetWeather(SLitWeather& weather) const;
    // Sun and moon directions of the current environment for the time of day t (0 to 1).
    void SetDayTime(float t);
    // Per frame while auto lighting is on: follows the weather manager, blends, places sun and moon.
    void UpdateWeather();
    // Per frame: the automatic exposure into the atmosphere.
    void UpdateExposure();
    const SVisLitSettings& GetLitSettings() const { return m_LitSettings; }
    float GetWeatherBlend() const { return m_WeatherBlend; }
    float GetSmoothedLuminance() const { return m_SmoothedLuminance; }
    bool IsLightingReloaded() const { return m_LightingReloaded != 0; }
    // The cloud system; null until a "clouds" section or a weather is applied with the clouds on.
    CDrwClouds* GetClouds() const { return m_Clouds.get(); }
    // The scene's atmosphere; null without a scene.
    CDrwAtmosphere* GetAtmosphere() const;

    // --- CConfigListener ---
    void OnConfigChanged(const std::string& section, const std::string& key, CConfigValue value) override;

    // --- CGdIdAdministrationListener ---
    void OnPlayerTravel(CGdEntity* figure) override;
    void OnTeamChange(CGdEntity* entity, std::uint32_t previousTeam) override;
    void OnLootChanged(CGdEntity* entity) override;
    void OnEntityCreate(CGdEntity* entity) override;
    void OnSpellEffect(CGdEntity* source, CGdEntity* target, std::uint32_t spellId) override;
    void OnSpellEffectBuilding(CGdEntity* source, CGdEntity* target, std::uint32_t spellId) override;
    void OnSpellEffectAtPosition(std::uint32_t spellId, const CMatVector3& position) override;
    void OnSpellEffectLink(CGdEntity* source, CGdEntity* target, std::uint32_t spellId) override;
    void OnSpellEffectFigure(CGdEntity* figure, CGdEntity* spell) override;
    void OnSpellEvent19(CGdEntity* entity, std::uint32_t spellId) override;

    // --- CScriptMainListener ---
    void PlayOneTimeAnim(const CGdEntityRef& entity, const std::string& animation, std::uint32_t value) override;
    void FigureFreeze(const std::string& tag) override;
    void FOWDiscover(std::int32_t key, const CMatVector2& position, float radius, float eyeHeight,
                     std::int32_t value) override;
    void FOWCover(std::int32_t key) override;
    void FigureHideWeapons(const std::string& tag, std::uint32_t hide) override;
    void FigureCopyEquipment(const std::string& sourceTag, const std::string& targetTag) override;
    void CutSceneBegin(const std::string& name) override;
    void CutSceneEnd() override;
    void StartEffect(const std::string& tag, const std::string& effect, std::uint32_t flag) override;
    void StopEffect(const std::string& tag) override;
    void DialogStarted(const std::string& speakerTag, const std::string& npcTag) override;
    void DialogRequestEnd(const std::string& speakerTag, const std::string& npcTag) override;
    void FigureRenderOnly(const std::vector<std::string>& tags, std::uint32_t flag) override;
    void FigureRenderOnlyUnhide() override;

private:
    void ReadDisplayOptions();
    void ApplyDisplayOptions();
    void MakeEntityNodes();
    void MakeFogOfWar(const CGeoHeightField& heights);
    // The node of an entity, or null.
    static CVisNode* FindNode(const CGdEntity* entity);
    // The script-facing part of the tagged figure's visual, or null.
    static IVisScriptFigure* FindScriptFigure(const std::string& tag);
    void TearDown();
    // Built-in water presets, then the preset file; a file that cannot be read is logged and left out.
    void LoadWaterParameters();
    // The current environment into the atmosphere, the from and to environments and the day time.
    void ApplyEnvironment();
    // The display's clouds option, or the editor (whose weather tool edits the clouds whatever the display says).
    bool AreCloudsOn() const;
    // The cloud system (created over the atmosphere when there is none) with its origin at the current map's
    // centre; null without a scene.
    CDrwClouds* MakeClouds();
    // The light rows (direction, colour, two hemisphere colours) of the frame: stored during a screenshot
    // that asks for it (for the terrain: either switch), else the atmosphere's.
    void GetLightRows(float rows[4][3], bool forTerrain = false) const;
    // Extinction and fog coordinates of the atmosphere, the light rows, the sun shadows (recomputed when full,
    // else continued) and the light map into the terrain.
    void UploadTerrainLighting(bool full);
    void RenderMainView(CDspView& view, CDrwRenderQueue& queue);
    // The bytes of what the fog cube's faces draw from; empty when they must be drawn.
    std::vector<std::uint8_t> FogFaceInputs(CDrwScene& scene, const CDrwRenderContext& context, bool objects,
                                            bool dome) const;
    void RenderReflection(CDspView& view);
    void RenderNormalsPass(CDspView& view);
    void Trace(const std::string& step) const {
        if (m_PassTrace) m_PassTrace(step);
    }
    // A range of the queue: items whose kinds meet the mask with keys in [first, end).
    void DrawRange(CDrwRenderQueue& queue, std::uint32_t mask, std::uint32_t first, std::uint32_t end) const;

    float m_FilterDistance = 100.0f;
    float m_MinScreenArea = 0.0f;
    std::int32_t m_GameMode = 0;
    std::int32_t m_FogOfWarUpdate = 1;
    std::int32_t m_FlatShades = 0;
    std::int32_t m_OceanDrawing = 1;
    std::int32_t m_WaterDetail = 1;
    std::int32_t m_AutoLighting = 0;
    std::int32_t m_Editor = 0;
    std::int32_t m_DebugOverlay = 0;
    std::int32_t m_OwnsClock = 0;
    std::int32_t m_OwnsManager = 0;
    float m_FarDistance = 120.0f;
    float m_WeatherBlend = 0.0f;
    float m_SunPath[5] = {4.0f, 80.0f, 20.0f, 280.0f, 60.0f};
    float m_MoonPath[5] = {20.0f, 150.0f, 28.0f, 250.0f, 30.0f};
    SLitEnviroment m_Environments[3];
    std::string m_WeatherName;
    std::unique_ptr<IDrwScene> m_Scene;
    std::unique_ptr<CVisSound> m_Sound;
    // Installed while the root lives.
    std::unique_ptr<CVisJobVisuals> m_JobVisuals;
    CLogTypeBase* m_LogType;
    std::unique_ptr<CVisTerrain> m_Terrain;
    CVisWindSettings m_WindSettings;
    std::unique_ptr<CPlnMainST> m_PlantMain;
    std::unique_ptr<CPlnWind> m_TreeWind;  // reads m_WindSettings
    // The grid and the terrain display holding its texture belong to the terrain main object once that
    // exists; the fog-of-war display must go before them.
    std::unique_ptr<CVisFOW> m_FogOfWar;
    std::unique_ptr<CVisOcean> m_Ocean;
    CGdLoadProgress* m_Progress;
    std::int32_t m_ExposureSamples = 0;
    float m_LuminanceSamples[4] = {0.71f, 0.71f, 0.71f, 0.71f};
    float m_SmoothedLuminance = 0.71f;
    SVisLitSettings m_LitSettings;
    std::unique_ptr<CDrwClouds> m_Clouds;
    std::int32_t m_FullUploadCountdown = 1;
    std::uint8_t m_LightingReloaded = 0;
    std::set<CVisImpostor*> m_Impostors;
    float m_SplashSize = 2.0f;
    std::string m_SplashFile = kSplashFile;
    std::uint8_t m_PassSwitches[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // What the fog cube's faces drew last (empty: to be drawn); a frame whose inputs give the same bytes keeps
    // them.
    std::vector<std::uint8_t> m_FogFaceInputs;
    bool m_PassReuse = true;
    // Whether the last frame drew a material that samples the luminance copy.
    bool m_LuminanceRead = true;
    // Main, reflection, normals and extra queue, each made on first use.
    std::unique_ptr<CDrwRenderQueue> m_Queues[4];
    std::vector<std::unique_ptr<CDspRendertargetTexture>> m_RenderTargets;
    CDspView* m_NormalsView = nullptr;
    std::uint8_t m_ActiveCameraKind = 0;
    CMatMatrix43 m_FrameCamera;
    std::uint32_t m_Statistics[4] = {};
    SDrwLightingValues m_LightingValues;
    FPassTrace m_PassTrace;
    CMatVector4 m_WaterPlane;
    // Set only while a screenshot runs (stored light values, frozen water plane, skip the environment).
    struct SShotSwitches {
        bool running = false;
        bool storedLight = false;
        bool terrainLight = false;
        bool frozenPlane = false;
        bool skipEnvironment = false;
        float light[12] = {};
        CMatVector4 plane;
    } m_Shot;

    CDspDisplayParameters m_DisplayOptions;
    float m_Gamma = 1.0f;
    int m_TerrainDebugMode = 0;
    // Editor only: made with the scene, deleted before it.
    std::unique_ptr<CVisBlockBits> m_HandBlockBits;
    std::unique_ptr<CVisBlockBits> m_WaterBlockBits;
    std::unique_ptr<CVisAviaticHeightmapView> m_AviaticView;
    CBaseRegistration m_IdsListening;
    CBaseRegistration m_ConfigListening;
    CBaseRegistration m_ScriptListening;
};
