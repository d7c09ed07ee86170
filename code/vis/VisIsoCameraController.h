#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VisCameraController.h"

class CDspView;
class CVisDebugPage;

// The game-like camera: zooms in fixed steps, each with its own distance and downward angle, glides to the
// chosen step, moves faster the farther out it is, and turns its yaw back to 0 by itself. The number of steps
// in use is "distnum" of the configuration section "iso_camera" (default 9, kept within 1 to 9). It shows a
// page on the debug overlay while it lives.
class CVisIsoCameraController : public CVisLookAtCameraController {
public:
    static constexpr std::uint32_t kTableSteps = 9;
    static constexpr float kStepDistances[kTableSteps] = {18, 23, 28, 32, 36, 44, 52, 62, 62};
    static constexpr float kStepAngles[kTableSteps] = {-0.40142572f, -0.48869219f, -0.48869219f,
                                                       -0.59341192f, -0.59341192f, -0.73303831f,
                                                       -0.73303831f, -0.80285144f, -0.80285144f};
    static constexpr std::uint32_t kStateBytes = CVisLookAtCameraController::kStateBytes + 17;

    // Reads the step count (a missing key is written with 9), starts at the farthest step with the height
    // sampled 0 to 15 units behind the target, and hands the first transform to the view.
    CVisIsoCameraController(CDspView* view, const std::string& name, const CMatVector3& start);
    ~CVisIsoCameraController() override;

    // Look-at record, then levelling held, slow and fast factor, step (1 byte), notice flag.
    void WriteState(CBaseStreamOutput& out) const override;
    void SaveState(CBaseStreamOutput& out) const override;
    // MoveScaled with a factor from 0.5 at the nearest step to 1.5 at the farthest.
    void Move(float dx, float dy, float dz) override;
    void Update() override;
    // The pitch delta is not used: the step decides the pitch.
    void Rotate(float dPitch, float dYaw, float dRoll, float spare) override;
    // The pitch argument is not used; the yaw is brought into [−π, π] by one turn; roll is kept.
    void SetAngles(float pitch, float yaw, float roll) override;
    // The first step (before the last) whose distance is at least d, else the last.
    void SetDistance(float distance) override;
    // The step as a signed byte: negative gives 0, otherwise at most the last step.
    void SetZoomStep(int step) override;
    // The target's height is sampled nearValue units behind it at the nearest step and farValue at the
    // farthest, in proportion between them (nearValue throughout with a single step).
    void SetHeightSampleRange(float nearValue, float farValue) override;

    void SetYawLevelling(bool on) { m_YawLevelling = on ? 1 : 0; }
    void SetYawLevellingHeld(bool held) { m_YawLevellingHeld = held ? 1 : 0; }
    // Cleared by Update 0.3 s after it was set.
    void SetNotice() {
        m_Notice = 1;
        m_NoticeTime = 0.0;
    }
    bool IsNoticeSet() const { return m_Notice != 0; }
    std::uint8_t GetStepCount() const { return m_StepCount; }
    std::int8_t GetStep() const { return m_Step; }
    float GetStepDistance() const { return kStepDistances[m_Step]; }
    float GetStepAngle() const { return kStepAngles[m_Step]; }
    float GetMoveFactor() const;
    int GetDebugPageId() const;
    // The overlay page's text.
    std::string GetDebugText() const;

private:
    void DrawDebugPage(CDspView& view);

    std::int32_t m_YawLevelling = 1;
    std::int32_t m_YawLevellingHeld = 0;
    float m_SlowMoveFactor = 0.5f;
    float m_FastMoveFactor = 1.5f;
    std::uint8_t m_StepCount = kTableSteps;
    std::int8_t m_Step = kTableSteps - 1;
    std::unique_ptr<CVisDebugPage> m_DebugPage;
    std::int32_t m_Notice = 0;
    double m_NoticeTime = 0.0;
    CMatVector3 m_ShakeOffset;
};
