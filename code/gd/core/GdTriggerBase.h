#pragma once

#include <cstdint>

// Base of everything the step clock (CGdTriggerManager) can wake. The clock holds plain pointers: every
// class that registers events removes them in its destructor (CGdTriggerManager::TriggerRemoveAll(this)).
class CGdTriggerBase {
public:
    // Set by the class that derives from this one directly.
    enum ETriggerKind : int32_t {
        TRIGGER_ENTITY = 0,
        TRIGGER_ASPECT = 1,
        TRIGGER_ABILITY = 2,
        TRIGGER_JOB = 3,
        TRIGGER_PATH_SCHEDULER = 4,
        TRIGGER_WEATHER = 5,
        TRIGGER_SCRIPT = 6,
    };

    explicit CGdTriggerBase(int32_t kind) : m_TriggerKind(kind) {}
    virtual ~CGdTriggerBase() = default;

    // Called by the clock for each due event; `key` tells which of the object's timers fired. The clock
    // ignores the result. May register and remove events, and destroy objects, while it runs.
    virtual int Trigger(uint32_t key) = 0;

    int32_t GetTriggerKind() const { return m_TriggerKind; }

private:
    int32_t m_TriggerKind;
};
