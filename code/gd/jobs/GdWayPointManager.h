#pragma once

#include <cstdint>
#include <vector>

#include "MatVector2.h"

class CBaseStreamInput;
class CBaseStreamOutput;

// The route of a figure that walks several points in turn (kept by the go-to job chain and saved inside its
// record): the points, the index of the point being walked to (a byte; 255 = none) and whether the route
// is walked back and forth. (0, 0) in results means "no point". The byte-wide index is part of the saved
// record and of the checksum, so a route of 256 or more points reaches (0, 0) at index 255 and restarts.
// Single-threaded.
class CGdWayPointManager {
public:
    static constexpr uint8_t kNoPoint = 255;
    static constexpr uint8_t kSaveVersion = 1;

    CGdWayPointManager() = default;

    void AddPoint(const CMatVector2& position) { m_Points.push_back(position); }
    void AddPoints(const std::vector<CMatVector2>& positions);

    // Points[Current], or (0, 0) when Current is 255 or past the last point.
    CMatVector2 GetCurrent() const;
    // Advances Current (forwards, or back and forth with ping-pong) and returns the new current point as
    // GetCurrent does. With no points nothing changes.
    CMatVector2 Next();

    // Version 1, u16 count, the points (f32 x, f32 y), Current u8, PingPong u32, Backwards u32.
    void Save(CBaseStreamOutput& out) const;
    // Appends the saved points to this manager's and takes the saved state. Throws std::runtime_error on
    // another version, the stream's error on short data.
    void Load(CBaseStreamInput& in);
    // Current, PingPong and Backwards; the points are not fed.
    void Crc(CBaseStreamOutput& checksum) const;

    const std::vector<CMatVector2>& GetPoints() const { return m_Points; }
    uint8_t GetCurrentIndex() const { return m_Current; }
    void SetPingPong(bool on) { m_PingPong = on ? 1 : 0; }
    bool IsPingPong() const { return m_PingPong != 0; }
    bool IsBackwards() const { return m_Backwards != 0; }

private:
    std::vector<CMatVector2> m_Points;
    uint8_t m_Current = kNoPoint;
    uint32_t m_PingPong = 0;
    uint32_t m_Backwards = 0;
};
