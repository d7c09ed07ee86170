#pragma once

#include <cstdint>
#include <deque>

#include "ThrCriticalSection.h"
#include "ThrEvent.h"

class CThrTask;

// One queued order for a worker.
struct SThrTaskRecord {
    enum EKind : uint32_t { RunTask = 0, EndWorker = 1 };
    uint32_t kind = RunTask;
    CThrTask* task = nullptr;  // not owned; none for EndWorker
};

// First-in, first-out queue shared by the scheduler's owner and its worker. Thread-safe. The event is
// signalled exactly while records are queued or the queue is ended.
class CThrTaskQueue {
public:
    CThrTaskQueue() = default;
    CThrTaskQueue(const CThrTaskQueue&) = delete;
    CThrTaskQueue& operator=(const CThrTaskQueue&) = delete;

    void Push(const SThrTaskRecord& record);
    // Once no record is left, Pop gives an EndWorker record, every time. Allocates nothing, so the worker can
    // be ended (and joined) on any road.
    void End();
    // Blocks until a record is queued (or the queue is ended), then takes the first one out.
    SThrTaskRecord Pop();
    // Drops every queued record without running it, and the end.
    void Clear();

private:
    CThrCriticalSection m_Section;
    CThrEvent m_NotEmpty;
    std::deque<SThrTaskRecord> m_Records;
    bool m_Ended = false;
};
