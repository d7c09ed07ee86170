#pragma once

// A value that moves toward a target at a speed in units per second (speed -1: idle), one step per frame
// of the sound clock.
class CSonoFadeValue {
public:
    CSonoFadeValue() = default;
    CSonoFadeValue(float current, float target, float speed)
        : m_Current(current), m_Target(target), m_Speed(speed) {}

    // Moves by speed x the clock's delta; reaching or passing the target snaps to it and goes idle.
    void Step();
    // At once: current = target = value, idle.
    void Set(float value);
    void FadeTo(float target, float speed);

    float GetCurrent() const { return m_Current; }
    float GetTarget() const { return m_Target; }
    float GetSpeed() const { return m_Speed; }

private:
    float m_Current = 1.0f;
    float m_Target = 1.0f;
    float m_Speed = -1.0f;
};
