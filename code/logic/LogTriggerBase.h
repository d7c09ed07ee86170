#pragma once

#include <cstdint>
#include <memory>

class CBaseStreamInput;
class CBaseStreamOutput;
class CLogMovieRecorder;
struct CLogMovieSettings;

// What a step source reports to the step pump: whether a step is ready now, whether to poll again at once,
// and the ready step's commands (owned by the trigger; may be null).
struct SLogStepInfo {
    uint32_t ready = 0;
    uint32_t more = 0;
    CBaseStreamInput* stream = nullptr;
};

// The step source of a logic type: grants simulation steps and their commands. Held, not owned, by the
// logic type; single-threaded (the GUI thread).
class CLogTriggerBase {
public:
    CLogTriggerBase();
    // Records a movie exactly when `settings` is given and `record` is non-zero: the recorder writes the
    // movie header at once (its file error ends the construction).
    CLogTriggerBase(const CLogMovieSettings* settings, uint32_t record);
    virtual ~CLogTriggerBase();
    CLogTriggerBase(const CLogTriggerBase&) = delete;
    CLogTriggerBase& operator=(const CLogTriggerBase&) = delete;

    // Appends the trigger's own state to chunk 9009 of a save game.
    virtual void SaveState(CBaseStreamOutput& out) = 0;
    virtual void GetStep(SLogStepInfo& info) = 0;
    // The number of the step the game data is to run.
    virtual uint32_t GetCurrentStep() = 0;
    // The frame-timer time of step 0 and the rate that converts step numbers to time.
    virtual void GetTiming(float& startTime, float& stepsPerSecond) = 0;

    void SetValue(uint32_t value) { m_Value = value; }
    uint32_t GetValue() const { return m_Value; }
    CLogMovieRecorder* GetMovieRecorder() const { return m_Recorder.get(); }

private:
    uint32_t m_Value = 0;
    std::unique_ptr<CLogMovieRecorder> m_Recorder;
};

// The editor's step source: never reports a ready step, so the editor's world is never advanced.
class CLogTriggerEditor : public CLogTriggerBase {
public:
    // The editor passes 10 steps per second.
    explicit CLogTriggerEditor(float tickRate);

    void SaveState(CBaseStreamOutput&) override {}
    void GetStep(SLogStepInfo& info) override { info = SLogStepInfo{}; }
    uint32_t GetCurrentStep() override { return 0; }
    void GetTiming(float& startTime, float& stepsPerSecond) override {
        startTime = 0.0f;
        stepsPerSecond = m_TickRate;
    }
    float GetSecondsPerStep() const { return m_SecondsPerStep; }

private:
    float m_TickRate;
    float m_SecondsPerStep;
};
