#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "GeoRay.h"
#include "MatVector3.h"
#include "VisMain.h"

class CDspView;
class CVisCameraController;
class CVisLookAtCameraController;
class CVisScreenshotCameraController;
class CVisTrackCameraController;

// The cameras of the central view for one map: free, iso, debug and track controllers on the main view, one of
// them active, and a screenshot controller on a view of its own ("screenshotview") for top-down map shots and
// offscreen renders. Switching hands the camera state (target, position, orientation, distance) from one
// controller to the next; the debug camera has no target of its own, so leaving it returns to the target used
// before it. The view widget makes one manager per map and deletes it before the map goes. Nothing here fails:
// the controllers clamp their own values. GUI thread only.
class CEdCameraManager {
public:
    enum ECamera { CAMERA_FREE = 0, CAMERA_ISO = 1, CAMERA_DEBUG = 2, CAMERA_TRACK = 3, CAMERA_COUNT = 4 };

    // The state moved between controllers and kept in the view widget's camera slots. The orientation is
    // pitch, heading, roll and a fourth value, in radians.
    struct SState {
        CMatVector3 target;
        CMatVector3 position;
        float orientation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float distance = 0.0f;
    };

    // Renders the visualisation through a camera into an image file of width × height pixels; by default
    // CVisMain::TakeScreenshotNamed (tests install their own; null puts the default back).
    using FRenderToFile = std::function<void(CVisMain& visualisation, CVisCameraController& camera,
                                             const std::string& path, std::uint32_t width, std::uint32_t height)>;
    // Returns the previous one.
    static FRenderToFile SetRenderToFile(FRenderToFile render);

    // The view is not owned and must outlive the manager (it may be null: nothing is drawn then). Every
    // camera starts looking at `start`. The screenshot view is made on the display (none without a display).
    CEdCameraManager(CDspView* view, const CMatVector3& start);
    ~CEdCameraManager();
    CEdCameraManager(const CEdCameraManager&) = delete;
    CEdCameraManager& operator=(const CEdCameraManager&) = delete;

    // Once per frame: the active camera's update, then the world drawn through it.
    void UpdateFrame(CVisMain* visualisation);
    // The active camera's ray through the view pixel: from its position to view depth 10000.
    CGeoRay GetScreenRay(int x, int y) const;

    void Move(float dx, float dy, float dz);
    // Deltas of pitch, heading, roll and the fourth value.
    void Rotate(float pitch, float heading, float roll, float fourth);
    // Look-at distance + delta; nothing under the debug camera.
    void Zoom(float delta);
    // The stored field of view − step (0 when that is not above 0), given to the active camera.
    void NarrowFieldOfView(float step);
    // The stored field of view + step, given to the active camera.
    void WidenFieldOfView(float step);
    // Looks at the target; under the debug camera by turning towards it, otherwise with the distance unless it
    // is 0.
    void GoTo(const CMatVector3& target, float distance);

    SState GetState() const;
    void SetState(const SState& state);

    // Nothing when the kind is already active; kinds outside 0 to 3 are ignored.
    void SelectCamera(int kind);
    // Free, iso, debug, free again; from the track camera to iso.
    void NextCamera();

    // Puts the screenshot camera above the centre looking straight down, far enough to see size units across.
    void SetTopDownView(const CMatVector3& centre, float size);
    // A 2048 × 2048 shot through the screenshot camera with view distance 1000 and without fog; both are put
    // back afterwards, also when the render throws.
    void TakeTopDownScreenshot(CVisMain* visualisation, const std::string& path);
    // Hands the record to the visualisation's offscreen render unchanged; nothing without a visualisation.
    void RenderRequest(CVisMain* visualisation, const CVisMain::SScreenshotRequest& request);

    CVisCameraController* GetCurrentController() const { return m_Current; }
    int GetCurrentKind() const { return m_Kind; }
    CVisCameraController* GetController(int kind) const { return m_Controllers[kind]; }
    // The cutscene camera that plays the takes.
    CVisTrackCameraController* GetTrackController() const { return m_Track; }
    CVisScreenshotCameraController* GetScreenshotController() const { return m_ScreenshotController; }
    CDspView* GetScreenshotView() const { return m_ScreenshotView; }
    // Sets the stored debug field of view and the active camera's.
    void SetFieldOfView(float fieldOfView);
    float GetFieldOfView() const { return m_FieldOfView; }
    const CMatVector3& GetSavedTarget() const { return m_SavedTarget; }

private:
    // The active controller as a look-at camera (free and iso), else null.
    CVisLookAtCameraController* GetLookAt() const;

    float m_FieldOfView = 0.8f;
    CVisCameraController* m_Current = nullptr;
    CVisTrackCameraController* m_Track = nullptr;
    CVisCameraController* m_Controllers[CAMERA_COUNT] = {};
    CVisScreenshotCameraController* m_ScreenshotController = nullptr;
    CDspView* m_ScreenshotView = nullptr;
    int m_Kind = CAMERA_FREE;
    CMatVector3 m_SavedTarget;
};
