#include "LogTriggerBase.h"

CLogTriggerEditor::CLogTriggerEditor(float tickRate)
    : m_TickRate(tickRate), m_SecondsPerStep(float(1.0 / double(tickRate))) {}
