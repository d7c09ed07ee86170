#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EngineQTWidget.h"
#include "GeoRay.h"
#include "MatVector3.h"

class CDrwRenderContext;
class CEdDebugOverlayBridge;
class CDspMaterial;
class CDspMesh;
class CDspView;
class CEdCameraManager;
class CGdEntity;
class CLogTriggerBase;
class CLogTypeBase;
class CVisMain;
class CPlnWind;
struct CVisWindSettings;
struct CDspMaterialDynamicData;
class CVisNode;
class CSonoSoundSystem;
class QKeyEvent;
class QWheelEvent;
struct CMatMatrix43;

// What PickAt finds under a pixel: the terrain cell, the hit point, the cell's corner (cell × 1.4) and the
// entity under the cursor (null when none).
struct SPickResult {
    std::uint16_t cellX = 0;
    std::uint16_t cellY = 0;
    float hitX = 0.0f;
    float hitZ = 0.0f;
    float cornerX = 0.0f;
    float cornerZ = 0.0f;
    CGdEntity* entity = nullptr;
};

// Told of every key release in the view (the main window's shortcuts).
class CEdKeyEventListener {
public:
    virtual ~CEdKeyEventListener() = default;
    virtual void OnKeyEvent(QKeyEvent* event) = 0;
};

// The engine widget that holds one map at a time: its logic type with the game world, the visualisation root
// and the camera manager, and for its whole life the sound system, the main view "view" and a render context
// for overlay meshes. It replaces the map on request and announces it (SigRequestMapChange before the old map
// goes, SigMapChanged after the new one exists), draws every frame through the visualisation, moves the camera
// from held keys (polled every 25 ms) and the wheel, keeps ten camera slots, picks the cell and entity under a
// pixel and draws overlay meshes. The central editor view derives from it. GUI thread only.
//
// A map read from a file holds values from elsewhere that reach every later frame. A critical-error report
// raised while a frame of such a map is drawn, or while the key poll works on it, is taken as the map's data
// speaking, as a report of the load is: it does not show the "Critical Error" box (whose every answer but
// Ignore, which only a debugger gets, ends the process) but is answered Ignore, so the reporting code's fallback
// runs, and handed on with SigMapReports after that frame or poll. For a map the editor made itself (NewMap)
// and for all other work, a report is a fault of the program and keeps the box.
class CVisWidget : public CEngineQTWidget {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 10;
    // One terrain cell in world units.
    static constexpr float kCellSize = 1.4f;

    // A camera slot: the camera manager's state and whether it was stored.
    struct SCameraSlot {
        int valid = 0;
        CMatVector3 position;
        CMatVector3 target;
        float orientation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float distance = 0.0f;
    };

    // Makes the first map (an empty one of width × height cells) before the widget shows. Throws what NewMap
    // throws.
    CVisWidget(std::uint16_t width, std::uint16_t height, QWidget* parent);
    ~CVisWidget() override;

    // Replace the map by an empty one of width × height cells, or by the contents of a map file. The new map
    // is built first, in a world of its own; when it cannot be made (a size the world refuses, a missing or
    // unreadable file) the exception passes out and the current map stays as it was, unannounced. Otherwise
    // the old map is torn down and the new one takes its place.
    void NewMap(std::uint16_t width, std::uint16_t height);
    void LoadMap(const std::string& path);

    // Whether the map held was read from a file (LoadMap), not made by NewMap.
    bool IsMapFromFile() const { return m_MapFromFile; }
    // Null without a map.
    CVisMain* GetVisMain() const { return m_VisMain.get(); }
    CLogTypeBase* GetLogType() const { return m_LogType.get(); }
    CEdCameraManager* GetCameraManager() const { return m_CameraManager.get(); }
    CDspView* GetView() const { return m_View; }
    CDrwRenderContext& GetRenderContext() const { return *m_RenderContext; }
    CSonoSoundSystem& GetSoundSystem() const { return *m_SoundSystem; }
    // The view's own plant wind over default wind settings, for trees drawn outside the scene (the entity
    // preview); lives as long as the widget.
    CPlnWind& GetPlantWind() const { return *m_PlantWind; }

    // 1 on a terrain hit (result filled); 0 without a map or over the sky (result untouched).
    int PickAt(int x, int y, SPickResult& result);
    // The current camera's ray through the pixel; without a map from (0, 0, 0) along x.
    CGeoRay GetPickRay(int x, int y) const;
    // Draws the mesh with the material (and its per-draw data, may be null) at the transform into the main
    // view (inside DrawOverlay). A null material draws nothing.
    void DrawMesh(CDspMesh& mesh, CDspMaterial* material, const CMatMatrix43& transform,
                  const CDspMaterialDynamicData* drawData = nullptr);
    // The same once per transform, in order.
    void DrawMeshes(CDspMesh& mesh, CDspMaterial* material, const std::vector<CMatMatrix43>& transforms);
    // Told of every mesh DrawMesh draws and of every cell of the central view's overlays (tests watch the overlays
    // with it); an empty one stops that.
    using FDrawObserver = std::function<void(const CDspMesh&, const CDspMaterial&, const CMatMatrix43&)>;
    void SetDrawObserver(FDrawObserver observer) { m_DrawObserver = std::move(observer); }

    // 1 while the Qt key is held, 0 when released or never seen.
    int IsKeyPressed(int key) const;
    // The keys the key poll moves the camera with (arrows, page keys, Delete, Insert, Home, End, plus, minus).
    static bool IsCameraKey(int key);
    // F1 to F12: the key listeners' debug keys, which no panel uses.
    static bool IsFunctionKey(int key);
    // Counts the key as released, so a modifier held while a menu or panel took the keys does not stick.
    void ReleaseKey(int key) { m_KeyStates[key] = 0; }
    // Listeners are not owned; the same one may be added twice. Remove takes the first equal entry.
    void AddKeyListener(CEdKeyEventListener* listener);
    void RemoveKeyListener(CEdKeyEventListener* listener);

    void GoTo(const CMatVector3& position, float distance);
    // A speed of 0 or below becomes 1.0.
    void SetSpeed(float speed);
    float GetSpeed() const { return m_CameraSpeed; }
    void SetSoundEnabled(bool enabled);
    const SCameraSlot& GetCameraSlot(int n) const { return m_CameraSlots[n]; }
    // The visual nodes the last pick's ray met, nearest first.
    const std::vector<std::pair<float, CVisNode*>>& GetPickedNodes() const { return m_PickedNodes; }
    // Puts a pick result in place as a pick would (tests).
    void SetPickedNodes(std::vector<std::pair<float, CVisNode*>> nodes) { m_PickedNodes = std::move(nodes); }

signals:
    void SigRequestMapChange();
    void SigMapChanged();
    void SigMapChanged(CVisMain* visualisation);
    // The report texts, in order, that one frame or key poll of a map read from a file raised (never empty).
    void SigMapReports(const std::vector<std::string>& reports);

protected slots:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

public slots:
    // The key poll: moves the camera for every camera key held now or pressed since the last poll, then
    // OnTick.
    void OnEvent();

protected:
    // Camera keys typed while another widget of the view's window (or of one of its floating docks), or that
    // window itself, has the keyboard reach the view when the pointer is over the view or that widget is no
    // text field; function keys reach it unless a text field has the keyboard. Their releases follow them.
    // Keys of dialogs and menus stay theirs.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Render() override;
    void OnResize() override;
    void OnDeviceReset() override;
    // At the end of every key poll.
    virtual void OnTick() {}
    // Once per frame inside the main view pass, after the world.
    virtual void DrawOverlay() {}
    // Tells the draw observer of a mesh drawn into the view.
    void NotifyDrawn(const CDspMesh& mesh, const CDspMaterial& material, const CMatMatrix43& transform) const {
        if (m_DrawObserver) m_DrawObserver(mesh, material, transform);
    }
    // Forgets (0) or records a held key, as a release or press would.
    void SetKeyState(int key, int state) { m_KeyStates[key] = state; }

private:
    // The shared part of NewMap and LoadMap; `makeLogType` builds the new map's logic type on the trigger.
    template <class FMake>
    void ReplaceMap(FMake makeLogType);
    // Runs the work of a frame or a key poll; for a map read from a file, with its critical-error reports
    // collected and handed to SigMapReports afterwards (also when the work throws, which then passes on).
    void CollectMapReports(const std::function<void()>& work);
    // The key poll's work (OnEvent).
    void PollKeys();
    void TearDownMap();
    // Mutes or unmutes the sound system by the user's sound option.
    void ApplySoundSetting();
    // Everything the widget made, in the order of destruction.
    void ReleaseAll();
    void ResetOverlayLight();
    void StoreCameraSlot(int n);
    void RestoreCameraSlot(int n);
    // Looks at the map's centre, 5 units up and 5 away.
    void CentreCamera();

    std::map<int, int> m_KeyStates;
    // Camera keys pressed since the last poll: a tap let go before the poll (a slow frame holds the poll back
    // while both events queue) still moves the camera once, as if held for that poll.
    std::set<int> m_TappedKeys;
    std::vector<CEdKeyEventListener*> m_KeyListeners;
    // The last pick's nodes, nearest first.
    std::vector<std::pair<float, CVisNode*>> m_PickedNodes;
    float m_CameraSpeed = 1.0f;
    SCameraSlot m_CameraSlots[kSlotCount];
    std::unique_ptr<CVisMain> m_VisMain;
    bool m_MapFromFile = false;
    std::unique_ptr<CLogTriggerBase> m_Trigger;
    std::unique_ptr<CLogTypeBase> m_LogType;
    CDspView* m_View = nullptr;
    std::unique_ptr<CDrwRenderContext> m_RenderContext;
    std::unique_ptr<CSonoSoundSystem> m_SoundSystem;
    std::unique_ptr<CVisWindSettings> m_PlantWindSettings;
    std::unique_ptr<CPlnWind> m_PlantWind;  // reads m_PlantWindSettings
    QTimer* m_KeyPollTimer = nullptr;
    std::unique_ptr<CEdCameraManager> m_CameraManager;
    // The cameras' debug pages go to the open map's overlay.
    std::unique_ptr<CEdDebugOverlayBridge> m_OverlayBridge;
    FDrawObserver m_DrawObserver;
};
