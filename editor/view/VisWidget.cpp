/*
 * Holds one map at a time and swaps, draws and picks in it. NewMap and LoadMap differ only in the
 * logic type they build; ReplaceMap does the rest, building the new world aside before the old one
 * is torn down. Render advances the visualisation, camera and sound and then draws the overlay
 * between the view's Begin and End. The view, render context and sound system outlive the maps and
 * must exist before the first one, because ReplaceMap and the sound setting use them. ReleaseAll
 * takes everything down in dependency order, both for the destructor and for a failed constructor.
 */
#include "VisWidget.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "CnkFileInput.h"
#include "DebugMain.h"
#include "DebugPages.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspMesh.h"
#include "DspView.h"
#include "EdCameraManager.h"
#include "EdDebugOverlayBridge.h"
#include "EdReportCollector.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldAside.h"
#include "GeoHeightField.h"
#include "IDrwScene.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MatMatrix43.h"
#include "PlnWindST.h"
#include "SonoSettings.h"
#include "SonoSoundSystem.h"
#include "VisMain.h"
#include "VisNode.h"
#include "VisSoundMain.h"

namespace {
// The editor's logic runs 10 steps per second.
constexpr float kTriggerRate = 10.0f;
// How far the editor's visualisation looks for entities (the game: 120).
constexpr float kEntityQueryDistance = 1000.0f;
}  // namespace

CVisWidget::CVisWidget(std::uint16_t width, std::uint16_t height, QWidget* parent)
    : CEngineQTWidget(parent, nullptr, Qt::WindowFlags(), 1024, 768),
      m_OverlayBridge(std::make_unique<CEdDebugOverlayBridge>()) {
    // Stays null without a display; the drawing, resize and release code checks for that.
    if (CDspBaseMain* display = DspGetDisplay()) m_View = display->CreateView("view", -1, 0);
    m_KeyStates[Qt::Key_Shift] = 0;
    m_KeyStates[Qt::Key_Control] = 0;
    m_RenderContext = std::make_unique<CDrwRenderContext>();
    // Without a sound card no output opens: the system stays silent (state 2) and says nothing.
    m_SoundSystem = std::make_unique<CSonoSoundSystem>(CSonoSettings(), CSonoMusicConfig());
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SetSearchPath("base/gfx/common/", 0);

    try {
        // The signals of this first map go out before a caller can have connected to the widget,
        // so its creator has to read the map through the getters.
        NewMap(width, height);
    } catch (...) {
        // The base's destructor still runs and destroys the display: release what lives on it first.
        ReleaseAll();
        throw;
    }
    for (SCameraSlot& slot : m_CameraSlots) slot = SCameraSlot{};

    // Started only after the first map stands. If NewMap throws, neither the timer nor the event
    // filter exists yet, so ReleaseAll is enough to clean up.
    m_KeyPollTimer = new QTimer(this);
    connect(m_KeyPollTimer, &QTimer::timeout, this, &CVisWidget::OnEvent);
    m_KeyPollTimer->start(25);
    setFocusPolicy(Qt::WheelFocus);
    // Installed on the application, not on this widget, so that eventFilter also sees keys sent to
    // other widgets.
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
    setMouseTracking(true);
    m_PlantWindSettings = std::make_unique<CVisWindSettings>();
    // The wind keeps using the settings object, so the settings are made first and released last.
    m_PlantWind = std::make_unique<CPlnWindST>(m_PlantWindSettings.get());
}

CVisWidget::~CVisWidget() {
    // Comes first, so that no application event reaches the widget while its parts are being
    // released.
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
    ReleaseAll();
}

// Users go before what they use: the timer that polls, the camera on the view, the visualisation
// on the logic type, the logic type on its trigger. Copes with parts that were never made, as
// after a failed constructor.
void CVisWidget::ReleaseAll() {
    delete m_KeyPollTimer;
    m_KeyPollTimer = nullptr;
    m_CameraManager.reset();
    m_VisMain.reset();
    m_LogType.reset();
    m_Trigger.reset();
    DestroyDebugOverlay();
    m_OverlayBridge.reset();
    m_SoundSystem.reset();  // after the visualisation, which plays through it
    m_RenderContext.reset();
    if (m_View) m_View->Release();
    m_View = nullptr;
    m_PlantWind.reset();
}

// Must run while the old map's world is the current one. Without a map, as on the first call from
// the constructor, it does nothing and sends no signal.
void CVisWidget::TearDownMap() {
    if (m_VisMain) {
        // Sent while the old map is still whole, so that listeners can let go of its objects.
        emit SigRequestMapChange();
        m_CameraManager.reset();
        m_VisMain.reset();
        DestroyDebugOverlay();
        IGdAiDataStore::Get().Destroy();
    }
    if (m_LogType) {
        m_LogType.reset();  // the game world goes with it
        m_Trigger.reset();
    }
}

// The world changes places three times: the old one steps aside for the build, returns for its own
// teardown, then gives way to the new one. When `makeLogType` throws, the second swap happens in
// the handler and nothing of the old map has been touched.
template <class FMake>
void CVisWidget::ReplaceMap(FMake makeLogType) {
    // The new map is built in a world of its own while the current one waits aside: a file that cannot be
    // read (or a size the world refuses) leaves the current map, its visualisation and camera as they were.
    auto trigger = std::make_unique<CLogTriggerEditor>(kTriggerRate);
    // Declared after the trigger, so that on an exception the logic type is destroyed before the
    // trigger it was built on.
    std::unique_ptr<CLogTypeBase> logType;
    CGdWorldAside aside;
    aside.Swap();
    try {
        logType = makeLogType(trigger.get());
    } catch (...) {
        aside.Swap();
        throw;
    }
    // The old world is torn down while it is the current one, then the new one takes its place.
    aside.Swap();
    TearDownMap();
    aside.Swap();
    // Moving the owners leaves both objects at their addresses, so the logic type's link to its
    // trigger stays valid.
    m_Trigger = std::move(trigger);
    m_LogType = std::move(logType);
    // The overlay gets its scene further down through SetScene, because the visualisation that
    // supplies it does not exist yet.
    CDebugMain& overlay = CreateDebugPages(nullptr);
    try {
        m_VisMain = std::make_unique<CVisMain>(m_LogType.get(), m_SoundSystem.get(), nullptr, nullptr, nullptr);
    } catch (...) {
        // No half map: without a visualisation the widget holds none.
        m_LogType.reset();
        // The old map is already gone here, so unlike a failure in `makeLogType` this one cannot
        // be rolled back.
        m_Trigger.reset();
        throw;
    }
    m_VisMain->SetAutoLighting(false);
    m_VisMain->SetFarDistance(kEntityQueryDistance);
    // The editor shows where the sound zones are.
    if (CVisSound* sound = m_VisMain->GetSound()) sound->SetDebugDisplay(true);

    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    // Above the middle of the map: a world of 140 by 70 metres gives (70, 30, 35). The world's Y
    // size runs along z.
    const CMatVector3 start(world ? world->GetWorldSizeXMeter() * 0.5f : 0.0f, 30.0f,
                            world ? world->GetWorldSizeYMeter() * 0.5f : 0.0f);
    m_CameraManager = std::make_unique<CEdCameraManager>(m_View, start);

    overlay.SetScene(m_VisMain->GetScene());
    const std::uint32_t viewHeight = m_View ? m_View->GetViewport().height : 0;
    // Half the view's height in whole pixels: 768 gives 384, and 0 without a view. OnResize
    // repeats this for later sizes.
    overlay.SetTextOffset(0.0f, static_cast<float>(static_cast<std::uint16_t>(viewHeight / 2)));
    ResetOverlayLight();

    // Sent last, when visualisation, camera and overlay are ready for listeners to use.
    emit SigMapChanged();
    emit SigMapChanged(m_VisMain.get());
}

void CVisWidget::NewMap(std::uint16_t width, std::uint16_t height) {
    ReplaceMap([&](CLogTriggerBase* trigger) {
        return std::make_unique<CLogTypeEditorEmptyMap>(trigger, width, height, 0);
    });
    // Set only after success, so that when the new map cannot be built the flag still describes
    // the one that was kept.
    m_MapFromFile = false;
    // A new map starts silent; the user's sound setting is applied afterwards.
    m_SoundSystem->GetVolumeMixer().MuteAll(true);
    ApplySoundSetting();
}

void CVisWidget::LoadMap(const std::string& path) {
    ReplaceMap([&](CLogTriggerBase* trigger) {
        // Opened inside the callback, so that a missing file throws where ReplaceMap can still put
        // the old world back. The reader dies when the callback returns, so the logic type may use
        // it only while being constructed.
        CCnkFileInput reader(path);  // closed as soon as the logic type has read it
        return std::make_unique<CLogTypeEditorLoadMap>(trigger, &reader, nullptr);
    });
    m_MapFromFile = true;
    ApplySoundSetting();
}

void CVisWidget::ApplySoundSetting() {
    // The visualisation's sound read "OptionSoundEnable" when the map's visualisation was made.
    const CVisSound* sound = m_VisMain ? m_VisMain->GetSound() : nullptr;
    // Without a visualisation or its sound object the result is muted.
    SetSoundEnabled(sound && sound->IsSoundEnabled());
}

// Row 0 takes a direction of length 1, rows 1 to 3 one grey each, so row 1 becomes (0.81, 0.81,
// 0.81). The lighting values are borrowed from the current map's scene while the context outlives
// maps, so every new map needs this call.
void CVisWidget::ResetOverlayLight() {
    CDrwRenderContext& context = *m_RenderContext;
    const float direction[3] = {-0.57735f, 0.57735f, 0.57735f};
    const float greys[3] = {0.81f, 0.64f, 0.09f};
    for (int i = 0; i < 3; ++i) context.objectBlock[0][i] = direction[i];
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3; ++i) context.objectBlock[row + 1][i] = greys[row];
    const IDrwScene* scene = m_VisMain ? m_VisMain->GetScene() : nullptr;
    const SDrwLightingEnvironment* environment = scene ? scene->GetLightingEnvironment() : nullptr;
    context.lighting = environment ? environment->lightingValues : nullptr;
}

void CVisWidget::Render() {
    // A minimised window skips the updates too, not just the drawing.
    if (window()->isMinimized()) return;
    CollectMapReports([this] {
        if (m_CameraManager && m_VisMain) {
            m_VisMain->Update();
            m_CameraManager->UpdateFrame(m_VisMain.get());
            m_SoundSystem->Update();
        }
        // Leaves only the callback; End is called solely after a Begin that succeeded.
        if (!m_View || !m_View->Begin(1)) return;
        DrawOverlay();
        m_View->End();
    });
}

void CVisWidget::CollectMapReports(const std::function<void()>& work) {
    if (!m_MapFromFile) {
        work();
        return;
    }
    std::vector<std::string> reports;
    std::exception_ptr failure;
    try {
        EdCollectReports(reports, work);
    } catch (...) {
        // Held back so that the reports gathered before the failure are still sent; the exception
        // then continues to the caller.
        failure = std::current_exception();
    }
    if (!reports.empty()) emit SigMapReports(reports);
    if (failure) std::rethrow_exception(failure);
}

void CVisWidget::OnResize() {
    CDspBaseMain* display = DspGetDisplay();
    if (!display || !m_View) return;
    std::uint32_t width = 0, height = 0;
    // The viewport follows the display's back buffer, not the widget's own size.
    display->GetBackBufferSize(width, height);
    m_View->SetViewport(0, 0, width, height);
    if (CDebugMain* overlay = GetDebugOverlay())
        overlay->SetTextOffset(0.0f, static_cast<float>(static_cast<std::uint16_t>(height / 2)));
}

void CVisWidget::OnDeviceReset() {
    if (m_VisMain) m_VisMain->OnDeviceReset();
}

int CVisWidget::PickAt(int x, int y, SPickResult& result) {
    if (!m_CameraManager || !m_VisMain) return 0;
    const CGeoRay ray = m_CameraManager->GetScreenRay(x, y);
    // The node list is refreshed even when the ray then misses the terrain and the method returns
    // 0; without a map it keeps its old content.
    m_VisMain->PickEntities(m_PickedNodes, ray, true);
    CGdEntity* entity = m_PickedNodes.empty() ? nullptr : m_PickedNodes.front().second->GetEntity();
    const CGeoHeightFieldHit hit = m_VisMain->IntersectTerrain(ray);
    if (!hit.hit) return 0;
    result.cellX = static_cast<std::uint16_t>(hit.column);
    result.cellY = static_cast<std::uint16_t>(hit.row);
    result.hitX = hit.point.x;
    result.hitZ = hit.point.z;
    // The corner is the cell index times the cell size: column 10 gives 14.0, wherever in the cell
    // the ray struck.
    result.cornerX = static_cast<float>(result.cellX) * kCellSize;
    result.cornerZ = static_cast<float>(result.cellY) * kCellSize;
    result.entity = entity;
    return 1;
}

CGeoRay CVisWidget::GetPickRay(int x, int y) const {
    if (!m_CameraManager) return CGeoRay(CMatVector3(0.0f, 0.0f, 0.0f), CMatVector3(1.0f, 0.0f, 0.0f));
    return m_CameraManager->GetScreenRay(x, y);
}

void CVisWidget::DrawMesh(CDspMesh& mesh, CDspMaterial* material, const CMatMatrix43& transform,
                          const CDspMaterialDynamicData* drawData) {
    if (!m_View || !material) return;
    m_View->SetWorldMatrix(transform);
    mesh.Render(*m_View, *m_RenderContext, *material, drawData, 0);
    // Reached only for a mesh that was really drawn, so the observer hears nothing of calls
    // without a view or material.
    NotifyDrawn(mesh, *material, transform);
}

void CVisWidget::DrawMeshes(CDspMesh& mesh, CDspMaterial* material, const std::vector<CMatMatrix43>& transforms) {
    for (const CMatMatrix43& transform : transforms) DrawMesh(mesh, material, transform);
}

int CVisWidget::IsKeyPressed(int key) const {
    // Uses find, because operator[] would add an entry for every key asked about.
    const auto it = m_KeyStates.find(key);
    return it == m_KeyStates.end() ? 0 : it->second;
}

void CVisWidget::AddKeyListener(CEdKeyEventListener* listener) { m_KeyListeners.push_back(listener); }

// Takes out one entry per call, so a listener added twice needs two calls; an unknown one is
// ignored.
void CVisWidget::RemoveKeyListener(CEdKeyEventListener* listener) {
    const auto it = std::find(m_KeyListeners.begin(), m_KeyListeners.end(), listener);
    if (it != m_KeyListeners.end()) m_KeyListeners.erase(it);
}

void CVisWidget::GoTo(const CMatVector3& position, float distance) {
    if (m_CameraManager) m_CameraManager->GoTo(position, distance);
}

// A speed of 0.25 is kept, while -3 becomes 1.
void CVisWidget::SetSpeed(float speed) { m_CameraSpeed = speed <= 0.0f ? 1.0f : speed; }

// Lasts only until the next map change, when ApplySoundSetting sets the mute state again.
void CVisWidget::SetSoundEnabled(bool enabled) { m_SoundSystem->GetVolumeMixer().MuteAll(!enabled); }
