/*
 * Moves a value linearly toward its target by the clock's last delta, then goes idle.
 */
#include "SonoFadeValue.h"

#include "SonoClock.h"

void CSonoFadeValue::Step() {
    if (!(m_Speed > 0.0f)) return;
    // Milliseconds become seconds: speed 0.5 with a 20 ms delta moves 0.01.
    const float move = m_Speed * float(CSonoClock::GetDelta()) * 0.001f;
    if (m_Current < m_Target) {
        m_Current += move;
        if (m_Current >= m_Target) Set(m_Target);
    } else if (m_Current > m_Target) {
        m_Current -= move;
        if (m_Current <= m_Target) Set(m_Target);
    }
}

void CSonoFadeValue::Set(float value) {
    m_Current = m_Target = value;
    m_Speed = -1.0f;
}

void CSonoFadeValue::FadeTo(float target, float speed) {
    m_Target = target;
    m_Speed = speed;
}
