/*
 * Builds keyframe animation files in memory. FmtSkaBody writes the tracks, times and keys and then
 * a tail that depends on the version; FmtWriteSka puts the magic before it, and FmtSkaSeedFiles
 * runs that over one sample animation for each version.
 */
#include "FmtSkaFile.h"

#include "FmtBlobWriter.h"

std::string FmtSkaBody(const FmtSka& ska) {
    FmtBlobWriter w;
    w.U32(ska.version).U32(uint32_t(ska.tracks.size()));
    for (const FmtSkaTrack& t : ska.tracks) w.U32(t.firstKey).U32(t.keyCount).U32(t.slot).U32(t.targetKey);
    w.U32(uint32_t(ska.times.size()));
    for (float t : ska.times) w.F32(t);
    // Times and keys share the count written above, so the loop follows times: missing keys become
    // 32 zero bytes and surplus keys are dropped.
    for (size_t k = 0; k < ska.times.size(); ++k) {
        const FmtSkaKey key = k < ska.keys.size() ? ska.keys[k] : FmtSkaKey{};
        for (float f : key.value) w.F32(f);
        for (float f : key.tangent) w.F32(f);
    }
    // The tail grows with the version: 4 ends after poseCount, 5 adds the pose ids, and 0 or 7
    // writes no tail.
    if (ska.version >= 2 && ska.version <= 6) w.F32(ska.duration);
    if (ska.version >= 3 && ska.version <= 6) w.U32(ska.addressMode);
    if (ska.version >= 4 && ska.version <= 6) w.U32(ska.interpolation).U32(ska.poseCount);
    if (ska.version >= 5 && ska.version <= 6) {
        w.U32(uint32_t(ska.poseIds.size()));
        for (uint32_t id : ska.poseIds) w.U32(id);
    }
    if (ska.version == 6) {
        w.U32(uint32_t(ska.events.size()));
        for (const FmtSkaEvent& e : ska.events) w.F32(e.time).U16(e.textOffset).U16(e.textLength);
        w.Str(ska.text);
    }
    return w.Data();
}

std::string FmtWriteSka(const FmtSka& ska) {
    FmtBlobWriter w;
    w.U32(ska.magic).Bytes(FmtSkaBody(ska));
    return w.Data();
}

std::vector<std::pair<std::string, std::string>> FmtSkaSeedFiles() {
    std::vector<std::pair<std::string, std::string>> seeds;
    for (uint32_t version = 1; version <= 6; ++version) {
        FmtSka ska;
        ska.version = version;
        // The first track owns keys 0 and 1, the second key 2, which is why the times start again
        // at 0.5.
        ska.tracks = {{0, 2, 1, 0x16C2CE77u}, {2, 1, 0, 0x12345678u}};
        ska.times = {0.0f, 1.0f, 0.5f};
        ska.keys = {{{0, 0, 0, 1}, {0, 0, 0, 0}}, {{0, 1, 0, 0}, {0, 0, 0, 0}}, {{1, 2, 3, 0}, {0, 0, 0, 0}}};
        ska.duration = 2.5f;
        ska.poseIds = {3, 4};
        // Length 7 covers the whole of "<blink>".
        ska.events = {{0.5f, 0, 7}};
        ska.text = "<blink>";
        seeds.emplace_back("v" + std::to_string(version) + ".ska", FmtWriteSka(ska));
    }
    return seeds;
}
