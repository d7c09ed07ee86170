#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VisCameraController.h"

class CDspView;
class CVisDebugPage;

// A look-at camera with a free distance: it starts 30 units from the target it picks on the terrain, looking
// down at 30°, and glides distance and target to the desired ones. It shows a page on the debug overlay while
// it lives.
class CVisFreeCameraController : public CVisLookAtCameraController {
public:
    static constexpr std::uint32_t kStateBytes = CVisLookAtCameraController::kStateBytes + 12;

    CVisFreeCameraController(CDspView* view, const std::string& name, const CMatVector3& start);
    ~CVisFreeCameraController() override;

    // Look-at record, then the carried value 1.0, the desired distance and the page id.
    void WriteState(CBaseStreamOutput& out) const override;
    void SaveState(CBaseStreamOutput& out) const override;
    void Update() override;
    // The desired distance; a negative one gives 0.
    void SetDistance(float distance) override;

    float GetDesiredDistance() const { return m_DesiredDistance; }
    int GetDebugPageId() const;
    std::string GetDebugText() const;

private:
    float m_Carried = 1.0f;
    float m_DesiredDistance = 30.0f;
    std::unique_ptr<CVisDebugPage> m_DebugPage;
};

// A flying camera without a target that ignores the terrain: it glides position and angles to the desired
// ones, moves freely in height and turns the opposite way of the deltas it is given (the editor negates
// them). It shows a page on the debug overlay while it lives.
class CVisDebugCameraController : public CVisCameraController {
public:
    static constexpr std::uint32_t kStateBytes = CVisCameraController::kStateBytes + 64;

    CVisDebugCameraController(CDspView* view, const std::string& name, const CMatVector3& start);
    ~CVisDebugCameraController() override;

    // Base record, then the desired angles (4 floats) and the second transform (its translation the desired
    // position).
    void WriteState(CBaseStreamOutput& out) const override;
    void SaveState(CBaseStreamOutput& out) const override;
    // Along the horizontal right and ahead axes and straight up.
    void Move(float dx, float dy, float dz) override;
    void Update() override;
    // Subtracts the deltas from the desired angles.
    void Rotate(float dPitch, float dYaw, float dRoll, float spare) override;
    // Angles and desired angles.
    void SetOrientation(const float values[4]) override;
    // The angles only, unclamped.
    void SetAngles(float pitch, float yaw, float roll) override;
    // Position and desired position.
    void SetPosition(const CMatVector3& point) override;

    const float* GetDesiredAngles() const { return m_DesiredAngles; }
    const CMatVector3& GetDesiredPosition() const { return m_Desired.t; }
    int GetDebugPageId() const;
    std::string GetDebugText() const;

private:
    float m_DesiredAngles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CMatMatrix43 m_Desired;
    std::unique_ptr<CVisDebugPage> m_DebugPage;
};

// The camera of the separate screenshot view: it looks from its position at the target with the world z axis
// as up, so it can look straight down. The editor's screenshot code sets position, orientation, target and
// distance and calls Update once per shot.
class CVisScreenshotCameraController : public CVisLookAtCameraController {
public:
    // Starts at (1, 5, 1) looking at (1, 0, 1).
    CVisScreenshotCameraController(CDspView* view, const std::string& name);

    // The look-at record and, for SaveState, a version byte 0 after it.
    void SaveState(CBaseStreamOutput& out) const override;
    void Update() override;
    // Target and desired target, unclamped and off the terrain.
    void SetTarget(const CMatVector3& point) override;
};
