/*
 * Turns durations into steps of the trigger clock and gives timed jobs their shared span, end
 * trigger, dump and save helpers. A new job takes its start step on construction; a length must
 * then be set before a strike step is worked out or the end is scheduled. A loaded job keeps a
 * span of 0 until its steps are read from the stream.
 */
#include "GdJobTimed.h"

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "GdFigure.h"
#include "GdJobChain.h"
#include "GdTriggerManager.h"

uint32_t CGdJobTimed::Now() {
    return CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0u;
}

// 250 gives -2.5 and so -2; 1500 gives -15.
int32_t CGdJobTimed::FloatStepsNegated(double product) {
    const double value = product * 10.0 * static_cast<double>(-0.001f);
    // Beyond the 32-bit range the conversion would be undefined; such lengths do not occur in game data.
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

CGdJobTimed::CGdJobTimed(CGdJobChain& chain, int32_t type) : CGdJob(chain, type, true), m_StartStep(Now()) {}

CGdJobTimed::CGdJobTimed(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                         CGdListenerLoadSaveLoad* links)
    : CGdJob(chain, type, in, fileKind, links) {}

CGdFigure& CGdJobTimed::Owner() const {
    return GetChain().GetOwner();
}

void CGdJobTimed::SetIntegerLength(uint32_t ms) {
    // 250 ms makes 2 steps; 90 ms makes 0 and is raised to 1.
    const uint32_t steps = IntegerSteps(ms);
    m_EndStep = Now() + (steps == 0 ? 1u : steps);
}

void CGdJobTimed::SetFloatLength(double product, const char* warning) {
    // Subtracting the negative count adds it through unsigned wrap-around: -15 puts the end 15
    // steps after now.
    m_EndStep = Now() - uint32_t(FloatStepsNegated(product));
    if (m_EndStep <= m_StartStep) {
        LogWarning(warning);
        m_EndStep = m_StartStep + 1;
    }
}

// With a span from 100 to 120 and fraction 0.5 the strike falls on 110; if now is already 112, it
// falls on 113.
uint32_t CGdJobTimed::StrikeStep(float fraction, const char* warning) const {
    const float span = float(m_EndStep - m_StartStep);
    const auto offset = static_cast<int32_t>(static_cast<double>(span) * static_cast<double>(-fraction));
    const uint32_t step = m_StartStep - uint32_t(offset);
    const uint32_t now = Now();
    if (step > now) return step;
    LogWarning(warning);
    return now + 1;
}

// Uses EndStep as it stands, so a later change of length does not move the trigger.
void CGdJobTimed::ScheduleEnd() {
    CGdTriggerManager::GetInstance().TriggerAddAtStep(this, m_EndStep, kEndKey);
}

// `format` must take exactly one int, the current step.
void CGdJobTimed::LogWarning(const char* format) {
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "GD", format, int(Now()));
}

uint8_t CGdJobTimed::ReadVersion(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    return version;
}

void CGdJobTimed::ThrowWrongVersion(const char* text) {
    throw std::runtime_error(text);
}

void CGdJobTimed::DumpOpen(CBaseStreamTextOutput& out, const char* name) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# " << name << " #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdJob::DebugDump(out);
}

void CGdJobTimed::DumpClose(CBaseStreamTextOutput& out, const char* name) {
    out << "# \\" << name << " #\n";
}

void CGdJobTimed::DumpSteps(CBaseStreamTextOutput& out) const {
    out << "StartStep: " << unsigned(m_StartStep) << "\n";
    out << "EndStep: " << unsigned(m_EndStep) << "\n";
}

// ReadSteps takes the two values in this same order; change both together or saved games no longer
// load correctly.
void CGdJobTimed::WriteSteps(CBaseStreamOutput& out) const {
    out << m_StartStep << m_EndStep;
}

void CGdJobTimed::ReadSteps(CBaseStreamInput& in) {
    in >> m_StartStep >> m_EndStep;
}
