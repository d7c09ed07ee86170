/*
 * Guards a deque with a critical section and lets poppers sleep on an event that changes under the
 * same lock. The wait itself is outside the lock, so Push and End can get in.
 */
#include "ThrTaskQueue.h"

void CThrTaskQueue::Push(const SThrTaskRecord& record) {
    CThrLock lock(m_Section);
    m_Records.push_back(record);
    m_NotEmpty.Set();
}

void CThrTaskQueue::End() {
    CThrLock lock(m_Section);
    m_Ended = true;
    m_NotEmpty.Set();
}

SThrTaskRecord CThrTaskQueue::Pop() {
    for (;;) {
        m_NotEmpty.Wait(CThrEvent::kInfinite);
        CThrLock lock(m_Section);
        if (m_Records.empty()) {
            if (m_Ended) return {SThrTaskRecord::EndWorker, nullptr};
            continue;  // another popper was faster
        }
        SThrTaskRecord record = m_Records.front();
        m_Records.pop_front();
        // After the end the event stays set, or the next Pop would block instead of returning
        // EndWorker.
        if (m_Records.empty() && !m_Ended) m_NotEmpty.Reset();
        return record;
    }
}

void CThrTaskQueue::Clear() {
    CThrLock lock(m_Section);
    m_Records.clear();
    m_Ended = false;
    m_NotEmpty.Reset();
}
