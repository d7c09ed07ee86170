/*
 * Keeps the visual clock, the time of day and one camera shake. Update moves the clock towards
 * real time but stops it at the end of the current game step, and counts frames; the shake uses
 * that count to act once per frame. The shake lives apart from the clock instance, and Apply
 * leaves the offset alone while no clock exists.
 */
#include "VisTime.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "BaseTimer.h"
#include "GdTriggerManager.h"
#include "MatVector3.h"

namespace {

std::unique_ptr<CVisCameraShake>& Shake() {
    static std::unique_ptr<CVisCameraShake> shake;
    return shake;
}

float FrameTimerSeconds() { return CBaseTimer::GetInstance().GetTotalTime(); }

}  // namespace

CVisTime* CVisTime::CreateInstance(bool realTime) {
    DestroyInstance();
    s_Instance = new (std::nothrow) CVisTime(realTime);
    return s_Instance;
}

void CVisTime::DestroyInstance() {
    delete s_Instance;
    s_Instance = nullptr;
}

void CVisTime::Init() {
    m_Clock = 0.0f;
    m_LastDelta = 0.0f;
    m_TimeOfDayOffset = 0.0f;
    m_TimeOfDaySpeed = 1.0f;
    m_StepFraction = 0.0f;
    m_FirstUpdate = true;
    m_FrameCount = 0;
}

void CVisTime::Update(double now, std::uint32_t step, double stepZeroTime, float stepRate) {
    // Step 10 at rate 10 ends at 1.1. With 1.25 real seconds passed the clock stops at 1.1, and
    // the step fraction is 1.1 * 10 - 10 = 1.
    const float next = static_cast<float>(static_cast<double>(step) + 1.0) / stepRate;
    const float v = std::min(next, static_cast<float>(now - stepZeroTime));
    float delta = v - m_Clock;
    if (delta < 0.0f) delta = 0.0f;
    m_LastDelta = delta;
    m_Clock += delta;
    m_StepFraction = std::min(m_Clock * stepRate - static_cast<float>(step), 1.0f);
    // The first update may jump far from 0; the clock takes the jump, the reported delta does not.
    if (m_FirstUpdate) {
        m_LastDelta = 0.0f;
        m_FirstUpdate = false;
    }
    ++m_FrameCount;
    m_StepRate = stepRate;
}

float CVisTime::GetSeconds() const { return m_RealTime ? FrameTimerSeconds() : m_Clock; }

float CVisTime::GetStepTime() const { return GetSeconds() * m_StepRate; }

float CVisTime::GetWorldDayTime() {
    if (CGdTriggerManager* trigger = CGdTriggerManager::GetInstancePointer()) return trigger->GetDayTime();
    return static_cast<float>(6000 % CGdTriggerManager::kStepsPerDay) /
           static_cast<float>(CGdTriggerManager::kStepsPerDay);
}

float CVisTime::GetTime() const {
    float t = std::fmod((GetWorldDayTime() + m_TimeOfDayOffset) * m_TimeOfDaySpeed, 1.0f);
    // A negative offset must still give a time inside the day.
    if (t < 0.0f) t += 1.0f;
    // A tiny negative t plus 1 can round to exactly 1.0f.
    if (t >= 1.0f) t = 0.0f;
    return t;
}

// At speed 1 GetTime then starts from t: with day time 0.7, SetTime(0.2) stores -0.5, and at day
// time 0.4 the sum -0.1 becomes 0.9.
void CVisTime::SetTime(float t) { m_TimeOfDayOffset = std::fmod(t - GetWorldDayTime(), 1.0f); }

void CVisCameraShake::Start(double duration) {
    auto& shake = Shake();
    if (!shake) shake = std::make_unique<CVisCameraShake>();
    const CVisTime* time = CVisTime::GetInstance();
    shake->elapsed = 0.0;
    shake->duration = duration;
    shake->lastFrame = time ? time->GetFrameCount() : 0;
    shake->lastTime = time ? time->GetSeconds() : 0.0;
}

void CVisCameraShake::Apply(CMatVector3& offset) {
    auto& shake = Shake();
    const CVisTime* time = CVisTime::GetInstance();
    if (!shake || !time) return;
    if (shake->lastFrame == time->GetFrameCount()) return;
    const double now = time->GetSeconds();
    const double dt = now - shake->lastTime;
    shake->elapsed += dt;
    if (shake->elapsed > shake->duration) {
        shake.reset();
        return;
    }
    // Falls from 7 at the start to 2 at the end: duration 2, elapsed 1 gives 0.5 * 5 + 2 = 4.5. x
    // and y are overwritten, z stays.
    const double swing = (shake->duration - shake->elapsed) / shake->duration * 5.0 + 2.0;
    offset.x = offset.y = static_cast<float>(swing * std::sin(dt));
    shake->lastFrame = time->GetFrameCount();
    shake->lastTime = now;
}

bool CVisCameraShake::IsRunning() { return Shake() != nullptr; }

void CVisCameraShake::Stop() { Shake().reset(); }
