/*
 * Shapes the volume factor of one channel over time. SetEffect loads a constant or a timed fade,
 * and Step, called per frame, moves the factor along it. A fade-out that has run its length is
 * only marked in the status; the channel itself does the stopping.
 */
#include "SonoChannelEffect.h"

#include "SonoChannel.h"
#include "SonoClock.h"

void CSonoChannelEffectState::SetEffect(const CSonoChannelEffect& effect) {
    switch (effect.GetKind()) {
        case CSonoChannelEffect::kConstant:
            m_Mode = kModeConstant;
            m_Factor = effect.HasValue() ? effect.GetValue() : 0.0f;
            break;
        case CSonoChannelEffect::kFadeIn:
        case CSonoChannelEffect::kFadeOut: {
            const bool fadeIn = effect.GetKind() == CSonoChannelEffect::kFadeIn;
            if (effect.GetDuration() != 0) {
                m_Mode = fadeIn ? kModeFadeIn : kModeFadeOut;
                m_Duration = effect.GetDuration();
                m_StartTime = 0;
                // A fade-in given a start value starts there: without it a fresh channel would play its
                // first frames at the factor the channel's last sound left.
                if (fadeIn && effect.HasValue()) m_Factor = effect.GetValue();
            } else {
                m_Mode = kModeConstant;
                m_Factor = fadeIn ? 1.0f : 0.0f;
            }
            break;
        }
    }
    m_Status = kRunning;
}

void CSonoChannelEffectState::Step() {
    if (m_Status == kFadedOut || m_Status == kIdle) return;
    if (!m_Channel->IsPlaying()) {
        m_Status = kIdle;
        return;
    }
    if (m_Mode == kModeFadeIn || m_Mode == kModeFadeOut) StepFade();
}

void CSonoChannelEffectState::StepFade() {
    const uint32_t now = CSonoClock::GetTime();
    // Zero means the start is not recorded yet, so the length counts from the first step, not from
    // SetEffect.
    if (m_StartTime == 0) {
        m_StartTime = now;
        return;
    }
    uint32_t elapsed = now - m_StartTime;
    // At exactly the duration the factor is already final, but the status changes only on a later
    // step. With 2000 ms, 500 ms elapsed gives 0.25 fading in and 0.75 fading out.
    if (elapsed > m_Duration) {
        elapsed = m_Duration;
        m_Status = m_Mode == kModeFadeIn ? kIdle : kFadedOut;
    }
    const float part = float(elapsed) / float(m_Duration);
    m_Factor = m_Mode == kModeFadeIn ? part : 1.0f - part;
}
