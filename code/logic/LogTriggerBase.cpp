/*
 * Sets up step sources, creating the movie recorder on request and deriving the editor's step
 * length from its tick rate.
 */
#include "LogTriggerBase.h"

#include "LogMovieRecorder.h"

CLogTriggerBase::CLogTriggerBase() = default;

CLogTriggerBase::CLogTriggerBase(const CLogMovieSettings* settings, uint32_t record) {
    if (settings && record != 0) m_Recorder = std::make_unique<CLogMovieRecorder>(*settings);
}

CLogTriggerBase::~CLogTriggerBase() = default;

// A rate of 10 gives 0.1 seconds per step.
CLogTriggerEditor::CLogTriggerEditor(float tickRate)
    : m_TickRate(tickRate), m_SecondsPerStep(float(1.0 / double(tickRate))) {}
