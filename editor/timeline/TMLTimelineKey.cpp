/*
 * Copying is virtual, so code that holds only base references still copies the value when both
 * keys have one.
 */
#include "TMLTimelineKey.h"

CTMLTimelineKey::~CTMLTimelineKey() = default;

void CTMLTimelineKey::CopyFrom(const CTMLTimelineKey& other) {
    m_iFrame = other.GetFrame();
}

int CTMLTimelineKey::GetFrame() const {
    return m_iFrame;
}

void CTMLTimelineKey::SetFrame(int frame) {
    m_iFrame = frame;
}

void CTMLTimelineValueKey::CopyFrom(const CTMLTimelineKey& other) {
    CTMLTimelineKey::CopyFrom(other);
    // Copying from a plain key leaves the value unchanged.
    if (const auto* valueKey = dynamic_cast<const CTMLTimelineValueKey*>(&other))
        m_fValue = valueKey->m_fValue;
}
