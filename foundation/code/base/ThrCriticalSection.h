#pragma once

#include "OsCriticalSection.h"

// An owned, re-entrant operating-system critical section: the thread inside may enter it again.
class CThrCriticalSection {
public:
    CThrCriticalSection() = default;
    CThrCriticalSection(const CThrCriticalSection&) = delete;
    CThrCriticalSection& operator=(const CThrCriticalSection&) = delete;

    void Enter() { m_Section.Enter(); }
    void Leave() { m_Section.Leave(); }

private:
    os::CriticalSection m_Section;
};

// Holds a critical section for its scope; leaves it on the way out, also when an exception passes.
class CThrLock {
public:
    explicit CThrLock(CThrCriticalSection& section) : m_Section(section) { m_Section.Enter(); }
    ~CThrLock() { m_Section.Leave(); }
    CThrLock(const CThrLock&) = delete;
    CThrLock& operator=(const CThrLock&) = delete;

private:
    CThrCriticalSection& m_Section;
};
