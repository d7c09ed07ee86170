/*
 * Holds one user of a file's sample data for as long as the request lives, beside play values that
 * Reset puts back to their defaults.
 */
#include "SonoSoundRequest.h"

const char* SonoPriorityName(int32_t priority) {
    static const char* const kNames[] = {"Highest", "High", "Normal", "Low", "Lowest"};
    return priority >= 0 && priority < 5 ? kNames[priority] : "";
}

CSonoSoundRequest::CSonoSoundRequest(const std::string& name, ESonoChannelKind kind)
    : m_SampleData(CSonoSampleDataManager::GetInstance().Acquire(name, kind)), m_Kind(kind) {}

CSonoSoundRequest::~CSonoSoundRequest() {
    // The manager may already be gone at the end of the process.
    if (CSonoSampleDataManager::HasInstance()) CSonoSampleDataManager::GetInstance().Release(m_SampleData);
}

// These values repeat the member initializers in the header, which a new request starts with;
// change both together.
void CSonoSoundRequest::Reset() {
    m_Mode = kSonoPlayRestart;
    SetPosition(0.0f, 0.0f, 0.0f);
    m_MaxDistance = 5.0f;
    m_MinDistance = 0.0f;
    m_Volume = 1.0f;
    m_Pan = 0.5f;
    m_Rate = 1.0f;
    m_Priority = kSonoPriorityNormal;
    m_Groups = 0;
    m_Loops = 1;
}

// A stream has no image, so it passes here even if its file cannot be opened.
bool CSonoSoundRequest::IsPlayable() const {
    return m_SampleData->GetKind() == kSonoChannelStream || m_SampleData->GetData() != nullptr;
}
