/*
 * Ramps a value linearly towards a target and reports when a fade-out has reached 0. The fade and
 * retime calls aim the SVisRamp, which fixes its rate. Update then advances the ramp by the time
 * since the last handled frame and copies the result to m_Value, so a new fade shows only from the
 * next Update on. Both clocks share m_LastTime, in seconds or in steps, and m_StepTime must be set
 * before it is first filled.
 */
#include "VisFadeNode.h"

#include <cmath>

#include "BaseTimer.h"
#include "VisTime.h"

void SVisRamp::Advance(float dt) {
    if (rate == 0.0f) return;
    current += rate * dt;
    // A long frame would overshoot, so the value stops at the target: at rate 2, 0.1 seconds from
    // 0.9 give 1.1, which becomes 1.
    if ((rate > 0.0f && current > target) || (rate < 0.0f && current < target)) current = target;
}

void SVisRamp::Aim(float from) {
    // A zero duration would divide by zero: the ramp is at its target at once instead.
    if (duration == 0.0f) {
        current = target;
        rate = 0.0f;
        return;
    }
    current = from;
    rate = (target - from) / duration;
}

CVisFadeNode::CVisFadeNode(float seconds) {
    Init(seconds);
    m_LastTime = CBaseTimer::GetInstance().GetTotalTime();
}

CVisFadeNode::CVisFadeNode(std::uint32_t fromStep, std::uint32_t toStep) {
    Init(static_cast<float>(toStep - fromStep));
    m_StepTime = true;
    const CVisTime* time = CVisTime::GetInstance();
    m_LastTime = time ? time->GetStepTime() : 0.0;
}

void CVisFadeNode::Init(float duration) {
    m_Ramp.duration = duration;
    m_Ramp.target = 1.0f;
    if (duration == 0.0f) {
        m_Ramp.current = 1.0f;
    } else {
        m_Ramp.current = 0.0f;
        m_Ramp.rate = 1.0f / duration;
    }
    m_DurationCopy = duration;
}

double CVisFadeNode::Now() const {
    if (m_StepTime) {
        const CVisTime* time = CVisTime::GetInstance();
        return time ? time->GetStepTime() : m_LastTime;
    }
    return CBaseTimer::GetInstance().GetTotalTime();
}

void CVisFadeNode::Start(float target, EState state) {
    m_TargetValue = target;
    m_Ramp.target = target;
    m_Ramp.Aim(m_Ramp.current);
    m_StartTime = CVisTime::SecondsOrZero();
    m_State = state;
}

void CVisFadeNode::FadeIn() { Start(1.0f, StateFadingIn); }

void CVisFadeNode::FadeOut() { Start(0.0f, StateFadingOut); }

void CVisFadeNode::FadeTo(float v) { Start(v, StateSteady); }

void CVisFadeNode::Retime(float duration) {
    m_Ramp.target = m_TargetValue;
    m_Ramp.duration = duration;
    m_DurationCopy = duration;
    // Starts from the published value, so what is shown does not jump while a duration remains.
    m_Ramp.Aim(m_Value);
}

void CVisFadeNode::SetFadeWindow(std::uint32_t fromStep, std::uint32_t toStep) {
    Retime(static_cast<float>(toStep - fromStep));
}

void CVisFadeNode::SetFadeDuration(float seconds) { Retime(seconds); }

void CVisFadeNode::JumpToTarget() {
    m_Ramp.current = m_Ramp.target;
    m_Value = m_Ramp.target;
}

bool CVisFadeNode::Update() {
    const CVisTime* time = CVisTime::GetInstance();
    // Without a clock every call counts as a new frame.
    const std::uint64_t frame = time ? time->GetFrameCount() : m_LastFrame + 1;
    if (m_LastFrame >= frame) return true;
    const double now = Now();
    m_Ramp.Advance(static_cast<float>(now - m_LastTime));
    m_LastTime = now;
    m_Value = m_Ramp.current;
    // OnFadedOut may delete the node, so no member is touched after it.
    if (m_Value == 0.0f && m_State == StateFadingOut) {
        OnFadedOut();
        return false;
    }
    // The tolerance is relative to the values; two zeros also pass, because the comparison
    // includes equality.
    if (2.0f * std::fabs(m_Value - m_Ramp.target) <= std::fabs(m_Value + m_Ramp.target) * 1.1920929e-7f)
        m_State = StateSteady;
    m_LastFrame = frame;
    return true;
}
