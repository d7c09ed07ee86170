/*
 * Loads a keyframe animation from a file or a stream and answers which key of a track covers a
 * given time. Both reading constructors end in ReadBody, which takes the key block and then as
 * much of the tail as the version carries, in stored order. IsConsistent then checks the tables
 * against one another, so that FindKey can index key times through a track without range checks of
 * its own.
 */
#include "SkAnimation.h"

#include <bit>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "FsFileInput.h"

static_assert(std::endian::native == std::endian::little, "raw reads of little-endian data");

CSkAnimation::CSkAnimation(const std::string& path) {
    CFsFileInput in(path);
    uint32_t magic = 0;
    in >> magic;
    if (magic != kMagic) AssertFailedMsg("SkAnimation", 41, "", "Corrupted file data (File: %s)", path.c_str());
    ReadBody(in, path);
}

CSkAnimation::CSkAnimation(CBaseStreamInput& in) { ReadBody(in, ""); }

void CSkAnimation::ReadBody(CBaseStreamInput& in, const std::string& path) {
    uint32_t version = 0;
    in >> version;
    if (version < 1 || version > 6) return;
    ReadKeyBlock(in);
    // The tail is cumulative: version 4 reads duration, address mode, interpolation and pose
    // count, and leaves pose ids and events empty.
    if (version >= 2) in >> m_Duration;
    if (version >= 3) in >> m_AddressMode;
    if (version >= 4) in >> m_Interpolation >> m_PoseCount;
    if (version >= 5) ReadPoseIds(in);
    if (version >= 6) ReadEvents(in);
    if (!IsConsistent()) {
        // The sampler indexes keys through the tracks and the key search relies on ascending times.
        AssertFailedMsg("SkAnimation", 78, "", "Corrupted file data (File: %s)", path.c_str());
        *this = CSkAnimation();
    }
}

void CSkAnimation::ReadKeyBlock(CBaseStreamInput& in) {
    uint32_t count = 0;
    in >> count;
    BaseReadArray(in, count, m_Tracks);
    in >> count;
    // One count serves both arrays, so key k has time k; this is why IsConsistent compares tracks
    // with m_KeyTimes alone.
    BaseReadArray(in, count, m_KeyTimes);
    BaseReadArray(in, count, m_Keys);
}

void CSkAnimation::ReadPoseIds(CBaseStreamInput& in) {
    uint32_t count = 0;
    in >> count;
    BaseReadArray(in, count, m_PoseIds);
}

void CSkAnimation::ReadEvents(CBaseStreamInput& in) {
    uint32_t count = 0;
    in >> count;
    BaseReadArray(in, count, m_Events);
    in >> m_EventText;
}

bool CSkAnimation::IsConsistent() const {
    for (const SSkTrack& track : m_Tracks) {
        // Added in 64 bits: firstKey 0xFFFFFFFF with keyCount 2 would wrap to 1 in 32 bits and
        // pass.
        if (track.keyCount == 0 || uint64_t(track.firstKey) + track.keyCount > m_KeyTimes.size()) return false;
        for (uint32_t k = 1; k < track.keyCount; ++k)
            if (m_KeyTimes[track.firstKey + k] < m_KeyTimes[track.firstKey + k - 1]) return false;
    }
    for (const SSkEvent& event : m_Events)
        if (size_t(event.textOffset) + event.textLength > m_EventText.size()) return false;
    return true;
}

std::string CSkAnimation::GetEventText(const SSkEvent& event) const {
    if (event.textOffset >= m_EventText.size()) return {};
    return m_EventText.substr(event.textOffset, event.textLength);
}

int CSkAnimation::FindKey(float t, unsigned trackIndex) const {
    if (trackIndex >= m_Tracks.size()) return -1;
    const SSkTrack& track = m_Tracks[trackIndex];
    const float* times = m_KeyTimes.data() + track.firstKey;
    uint32_t lo = 0, hi = track.keyCount;
    // With times 0, 0.5 and 1, t = 0.6 stops at mid 1, t = 1 moves lo to 2 and returns 2, and t =
    // -0.1 empties the range for -1. Of keys sharing one time the last is returned, since an equal
    // next time counts as after.
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const bool before = t < times[mid];
        const bool after = mid + 1 < hi && t >= times[mid + 1];
        if (!before && !after) return int(mid);
        // Both only with descending times, which loading refuses; stepping down still ends the search.
        if (before)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}
