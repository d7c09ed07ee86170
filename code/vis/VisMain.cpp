/*
 * Builds the whole visual side of a game world in one constructor and takes it down again in one
 * function, which also serves a failed construction. The scene comes first, then the display
 * options, terrain, fog of war, ocean and sound, and only then the entity nodes that draw on them.
 * Teardown deletes the nodes while those parts still exist and clears borrowed pointers before
 * their targets go. The remaining methods pass options, debug views and selection marks on to
 * these parts or to the manager's node map.
 */
#include "VisMain.h"

#include <cmath>
#include <stdexcept>

#include "BaseStreamException.h"
#include "DrwClouds.h"
#include "DbgLogger.h"
#include "DrwRenderQueue.h"
#include "DspView.h"
#include "DspBaseTextures.h"
#include "GdEntity.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "DrwScene.h"
#include "FxCache.h"
#include "LogTypeBase.h"
#include "MtlFrame.h"
#include "MtlWaterParameters.h"
#include "PlnMainST.h"
#include "PlnWind.h"
#include "VisImpostor.h"
#include "SkAnimation.h"
#include "DspTexture.h"
#include "TrnDisplay.h"
#include "TrnFogOfWar.h"
#include "TrnMain.h"
#include "VisEditorOverlays.h"
#include "VisFOW.h"
#include "VisFxNode.h"
#include "VisJobVisuals.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisOcean.h"
#include "VisSoundMain.h"
#include "VisTerrain.h"
#include "VisTime.h"

namespace {
const char* const kSection = "VisMain";

// Shared by all roots, not held per instance: ReadDisplayOptions overwrites five of the switches
// from the configuration, and GetOverlaySwitches hands out the object itself for direct changes.
SVisOverlaySwitches g_Switches;

// Changes one bit and keeps the others: clearing 0x04 in 0x05 leaves 0x01.
void SetBit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }
}  // namespace

SVisOverlaySwitches& CVisMain::GetOverlaySwitches() { return g_Switches; }

CVisMain::CVisMain(CLogTypeBase* logType, CSonoSoundSystem* soundSystem, CLogCheckBattleAnalyser* soundArgument,
                   void* managerArgument, CGdLoadProgress* progress)
    : m_LogType(logType), m_Progress(progress) {
    // Meshes of the visuals name the special materials by type code: their kinds must be readable first.
    MtlRegisterMaterialKinds();
    LoadWaterParameters();
    CVisEffectNode::SetKeepEffectsCached(true);
    // If a constructor throws, the destructor of that object does not run. The catch block
    // therefore calls TearDown itself before passing the exception on.
    try {
        // The manager: made by the first root, shared by later ones.
        CVisManager* manager = CVisManager::GetInstance();
        if (!manager) {
            manager = CVisManager::CreateInstance();
            // Remembers who made the manager. TearDown destroys it only with this flag set and
            // otherwise just detaches this root from it.
            m_OwnsManager = 1;
        }
        // Without an explicit argument the manager gets the game data of the log type.
        manager->SetRoot(this, managerArgument ? managerArgument : static_cast<void*>(&m_LogType->GetGameData()));
        manager->ResetForNewRoot();

        m_Scene = std::make_unique<CDrwScene>(CDrwSceneConfig::ForVisualisation());

        m_Editor = m_LogType->IsEditor() ? 1 : 0;
        // Only the editor makes its own clock, and only if none exists. In the game the clock must
        // come from elsewhere, and a missing one is tolerated below.
        if (m_Editor && !CVisTime::GetInstance()) {
            CVisTime::CreateInstance(true);
            m_OwnsClock = 1;
        }
        if (m_Editor) {
            m_HandBlockBits = std::make_unique<CVisHandBlockBits>(m_Scene.get());
            m_WaterBlockBits = std::make_unique<CVisWaterBlockBits>(m_Scene.get());
            m_AviaticView = std::make_unique<CVisAviaticHeightmapView>(m_Scene.get());
        }
        // For the time being this holds the editor flag itself. It is turned round after the
        // options have been applied, ending as 0 in the editor and 1 in the game, the value later
        // given to the fog of war.
        m_GameMode = m_Editor;
        if (CVisTime* clock = CVisTime::GetInstance()) clock->Init();

        m_ConfigListening.ListenToInstance<CConfig>(static_cast<CConfigListener*>(this),
                                                    "CVisMain::CVisMain (config)");

        m_Environments[2].windStrength = 0.4f;
        // The plant manager's billboard batches live on the display: without one there are no trees.
        if (DspGetDisplay()) {
            m_PlantMain = std::make_unique<CPlnMainST>();
            m_TreeWind = m_PlantMain->CreateWind(&m_WindSettings);
        }

        m_OceanDrawing = 1;
        m_WaterDetail = 1;
        CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
        m_IdsListening.ListenToInstance<CGdIdAdministration>(static_cast<CGdIdAdministrationListener*>(this),
                                                             "CVisMain::CVisMain");

        // The options have to be read before the terrain is made, because its constructor takes
        // the grass bit 0x200 from them.
        ReadDisplayOptions();
        ApplyDisplayOptions();
        m_GameMode = m_Editor ? 0 : 1;

        m_Gamma = CConfig::GetInstance().GetFloat(kSection, "OptionGama", 1.0f);
        if (CDspBaseMain* display = DspGetDisplay()) display->SetGamma(m_Gamma);

        CGdWorld* world = ids.GetWorld();
        if (!world) throw std::logic_error("CVisMain::CVisMain: no world");
        m_Terrain = std::make_unique<CVisTerrain>(*world, (m_DisplayOptions.features & 0x200) != 0);
        // The preparation steps read fog of war, sun shadows and ground colour from the terrain.
        if (auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get())) scene->SetTerrain(&m_Terrain->GetMain());
        // The fog of war writes to a grid owned by the terrain, so it can only be made after the
        // terrain.
        MakeFogOfWar(world->GetHeightField());
        m_Ocean = std::make_unique<CVisOcean>(world->GetWorldSizeX(), world->GetWorldSizeY(), CGdWorld::kCellSize, 5.0f);
        m_Scene->SetWaterParametersProvider(m_Ocean.get());
        RegisterBuiltInRows();
        // The figures' nodes take their character sounds from it.
        m_Sound = CVisSound::Create(soundSystem, &m_LogType->GetGameData(), m_Scene.get(), soundArgument,
                                    GetLocalPlayer());
        // The nodes come after terrain, fog of war, ocean and sound, so that these can be reached
        // while nodes are being made.
        MakeEntityNodes();

        m_Terrain->SetTextureAnisotropy(CConfig::GetInstance().GetInt(kSection, "OptionTerrainTextureAnisotropy", 4));
        LoadMapWeather();

        // Outside the editor this switches the fog-of-war texture on.
        m_FogOfWar->SetEnabled(static_cast<std::uint32_t>(m_GameMode), 1);
        manager->PurgeUnused();

        IGdScriptMain& script = IGdScriptMain::Get();
        if (script.Exists()) {
            // The host is reached again when the root lets go of it.
            m_ScriptListening.Hold([listener = static_cast<CScriptMainListener*>(this)] {
                // The removal asks for the script host afresh and does not keep a reference to the
                // one found now.
                IGdScriptMain::Get().RemoveListener(listener);
            });
            script.AddListener(this, "CVisMain::CVisMain (script)");
        }
        m_JobVisuals = std::make_unique<CVisJobVisuals>(*this);
        CreateRenderTargets();
    } catch (...) {
        TearDown();
        throw;
    }
}

CVisMain::~CVisMain() { TearDown(); }

void CVisMain::LoadWaterParameters() {
    // Materials created later read the presets; nobody is listening yet, so nobody is told.
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    presets.ResetToDefaults();
    try {
        presets.Load("base/data/waterParameters.xml");
    } catch (const CFsException& e) {
        // A damaged or missing preset file leaves the built-in presets; the world still shows.
        CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_ERROR, "VIS",
                                      "Water parameters not loaded, using the built-in presets: " + e.GetMessage());
    }
}

// Has to cope with a root that is only partly built, so each step tests its pointer or resets one
// that may be empty. The order matters: users go before what they use, and the scene goes near the
// end because nodes, overlays and clouds refer to it.
void CVisMain::TearDown() {
    // The jobs reach no visual of this root any more.
    m_JobVisuals.reset();
    // Impostors go before every other visual.
    std::set<CVisImpostor*> impostors;
    // The loop walks a local set, so a change to m_Impostors during a deletion cannot upset the
    // iteration.
    impostors.swap(m_Impostors);
    for (CVisImpostor* impostor : impostors) delete impostor;

    CVisManager* manager = CVisManager::GetInstance();
    // Nodes go while the scene, terrain and fog of war are still there for their destructors.
    if (manager) manager->DeleteAllNodes();

    for (auto& queue : m_Queues) queue.reset();
    if (m_NormalsView) m_NormalsView->Release();
    m_NormalsView = nullptr;
    m_RenderTargets.clear();

    m_IdsListening.Undo();
    // The display waits for its running slice; the grid it drives goes next, then the terrain.
    if (m_FogOfWar) {
        // The nodes share this pointer across the class; it must be cleared before the fog object
        // is deleted.
        CVisNode::SetFogVisibility(nullptr);
        m_FogOfWar.reset();
    }
    // The scene only borrows the terrain, and likewise the ocean below. Both pointers are cleared
    // first because the scene outlives their targets.
    if (auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get())) scene->SetTerrain(nullptr);
    m_Terrain.reset();
    if (m_Scene) m_Scene->SetWaterParametersProvider(nullptr);
    m_Ocean.reset();
    // Their pins leave the scene's tree and the manager's meshes.
    m_AviaticView.reset();
    m_HandBlockBits.reset();
    m_WaterBlockBits.reset();
    if (m_OwnsClock) {
        CVisTime::DestroyInstance();
        m_OwnsClock = 0;
    }
    if (m_OwnsManager) {
        CVisManager::DestroyInstance();
        // A later root may have taken the shared manager over already. The comparison keeps this
        // teardown from detaching that other root.
        m_OwnsManager = 0;
    } else if (manager && manager->GetRoot() == this) {
        // The manager stays for the next root; it must not reach this one meanwhile.
        manager->SetRoot(nullptr, nullptr);
    }
    // The trees went with the nodes.
    m_TreeWind.reset();
    m_PlantMain.reset();
    m_ConfigListening.Undo();
    m_ScriptListening.Undo();
    // The clouds read and write the scene's atmosphere.
    m_Clouds.reset();
    m_Scene.reset();
    if (CFxCache::HasInstance()) CFxCache::GetInstance().Clear();
    m_Sound.reset();
}

CTrnFogOfWar* CVisMain::GetTerrainFogOfWar() const {
    return m_Terrain ? &m_Terrain->GetMain().GetFogOfWar() : nullptr;
}

void CVisMain::MakeFogOfWar(const CGeoHeightField& heights) {
    // The terrain owns the grid and the texture it writes (reset with the terrain's Create).
    m_FogOfWar = std::make_unique<CVisFOW>(&heights, GetTerrainFogOfWar());
    CVisNode::SetFogVisibility(m_FogOfWar.get());
}

// Starts from the display's current parameters and replaces only what is listed here, so other
// bits survive. From a feature word of 0 and with no keys configured, the defaults give 0x7A7.
// Nothing reaches the display until ApplyDisplayOptions runs.
void CVisMain::ReadDisplayOptions() {
    CConfig& config = CConfig::GetInstance();
    if (CDspBaseMain* display = DspGetDisplay()) m_DisplayOptions = display->GetDisplayParameters();
    std::uint32_t& bits = m_DisplayOptions.features;
    SetBit(bits, 0x04, config.GetBool(kSection, "OptionShadowMap", true));
    m_DisplayOptions.shadowMapQuality = config.GetInt(kSection, "OptionShadowMapFilter", 0);
    SetBit(bits, 0x01, config.GetBool(kSection, "OptionLighting", true));
    SetBit(bits, 0x02, config.GetBool(kSection, "OptionFog", true));
    SetBit(bits, 0x08, config.GetBool(kSection, "OptionShadowObjects", false));
    m_DisplayOptions.textureSizeBias = config.GetFloat(kSection, "OptionTextureSizeBias", -1.0f);
    m_DisplayOptions.waterQuality = config.GetInt(kSection, "OptionWaterQuality", 2);
    SetBit(bits, 0x80, config.GetBool(kSection, "OptionEnableAutoExposure", true));
    SetBit(bits, 0x100, config.GetBool(kSection, "OptionEnableSkydome", true));
    SetBit(bits, 0x200, config.GetBool(kSection, "OptionEnableGrass", true));
    m_FilterDistance = config.GetFloat(kSection, "FilterMaxDistance", 100.0f);
    g_Switches.healthBars = config.GetBool(kSection, "OptionRenderHealthbars", true);
    g_Switches.donuts = config.GetBool(kSection, "OptionRenderDonuts", true);
    g_Switches.digits = config.GetBool(kSection, "OptionRenderDigits", false);
    g_Switches.damageDigits = config.GetBool(kSection, "OptionRenderFigureDamageDigits", false);
    g_Switches.deliverDigits = config.GetBool(kSection, "OptionRenderBuildingDeliverDigits", false);
    m_AutoLighting = config.GetBool(kSection, "OptionAutoLighting", true) ? 1 : 0;
    m_FlatShades = config.GetBool(kSection, "OptionEnableFlatshades", true) ? 1 : 0;
    // The fog-of-war texture is the fog of war's to switch; glow and the clouds (second byte, 0x04; the
    // configuration has no key for them) are always on.
    SetBit(bits, 0x10, false);
    SetBit(bits, 0x20, true);
    SetBit(bits, 0x400, true);
}

void CVisMain::ApplyDisplayOptions() {
    if (CDspBaseMain* display = DspGetDisplay()) display->ValidateDisplayParameters(m_DisplayOptions);
}

bool CVisMain::IsFogOfWarShown() const {
    const CDspBaseMain* display = DspGetDisplay();
    // The display is asked first because bit 0x10 is cleared in the stored options and switched
    // separately. The stored copy serves only when there is no display.
    const std::uint32_t bits = display ? display->GetDisplayParameters().features : m_DisplayOptions.features;
    return (bits & 0x10) != 0;
}

// Writes the configuration only; m_DisplayOptions takes the value up when ReadDisplayOptions runs.
void CVisMain::SetTextureSizeBias(float value) { CConfig::GetInstance().SetFloat(kSection, "OptionTextureSizeBias", value); }

float CVisMain::GetTextureSizeBias() const {
    return CConfig::GetInstance().GetFloat(kSection, "OptionTextureSizeBias", -1.0f);
}

void CVisMain::SetBlockBitsVisible(bool visible) {
    // The constructor makes both overlays in the editor and neither in the game, where this loop
    // does nothing. They are switched together here, so AreBlockBitsVisible need ask only one.
    for (CVisBlockBits* overlay : {m_HandBlockBits.get(), m_WaterBlockBits.get()})
        if (overlay) overlay->SetVisible(visible);
}

bool CVisMain::AreBlockBitsVisible() const { return m_HandBlockBits && m_HandBlockBits->IsVisible(); }

// The mode runs 0, 1, 2 and back to 0; the ocean's overlay pass is on for 1 and 2. The terrain is
// used without a test, so it must exist, as it does once construction has succeeded.
void CVisMain::CycleTerrainDebugMode() {
    m_TerrainDebugMode = (m_TerrainDebugMode + 1) % 3;
    m_Terrain->SetDebugMode(m_TerrainDebugMode);
    if (m_Ocean) m_Ocean->SetOverlayPass(m_TerrainDebugMode != 0);
}

float CVisMain::GetOceanLevel() const { return m_Ocean ? m_Ocean->GetLevel() : 0.0f; }

CMatVector4 CVisMain::GetReflectionPlane() const {
    // The ocean supplies the plane only once m_LightingReloaded is set; until then, or without an
    // ocean, the stored plane is used.
    return m_Ocean && m_LightingReloaded ? m_Ocean->GetWaterPlane() : m_WaterPlane;
}

CGeoHeightFieldHit CVisMain::IntersectTerrain(const CGeoRay& ray) const { return m_Terrain->IntersectRay(ray); }

void CVisMain::SetCategoryHidden(std::uint32_t category, bool hidden) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return;
    auto& nodes = manager->GetEntityNodes();
    // The map is ordered by category first, so one category forms a single run. With keys (2,5,9),
    // (3,0,7), (3,1,2) and (4,0,1), category 3 starts at the second and stops at the fourth.
    for (auto it = nodes.lower_bound({category, 0, 0}); it != nodes.end() && std::get<0>(it->first) == category; ++it)
        it->second->SetHidden(hidden);
}

std::uint32_t CVisMain::GetPlayerColour(int index) {
    const CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetTeamColor(index, true) : 0;
}

int CVisMain::GetPlayerColourCount() {
    const CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetTeamColorCount() : 0;
}

// Marks the nodes named in the set and leaves others as they are. Entries whose node is missing or
// has no entity are skipped. If a node is named more than once, the last entry visited decides its
// factor.
void CVisMain::ShowSelectionRings(const std::set<SSelectionRing>& rings) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return;
    const CDspBaseMain* display = DspGetDisplay();
    const bool linear = display && display->GetColorSpace() == DSP_COLORSPACE_LINEAR;
    auto& nodes = manager->GetEntityNodes();
    for (const auto& [category, subCategory, id, kind] : rings) {
        const auto it = nodes.find({category, subCategory, id});
        if (it == nodes.end() || !it->second->GetEntity()) continue;
        CVisNode* node = it->second;
        // These kinds only raise the factor and draw no donut; the other kinds put it back to 1.
        if (kind == 1 || kind == 6 || kind == 10) {
            // The square root of 2 is about 1.414 and gives 2 when squared, so with values encoded
            // at a gamma near 2 it matches a factor of 2 in linear space.
            node->SetSecondFactor(linear ? 2.0f : std::sqrt(2.0f));
            continue;
        }
        node->SetSecondFactor(1.0f);
        // Nodes of category 2 get their factor reset but no donut from here.
        if (category != 2) node->SetDonut(kind);
    }
}
