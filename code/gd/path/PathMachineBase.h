#pragma once

#include <cstdint>
#include <vector>

class CPathMachineBase;

// Receives the notifications of the search machines it registered with; both do nothing here.
class CPathMachineBaseListener {
public:
    virtual ~CPathMachineBaseListener() = default;
    virtual void OnMachineFinished(CPathMachineBase* /*machine*/) {}
    // Sent from the machine's destructor: the machine must not be used afterwards.
    virtual void OnMachineDestroyed(CPathMachineBase* /*machine*/) {}
};

// A resumable search. Each Step works until the call's cost budget is spent (suspended), the goal is
// reached (finished, succeeded), the open list runs dry or the total limit is hit (finished). Cost units
// are search effort (one per closed node by default), never time. Listeners are not owned; every listener
// must stay alive while registered or remove itself. Single-threaded.
class CPathMachineBase {
public:
    struct SListener {
        CPathMachineBaseListener* listener;
        const char* label;  // names the registering code
    };

    virtual ~CPathMachineBase() = default;
    CPathMachineBase(const CPathMachineBase&) = delete;
    CPathMachineBase& operator=(const CPathMachineBase&) = delete;

    virtual void Step() = 0;
    // Sets the per-call budget (kept for later calls), then Step.
    virtual void StepWithBudget(uint32_t budget) = 0;
    // Only requests the reset: the next Step starts afresh; the total cost is kept.
    virtual void Restart() = 0;
    virtual bool IsFinished() const = 0;
    virtual bool IsSuspended() const = 0;
    virtual bool IsSucceeded() const = 0;
    // Units spent since construction (restarts included) and in the latest call.
    virtual uint32_t GetTotalCost() const { return m_TotalCost; }
    virtual uint32_t GetLastCallCost() const { return m_LastCallCost; }

    void AddListener(CPathMachineBaseListener* listener, const char* label);
    // Removes the first entry of the listener.
    void RemoveListener(CPathMachineBaseListener* listener);
    const std::vector<SListener>& GetListeners() const { return m_Listeners; }

protected:
    CPathMachineBase() = default;
    // Walk a copy: a listener may remove itself while notified.
    void NotifyFinished();
    void NotifyDestroyed();

    uint32_t m_TotalCost = 0;
    uint32_t m_LastCallCost = 0;

private:
    std::vector<SListener> m_Listeners;
};
