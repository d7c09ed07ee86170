/*
 * Drives the editor's cameras through one active controller, m_Current, which matches m_Kind in
 * m_Controllers. Movement, picking and the frame go to that controller, and SelectCamera carries
 * the state over when another takes its place. The field of view is stored here and passed on when
 * it is changed. Top-down shots use a separate controller: SetTopDownView places it and
 * TakeTopDownScreenshot then renders through it, so the active camera stays where it is.
 */
#include "EdCameraManager.h"

#include <cmath>

#include "DspBaseMain.h"
#include "DspView.h"
#include "VisFreeCameraController.h"
#include "VisIsoCameraController.h"
#include "VisMain.h"
#include "VisTrackCameraController.h"

namespace {
// The visualisation's own PNG shot.
void RenderWithRoot(CVisMain& visualisation, CVisCameraController& camera, const std::string& path,
                    std::uint32_t width, std::uint32_t height) {
    visualisation.TakeScreenshotNamed(camera, path, width, height);
}

// The replaceable render function lives in a function-local static, built on first use and shared
// by all managers.
CEdCameraManager::FRenderToFile& RenderToFile() {
    static CEdCameraManager::FRenderToFile render = &RenderWithRoot;
    return render;
}

bool IsLookAt(const CVisCameraController& controller) {
    return controller.GetKind() == CVisCameraController::KIND_ISO ||
           controller.GetKind() == CVisCameraController::KIND_FREE;
}

constexpr std::uint32_t kFogBit = 0x2;
constexpr std::uint32_t kScreenshotSize = 2048;
}  // namespace

CEdCameraManager::FRenderToFile CEdCameraManager::SetRenderToFile(FRenderToFile render) {
    FRenderToFile previous = std::move(RenderToFile());
    // An empty function is swapped for the default, so the slot stays callable after this; the
    // move above has left it in an unspecified state until then.
    RenderToFile() = render ? std::move(render) : FRenderToFile(&RenderWithRoot);
    return previous;
}

CEdCameraManager::CEdCameraManager(CDspView* view, const CMatVector3& start) {
    m_Controllers[CAMERA_FREE] = new CVisFreeCameraController(view, "EdFreeCamera", start);
    m_Controllers[CAMERA_ISO] = new CVisIsoCameraController(view, "EdIsoCamera", start);
    m_Controllers[CAMERA_DEBUG] = new CVisDebugCameraController(view, "EdDebugCamera", start);
    m_Track = new CVisTrackCameraController(view, "EdTrackCamera", start);
    // m_Track is a second pointer to the controller in the array, kept for its concrete type. The
    // destructor deletes it once, through the array.
    m_Controllers[CAMERA_TRACK] = m_Track;
    m_Kind = CAMERA_FREE;
    m_Current = m_Controllers[CAMERA_FREE];
    // Without a display m_ScreenshotView stays null and the screenshot controller is built on a
    // null view.
    if (CDspBaseMain* display = DspGetDisplay()) m_ScreenshotView = display->CreateView("screenshotview", -1, 0);
    m_ScreenshotController = new CVisScreenshotCameraController(m_ScreenshotView, "EdScreenshotCamera");
}

CEdCameraManager::~CEdCameraManager() {
    for (CVisCameraController*& controller : m_Controllers) {
        delete controller;
        controller = nullptr;
    }
    delete m_ScreenshotController;
    m_Current = nullptr;
    // Released after the screenshot controller, which was built on this view.
    if (m_ScreenshotView) m_ScreenshotView->Release();
}

CVisLookAtCameraController* CEdCameraManager::GetLookAt() const {
    return IsLookAt(*m_Current) ? static_cast<CVisLookAtCameraController*>(m_Current) : nullptr;
}

// The controller is updated even when there is nothing to draw to, so camera movement goes on
// without a visualisation or view.
void CEdCameraManager::UpdateFrame(CVisMain* visualisation) {
    m_Current->Update();
    if (!visualisation || !m_Current->GetView()) return;
    visualisation->PrepareFrame(*m_Current);
    visualisation->Render(*m_Current, 1);
}

CGeoRay CEdCameraManager::GetScreenRay(int x, int y) const {
    return m_Current->GetPickRay(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

void CEdCameraManager::Move(float dx, float dy, float dz) { m_Current->Move(dx, dy, dz); }

void CEdCameraManager::Rotate(float pitch, float heading, float roll, float fourth) {
    m_Current->Rotate(pitch, heading, roll, fourth);
}

void CEdCameraManager::Zoom(float delta) {
    if (m_Kind == CAMERA_DEBUG) return;
    auto* lookAt = static_cast<CVisLookAtCameraController*>(m_Current);
    lookAt->SetDistance(lookAt->GetDistance() + delta);
}

void CEdCameraManager::NarrowFieldOfView(float step) {
    m_FieldOfView -= step;
    // Written as a negated test so that NaN ends up as 0 as well. With 0.8 stored, a step of 1.0
    // gives -0.2 and is stored as 0.
    if (!(m_FieldOfView > 0.0f)) m_FieldOfView = 0.0f;
    m_Current->SetFieldOfView(m_FieldOfView);
}

void CEdCameraManager::WidenFieldOfView(float step) {
    m_FieldOfView += step;
    m_Current->SetFieldOfView(m_FieldOfView);
}

void CEdCameraManager::SetFieldOfView(float fieldOfView) {
    m_FieldOfView = fieldOfView;
    m_Current->SetFieldOfView(fieldOfView);
}

void CEdCameraManager::GoTo(const CMatVector3& target, float distance) {
    m_Current->SetTarget(target);
    if (m_Kind == CAMERA_DEBUG) {
        CMatVector3 d = target - m_Current->GetPosition();
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A target at the camera's own position has no direction; the guard avoids dividing by
        // zero, and atan2 of zeros then gives angles of zero.
        if (length > 0.0f) d = d * (1.0f / length);
        // Pitch is the angle above the horizontal plane and heading is measured from +z, with +x
        // negative. A target 10 ahead on z and 10 below gives pitch -0.785 and heading 0; one
        // straight along +x gives heading -1.571.
        const float orientation[4] = {std::atan2(d.y, std::sqrt(d.z * d.z + d.x * d.x)), std::atan2(-d.x, d.z),
                                      0.0f, 0.0f};
        m_Current->SetOrientation(orientation);
    } else if (distance != 0.0f) {
        static_cast<CVisLookAtCameraController*>(m_Current)->SetDistance(distance);
    }
    // Updates at once, so picking or reading the camera before the next frame already uses the new
    // placement.
    m_Current->Update();
}

CEdCameraManager::SState CEdCameraManager::GetState() const {
    SState state;
    state.target = m_Current->GetTarget();
    state.position = m_Current->GetPosition();
    state.orientation[0] = m_Current->GetPitch();
    state.orientation[1] = m_Current->GetYaw();
    state.orientation[2] = m_Current->GetRoll();
    state.orientation[3] = m_Current->GetFourthValue();
    const CVisLookAtCameraController* lookAt = GetLookAt();
    // The debug and track cameras do not pass GetLookAt, so the free camera's distance stands in
    // and the state still carries a usable one.
    if (!lookAt) lookAt = static_cast<const CVisLookAtCameraController*>(m_Controllers[CAMERA_FREE]);
    state.distance = lookAt->GetDistance();
    return state;
}

void CEdCameraManager::SetState(const SState& state) {
    m_Current->SetPosition(state.position);
    m_Current->SetOrientation(state.orientation);
    m_Current->SetTarget(state.target);
    // Under the debug and track cameras the distance is dropped; the other three parts are still
    // set.
    if (CVisLookAtCameraController* lookAt = GetLookAt()) lookAt->SetDistance(state.distance);
}

void CEdCameraManager::SelectCamera(int kind) {
    if (kind == m_Kind || kind < 0 || kind >= CAMERA_COUNT) return;
    // Taken while m_Current is still the old controller; after the switch below it would describe
    // the new one.
    SState state = GetState();
    // Entering debug saves the target and leaving it puts that target in place of the debug
    // camera's own. The position and orientation reached in debug are still handed on.
    if (kind == CAMERA_DEBUG)
        m_SavedTarget = state.target;
    else if (m_Kind == CAMERA_DEBUG)
        state.target = m_SavedTarget;
    m_Kind = kind;
    m_Current = m_Controllers[kind];
    SetState(state);
}

// The modulus is 3, not CAMERA_COUNT, which keeps the track camera out of the cycle: from debug (2
// + 1) % 3 is 0, from track (3 + 1) % 3 is 1.
void CEdCameraManager::NextCamera() { SelectCamera((m_Kind + 1) % 3); }

void CEdCameraManager::SetTopDownView(const CMatVector3& centre, float size) {
    CVisScreenshotCameraController& camera = *m_ScreenshotController;
    camera.Update();
    const float scale = m_ScreenshotView ? m_ScreenshotView->GetExtentX() : 1.0f;
    // Half the wanted size times the view's horizontal extent. A size of 200 with an extent of 1
    // puts the camera at height 100.
    const float d = size * 0.5f * scale;
    camera.SetPosition(CMatVector3(centre.x, d, centre.z));
    // A pitch of minus a quarter turn is straight down, the same sign that GoTo yields for a
    // target below.
    const float straightDown[4] = {-1.5707964f, 0.0f, 0.0f, 0.0f};
    camera.SetOrientation(straightDown);
    camera.SetTarget(centre);
    camera.SetDistance(d);
    camera.Update();
}

void CEdCameraManager::RenderRequest(CVisMain* visualisation, const CVisMain::SScreenshotRequest& request) {
    if (visualisation) visualisation->TakeScreenshot(request);
}

void CEdCameraManager::TakeTopDownScreenshot(CVisMain* visualisation, const std::string& path) {
    if (!visualisation) return;
    CDspBaseMain* display = DspGetDisplay();
    const float viewDistance = visualisation->GetFilterDistance();
    visualisation->SetFilterDistance(1000.0f);
    CDspDisplayParameters options;
    std::uint32_t fog = 0;
    if (display) {
        options = display->GetDisplayParameters();
        fog = options.features & kFogBit;
        options.features &= ~kFogBit;
        display->ValidateDisplayParameters(options);
    }
    // Shared by the normal and the throwing path. It merges just the saved fog bit into the
    // options, so the other feature bits stay as they stand there.
    auto restore = [&] {
        visualisation->SetFilterDistance(viewDistance);
        if (display) {
            options.features = (options.features & ~kFogBit) | fog;
            display->ValidateDisplayParameters(options);
        }
    };
    try {
        if (RenderToFile())
            RenderToFile()(*visualisation, *m_ScreenshotController, path, kScreenshotSize, kScreenshotSize);
    } catch (...) {
        restore();
        // Passes the same exception on once the settings are back, so the caller still learns that
        // the render failed.
        throw;
    }
    restore();
}
