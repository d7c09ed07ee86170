#pragma once

#include <cstdint>

#include "GdJob.h"

class CGdFigure;

// Base of the timed jobs: the step span (StartStep, EndStep), the two ways a duration in milliseconds
// becomes steps, the shortest-length and strike-step guards, and the pieces of the save, checksum and dump
// forms the classes share. A class has only the fields its own form lists; the span is 0 where it has none.
class CGdJobTimed : public CGdJob {
public:
    // The step clock reads 10 steps a second.
    static constexpr uint32_t kEndKey = 1;

    uint32_t GetStartStep() const override { return m_StartStep; }
    uint32_t GetEndStep() const override { return m_EndStep; }

    // (ms × 10) / 1000 in unsigned integers.
    static uint32_t IntegerSteps(uint32_t ms) { return ms * 10u / 1000u; }
    // The float way: `product` (the milliseconds times the class's factors) times 10.0 and the single-precision
    // −0.001, truncated toward zero: 0 or negative. Double, never long double: the game's results are those of
    // the x87 unit set to 53-bit precision.
    static int32_t FloatStepsNegated(double product);
    // The current step (0 without a clock).
    static uint32_t Now();

protected:
    // A new job: the owner's walk speed drops to 0; StartStep = now.
    CGdJobTimed(CGdJobChain& chain, int32_t type);
    // The base record of a save game.
    CGdJobTimed(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    CGdFigure& Owner() const;

    // EndStep = now + the integer steps, at least one step on: a length of 0 (a job type the database does not
    // list, or below 100 ms) would put the end on the current step, which the clock never wakes.
    void SetIntegerLength(uint32_t ms);
    // EndStep = now − FloatStepsNegated; when it is not after StartStep, `warning` is logged and EndStep is
    // StartStep + 1.
    void SetFloatLength(double product, const char* warning);
    // StartStep plus the span times `fraction` truncated; not after now: `warning` is logged and now + 1.
    uint32_t StrikeStep(float fraction, const char* warning) const;
    // Registers key 1 at EndStep.
    void ScheduleEnd();

    // Logs a warning of module "GD" with the current step in its "[%i]".
    static void LogWarning(const char* format);
    // Reads the class's version byte.
    static uint8_t ReadVersion(CBaseStreamInput& in);
    // std::runtime_error with the class's text.
    [[noreturn]] static void ThrowWrongVersion(const char* text);

    // "# <name> #", "Crc: " and the CGdJob dump; and the closing line.
    void DumpOpen(CBaseStreamTextOutput& out, const char* name) const;
    static void DumpClose(CBaseStreamTextOutput& out, const char* name);
    void DumpSteps(CBaseStreamTextOutput& out) const;
    void WriteSteps(CBaseStreamOutput& out) const;
    void ReadSteps(CBaseStreamInput& in);

    uint32_t m_StartStep = 0;
    uint32_t m_EndStep = 0;
};
