#pragma once

#include <cstdint>
#include <string>

#include "GeoRay.h"
#include "MatMatrix43.h"
#include "MatVector3.h"

class CBaseStreamOutput;
class CDspView;
class CGeoHeightField;

// A camera controller turns editing input (move, rotate, zoom, look at a point) into the camera transform of
// one display view and hands it to the view every frame. The editor keeps one controller of each kind and
// forwards input to the active one. Angles are radians, positions world units; the transform's rows are the
// camera's right, up and viewing axes, its translation the eye.
//
// The height field is the one of the world current at construction (none without a world, which reads as a
// field of 0 × 0 samples), so controllers are rebuilt for every new world. The view is not owned and may be
// null (nothing is handed over then). GUI thread only; nothing here fails or reports.
class CVisCameraController {
public:
    enum EKind : std::uint8_t { KIND_ISO = 0, KIND_FREE = 1, KIND_DEBUG = 2, KIND_SCREENSHOT = 3, KIND_TRACK = 5 };
    static constexpr std::uint32_t kStateBytes = 68;
    // The world's cells, as the camera code takes the terrain's extent.
    static constexpr float kCellSize = 1.4f;

    // The name is not kept; the transform starts as the identity at the start position.
    CVisCameraController(std::uint8_t kind, CDspView* view, const std::string& name, const CMatVector3& start);
    virtual ~CVisCameraController();
    CVisCameraController(const CVisCameraController&) = delete;
    CVisCameraController& operator=(const CVisCameraController&) = delete;

    // The state record without version bytes: pitch, yaw, roll, the fourth value, the transform (12 floats),
    // the field of view. Nothing reads these records back.
    virtual void WriteState(CBaseStreamOutput& out) const;
    // The zero vector.
    virtual const CMatVector3& GetTarget() const;
    virtual void Idle() {}
    virtual void Move(float dx, float dy, float dz) = 0;
    // Once per frame for the active controller.
    virtual void Update() = 0;
    // SetAngles with the deltas added; the fourth argument is not used.
    virtual void Rotate(float dPitch, float dYaw, float dRoll, float spare);
    // The state record with a version byte 0 before it.
    virtual void SaveState(CBaseStreamOutput& out) const;
    // Pitch, yaw, roll and the fourth value.
    virtual void SetOrientation(const float values[4]);
    virtual void SetTarget(const CMatVector3& /*point*/) {}
    virtual void SetAngles(float pitch, float yaw, float roll) = 0;
    // The transform's translation.
    virtual void SetPosition(const CMatVector3& point);

    // The ray from the eye through the view pixel (x, y), 10000 times the view camera's pixel direction.
    CGeoRay GetPickRay(std::uint32_t x, std::uint32_t y) const;
    // New rotation rows from the angles (about x by pitch, then y by yaw, then z by roll); the translation stays.
    void BuildRotation();

    // Rows: right = normalise(up × forward), up' = forward × right, forward = normalise(target − position);
    // translation the position. Vectors not longer than 1.1920929e-7 stay unnormalised.
    static CMatMatrix43 MakeLookAt(const CMatVector3& position, const CMatVector3& target, const CMatVector3& up);
    // The goal when the step reaches the time constant or current already equals it, else current moved by the
    // fraction step / time constant towards it.
    static float ApproachValue(float timeStep, float timeConstant, float current, float goal);
    // The same for all three components at once (equal means all three equal).
    static CMatVector3 ApproachVector(float timeStep, float timeConstant, const CMatVector3& current,
                                      const CMatVector3& goal);
    // The frame clock's step in seconds (0 without a frame clock).
    static float GetFrameStep();

    std::uint8_t GetKind() const { return m_Kind; }
    CDspView* GetView() const { return m_View; }
    const CGeoHeightField* GetHeightField() const { return m_HeightField; }
    const CMatMatrix43& GetTransform() const { return m_Transform; }
    CMatVector3 GetPosition() const { return m_Transform.t; }
    float GetPitch() const { return m_Angles[0]; }
    float GetYaw() const { return m_Angles[1]; }
    float GetRoll() const { return m_Angles[2]; }
    float GetFourthValue() const { return m_Angles[3]; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float fov) { m_FieldOfView = fov; }

protected:
    // Hands the transform to the view with the projection scale 1 / tan(field of view / 2); the view derives
    // the other scale from its aspect ratio.
    void ApplyProjection() const;
    // Samples of the height field (0 without one).
    std::uint32_t GetFieldWidth() const;
    std::uint32_t GetFieldDepth() const;
    // Horizontal right and ahead axes of the transform, each normalised above 1.1920929e-7.
    CMatVector3 GetGroundRight() const;
    CMatVector3 GetGroundAhead() const;

    float m_Angles[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // pitch, yaw, roll, fourth value
    CMatMatrix43 m_Transform;
    float m_FieldOfView = 0.8f;
    const CGeoHeightField* m_HeightField = nullptr;
    CDspView* m_View;
    std::uint8_t m_Kind;
};

// The ground-following camera most controllers derive from: it looks at a target on the terrain from a
// distance along its viewing axis, glides the target towards a desired one, smooths the target's height over
// the terrain around it and stays at least 5 units above the ground. Concrete controllers end their Update
// with UpdateTransform and ApplyProjection.
class CVisLookAtCameraController : public CVisCameraController {
public:
    static constexpr std::uint32_t kStateBytes = CVisCameraController::kStateBytes + 44;

    CVisLookAtCameraController(std::uint8_t kind, CDspView* view, const std::string& name, const CMatVector3& start);

    // Base record, then distance, target, desired target, falloff slope and offset, height sample scale and
    // offset (44 bytes); SaveState puts a version byte 1 before them.
    void WriteState(CBaseStreamOutput& out) const override;
    void SaveState(CBaseStreamOutput& out) const override;
    const CMatVector3& GetTarget() const override { return m_Target; }
    void Move(float dx, float dy, float dz) override { MoveScaled(dx, dy, dz, 1.0f); }
    // As the base, then PickTarget.
    void SetOrientation(const float values[4]) override;
    void SetPosition(const CMatVector3& point) override;
    // The desired target becomes the point clamped to the terrain's extent, on the ground; a target more than
    // 30 units away is pulled to 30 units from it on the line towards where it was.
    void SetTarget(const CMatVector3& point) override;
    // Pitch clamped to [−85°, −10°] (the camera always looks down), yaw reduced by 2π with its sign kept.
    void SetAngles(float pitch, float yaw, float roll) override;
    // Turns pitch and yaw towards the point (no clamping); roll stays.
    virtual void LookAtPoint(const CMatVector3& point);
    virtual void SetDistance(float distance) { m_Distance = distance; }
    virtual void SetZoomStep(int /*step*/) {}
    virtual void SetHeightSampleRange(float /*nearValue*/, float /*farValue*/) {}

    // Moves the desired target over the ground along the horizontal right and ahead axes (dy unused), keeps it
    // 15 units inside the terrain's extent and puts it on the smoothed ground.
    void MoveScaled(float dx, float dy, float dz, float factor);
    // Target and desired target where the viewing axis (1000 units long) meets the terrain, on the smoothed
    // ground; the eye itself when it does not.
    void PickTarget();
    // The rotation from the angles, the target's height from the smoothed ground behind it, the eye at the
    // distance behind the target and at least 5 units above the ground, then the look-at transform.
    void UpdateTransform();
    // The terrain height under the point averaged over a window that grows with the distance, so the camera
    // does not bob over small bumps: 0 outside the field, the sample under the point when the window is empty.
    float GetSmoothedHeight(const CMatVector3& point) const;

    float GetDistance() const { return m_Distance; }
    const CMatVector3& GetDesiredTarget() const { return m_DesiredTarget; }
    float GetHeightSampleScale() const { return m_HeightSampleScale; }
    float GetHeightSampleOffset() const { return m_HeightSampleOffset; }

protected:
    void WriteOwnState(CBaseStreamOutput& out) const;

    CMatVector3 m_Target;
    CMatVector3 m_DesiredTarget;
    float m_Distance = 0.0f;
    float m_FalloffSlope = -5.0f;
    float m_FalloffOffset = 2.0f;
    float m_HeightSampleScale = 1.0f;
    float m_HeightSampleOffset = 0.0f;
};
