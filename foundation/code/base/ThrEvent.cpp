/*
 * Wraps an operating-system event whose handle may be absent, after a failed creation or after
 * Close, so each operation tests the handle before using it.
 */
#include "ThrEvent.h"

#include <exception>

#include "BaseAssert.h"
#include "OsEvent.h"

CThrEvent::CThrEvent() {
    try {
        m_Handle = std::make_unique<os::Event>(false);
    } catch (const std::exception&) {
        AssertFailed(".\\ThrEvent.cpp", 10, "");
    }
}

CThrEvent::~CThrEvent() { Close(); }

void CThrEvent::Set() {
    if (m_Handle) m_Handle->Set();
}

void CThrEvent::Reset() {
    if (m_Handle) m_Handle->Reset();
}

bool CThrEvent::Wait(uint32_t timeoutMs) { return m_Handle ? m_Handle->Wait(timeoutMs) : true; }

void CThrEvent::Close() { m_Handle.reset(); }
