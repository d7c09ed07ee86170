#pragma once

#include <cstdint>

// A value moving towards a target at a fixed rate, never passing it (fades, effect phases).
struct SVisRamp {
    float target = 1.0f;
    float current = 0.0f;
    float rate = 0.0f;
    float duration = 0.0f;
    void Advance(float dt);
    // Rate towards the target over the duration; a zero duration jumps there.
    void Aim(float from);
    // From `from` to `to` over the duration.
    void Set(float from, float to, float seconds) {
        target = to;
        duration = seconds;
        Aim(from);
    }
};

// A value ramped between 0 and 1 over a time, mixed into visual nodes that fade (health bars, dialog icons).
// Time runs in seconds of the frame timer, or in game steps of the visualisation clock when built from a
// step window. Update advances at most once per clock frame. GUI thread only.
class CVisFadeNode {
public:
    enum EState : std::int32_t { StateFadingIn = 0, StateSteady = 1, StateFadingOut = 2 };

    // A fade over `seconds`; 0 starts at the end (value 1 after the first update).
    explicit CVisFadeNode(float seconds);
    // A fade over the steps fromStep..toStep (their unsigned difference), in step time.
    CVisFadeNode(std::uint32_t fromStep, std::uint32_t toStep);
    virtual ~CVisFadeNode() = default;

    virtual void FadeIn();
    virtual void FadeOut();
    // Re-times the ramp towards the target value; a duration of 0 puts it there at once.
    virtual void SetFadeWindow(std::uint32_t fromStep, std::uint32_t toStep);
    virtual void SetFadeDuration(float seconds);
    // Ramps towards v (a plain fade: state steady).
    void FadeTo(float v);
    // Advances the ramp by the time since the last update and takes its value. False once a fade-out has
    // reached 0 (after OnFadedOut ran); true otherwise, and at once when the frame was already handled.
    bool Update();

    float GetValue() const { return m_Value; }
    float GetTargetValue() const { return m_TargetValue; }
    EState GetState() const { return m_State; }
    float GetDuration() const { return m_Ramp.duration; }
    bool IsStepTime() const { return m_StepTime; }

protected:
    // The value and the ramp take the target at once (a window that has ended).
    void JumpToTarget();
    // The end of a fade-out: the owner decides what happens (usually the node goes).
    virtual void OnFadedOut() = 0;

private:
    void Init(float duration);
    // Ramps from the present value towards target over the duration, from now.
    void Start(float target, EState state);
    double Now() const;
    void Retime(float duration);

    EState m_State = StateFadingIn;
    SVisRamp m_Ramp;
    double m_StartTime = 0.0;
    double m_LastTime = 0.0;
    float m_Value = 0.0f;
    float m_TargetValue = 1.0f;
    std::uint64_t m_LastFrame = 0;
    float m_DurationCopy = 0.0f;
    bool m_StepTime = false;
};
