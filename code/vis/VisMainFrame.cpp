#include "BaseTimer.h"
#include "DspBaseMain.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspView.h"
#include "IDrwScene.h"
#include "LogTriggerBase.h"
#include "LogTypeBase.h"
#include "VisFOW.h"
#include "VisImpostor.h"
#include "VisMain.h"
#include "VisTime.h"

void CVisMain::Update() {
    if (!m_LogType) return;
    m_LogType->Update();
    CLogTriggerBase* trigger = m_LogType->GetTrigger();
    const std::uint32_t step = trigger->GetCurrentStep();
    float stepZeroTime = 0.0f;
    float stepRate = 0.0f;
    trigger->GetTiming(stepZeroTime, stepRate);
    if (CVisTime* clock = CVisTime::GetInstance())
        clock->Update(CBaseTimer::GetInstance().GetTotalTime(), step, stepZeroTime, stepRate);
    if (m_AutoLighting) UpdateWeather();
    UpdateExposure();

    // What the frame preparation does for the fog of war, here until that step exists.
    if (m_FogOfWarUpdate && m_FogOfWar) m_FogOfWar->Update(GetLocalPlayer());
    if (m_FullUploadCountdown > 0 && --m_FullUploadCountdown == 0) UploadLighting();
}

void CVisMain::UploadLighting() {
    if (m_FogOfWar) m_FogOfWar->UpdateNow(GetLocalPlayer());
}

CGdPlayer* CVisMain::GetLocalPlayer() const { return m_LogType ? m_LogType->GetLocalPlayer() : nullptr; }

std::uint32_t CVisMain::Render(CDspView& view, int /*flag*/) {
    CDspBaseMain* display = DspGetDisplay();
    if (!display || !view.Begin(1)) return 0;
    const float black[3] = {0.0f, 0.0f, 0.0f};
    display->ClearColor(black, 1.0f);
    display->ClearDepth();
    if (m_PassSwitches[2] & 0x08) {
        for (CVisImpostor* impostor : m_Impostors) impostor->Render(view, m_Scene->GetAtmosphere());
    }
    view.End();
    // A new luminance measurement for the exposure step that reads it next.
    if ((display->GetDisplayParameters().features & 0x80) && m_ExposureSamples == 0)
        if (auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get())) scene->GetTargets().DownsampleLuminance();
    return 0;
}
