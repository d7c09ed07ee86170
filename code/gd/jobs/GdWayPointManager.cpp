/*
 * Keeps a list of points and a byte index that steps through it, and writes and reads both as one
 * versioned record.
 */
#include "GdWayPointManager.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"

void CGdWayPointManager::AddPoints(const std::vector<CMatVector2>& positions) {
    m_Points.insert(m_Points.end(), positions.begin(), positions.end());
}

CMatVector2 CGdWayPointManager::GetCurrent() const {
    if (m_Current == kNoPoint || m_Current >= m_Points.size()) return {};
    return m_Points[m_Current];
}

// Three points with ping-pong give the indices 0, 1, 2, 1, 0, 1. Without it the index runs past
// the end: after 2 it counts on from 3 to 255, each call giving (0, 0), and the call after that
// starts again at 0.
CMatVector2 CGdWayPointManager::Next() {
    if (m_Points.empty()) return GetCurrent();
    if (m_Current == kNoPoint) {
        m_Current = 0;
    } else if (m_Backwards == 0) {
        const uint8_t old = m_Current;
        m_Current = uint8_t(m_Current + 1);
        if (m_Current >= m_Points.size() && m_PingPong != 0) {
            // With one point this turns to 255 ("none"), and the next call starts over.
            m_Current = uint8_t(old - 1);
            m_Backwards = 1;
        }
    } else if (m_Current > 0) {
        m_Current = uint8_t(m_Current - 1);
    } else {
        m_Current = 1;
        m_Backwards = 0;
    }
    return GetCurrent();
}

void CGdWayPointManager::Save(CBaseStreamOutput& out) const {
    out << kSaveVersion << uint16_t(m_Points.size());
    for (const CMatVector2& point : m_Points) out << point.x << point.y;
    out << m_Current << m_PingPong << m_Backwards;
}

void CGdWayPointManager::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        // Thrown before any member is changed, so the route stays as it was.
        throw std::runtime_error("CGdWayPointManager::Load: wrong file version! (Version: " +
                                 std::to_string(version) + ")\n");
    }
    uint16_t count = 0;
    in >> count;
    // Each point takes two 4-byte floats. Checking the size first keeps a damaged count from
    // reserving memory for points that are not there.
    BaseRequireBytes(in, count, 8);
    m_Points.reserve(m_Points.size() + count);
    for (uint16_t i = 0; i < count; ++i) {
        CMatVector2 point;
        in >> point.x >> point.y;
        m_Points.push_back(point);
    }
    in >> m_Current >> m_PingPong >> m_Backwards;
}

void CGdWayPointManager::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_Current << m_PingPong << m_Backwards;
}
