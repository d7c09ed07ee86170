#pragma once

#include "MatVector3.h"
#include "VisCameraController.h"

// A camera standing still at an eye with a look-at point, looking down its rows of its own (the listener and
// the sound plug-ins take their points from it).
class TestVisCamera : public CVisCameraController {
public:
    TestVisCamera(const CMatVector3& eye, const CMatVector3& target)
        : CVisCameraController(KIND_FREE, nullptr, "test", eye), m_LookAt(target) {
        m_Transform.SetRows({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
        m_Transform.t = eye;
    }
    const CMatVector3& GetTarget() const override { return m_LookAt; }
    void Move(float, float, float) override {}
    void Update() override {}
    void SetAngles(float, float, float) override {}

private:
    CMatVector3 m_LookAt;
};
