#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "BaseSingleton.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CCnkFileInput;
class CCnkFileOutput;
class CGdReadReplacements;
class CGdTriggerBase;
class IGdIdAdministration;

// The step clock of the game world: per future step the (trigger, key) events to deliver in it, plus the
// every-step list, delivered in order of registration. Registration and removal are allowed while a step
// runs (see TriggerRun). One instance per world, reached as a singleton; single-threaded.
class CGdTriggerManager : public TBaseSingleton<CGdTriggerManager> {
public:
    static constexpr uint32_t kEveryStep = 0xFFFFFFFFu;
    static constexpr uint16_t kStepChunk = 1023;
    static constexpr uint32_t kStepsPerDay = 14400;

    struct SEvent {
        CGdTriggerBase* trigger = nullptr;
        uint32_t key = 0;
        bool operator==(const SEvent&) const = default;
    };

    CGdTriggerManager();
    // In mode 2 (save game) the step is read from chunk 1023 version 1 when the file has it.
    CGdTriggerManager(CCnkFileInput& file, int mode);
    ~CGdTriggerManager() override;

    // The singleton, created from the chunk file only when none exists yet (an existing one stays in use).
    static CGdTriggerManager& CreateInstance(CCnkFileInput& file, int mode);

    uint32_t GetStep() const { return m_Step; }
    void SetStep(uint32_t step) { m_Step = step; }

    // The three registrations report a key above 255 (critical error, once per key value), since a save
    // keeps only its low byte; the event is registered all the same.
    // Ignored unless `step` lies after the current step.
    void TriggerAddAtStep(CGdTriggerBase* trigger, uint32_t step, uint32_t key);
    // Step current + delay (wrapping); a delay of 0 means the current step.
    void TriggerAddDelayed(CGdTriggerBase* trigger, uint32_t delay, uint32_t key);
    void TriggerAddEveryStep(CGdTriggerBase* trigger, uint32_t key);
    // Every event of the trigger, from every list.
    void TriggerRemoveAll(CGdTriggerBase* trigger);
    // The first event equal to (trigger, key) of every list.
    void TriggerRemove(CGdTriggerBase* trigger, uint32_t key);
    // The first event equal to (trigger, key) of the every-step list.
    void TriggerRemoveEveryStep(CGdTriggerBase* trigger, uint32_t key);

    // Runs the every-step events, then those of the current step (whose list is then dropped), each pass
    // over a copy; then has the id administration delete the entities flagged during the step.
    void TriggerRun();
    // Moves the lists of all steps before `step` to the end of the list of `step`, oldest first.
    void TriggerCatchUp(uint32_t step);

    // The trigger's events as a record: u8 version 1, u16 count, count x (u32 step, u8 key): the key's low
    // byte (keys above 255 are reported when registered). Events beyond 65,535 are logged (ERROR) and left
    // out. Never reports through the critical-error box.
    void TriggerSave(CGdTriggerBase* trigger, CBaseStreamOutput& out) const;
    // Registers the events of such a record again; events of the current or an earlier step are dropped.
    // Throws std::runtime_error on another version (and the stream's errors on short data).
    void TriggerLoad(CGdTriggerBase* trigger, CBaseStreamInput& in);
    // The same for a trigger whose class arms no event in the every-step list. One read there is one its
    // class arms a step ahead each time it runs: run every step, it would arm one more event at every step,
    // without end. It is due in the next step instead (dropped where that is no later step), noted in
    // `replaced` as "event step: <step>, now <next>" for the reader to report.
    void TriggerLoad(CGdTriggerBase* trigger, CBaseStreamInput& in, CGdReadReplacements& replaced);
    // The events of such a record, already read as (step, key), registered the same way.
    void TriggerAddLoaded(CGdTriggerBase* trigger, const std::vector<std::pair<uint32_t, uint8_t>>& events);
    void TriggerAddLoaded(CGdTriggerBase* trigger, const std::vector<std::pair<uint32_t, uint8_t>>& events,
                          CGdReadReplacements& replaced);
    // Mode 2 only: chunk 1023 version 1 holding the step.
    void SaveStep(CCnkFileOutput& writer, int mode) const;

    // Time of day in [0, 1): a day lasts 14400 steps and step 0 lies 6000 steps into it.
    float GetDayTime() const;

    // Who deletes flagged entities after a step (the id administration registers itself); null: nobody.
    // Not owned.
    void SetIdAdministration(IGdIdAdministration* administration);

    bool IsRunning() const { return m_Running; }
    // The schedule as it stands (the every-step list under kEveryStep), for dumps and tests.
    const std::map<uint32_t, std::vector<SEvent>>& GetSchedule() const { return m_Schedule; }

private:
    void ReadStep(CCnkFileInput& file, int mode);
    // The events of a trigger record, version checked.
    static std::vector<std::pair<uint32_t, uint8_t>> ReadEvents(CBaseStreamInput& in);
    void RunPass(const std::vector<SEvent>& events);
    // Takes the first event equal to `event` out of the copy being run, keeping the run position right.
    void RemoveFromRunList(const SEvent& event);
    // Erases list[index], with the run-list fix-up.
    void EraseEvent(std::vector<SEvent>& list, size_t index);
    // Reports a key a save cannot keep, once per key value.
    void CheckKey(uint32_t key);

    std::map<uint32_t, std::vector<SEvent>> m_Schedule;
    uint32_t m_Step = 0;
    std::vector<SEvent> m_RunList;
    int32_t m_RunIndex = 0;
    bool m_Running = false;
    IGdIdAdministration* m_IdAdministration = nullptr;
    std::vector<uint32_t> m_ReportedKeys;
};
