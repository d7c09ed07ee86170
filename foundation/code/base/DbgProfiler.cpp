#include "DbgProfiler.h"

#include "OsClock.h"

CDbgProfiler::CDbgProfiler() : m_Frequency(os::GetClockFrequency()) {}

void CDbgProfiler::AddSample(const char* name, int64_t ticks) {
    SSection& section = m_Sections[name];
    ++section.calls;
    section.ticks += ticks;
}
