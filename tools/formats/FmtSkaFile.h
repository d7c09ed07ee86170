#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ".ska" keyframe animations, written from the format description, independent of the program's reader:
// u32 magic 0xA7148107, u32 version, u32 track count, 16-byte tracks {first key, key count, slot, target
// key}, u32 key count K, K f32 times, K 32-byte keys (value, tangent), then by version: 2 f32 duration,
// 3 u32 address mode, 4 u32 interpolation and u32 pose count, 5 u32 N and N u32 pose ids, 6 u32 E and E
// 8-byte events {f32 time, u16 text offset, u16 text length}, u32 L and L bytes of text.
struct FmtSkaTrack {
    uint32_t firstKey = 0, keyCount = 0, slot = 0, targetKey = 0;
};
struct FmtSkaKey {
    std::array<float, 4> value{};
    std::array<float, 4> tangent{};
};
struct FmtSkaEvent {
    float time = 0;
    uint16_t textOffset = 0, textLength = 0;
};
struct FmtSka {
    uint32_t magic = 0xA7148107u;
    uint32_t version = 6;
    std::vector<FmtSkaTrack> tracks;
    std::vector<float> times;
    std::vector<FmtSkaKey> keys;  // written K = times.size() long (missing ones as zeros)
    float duration = 1.0f;
    uint32_t addressMode = 1, interpolation = 2, poseCount = 0;
    std::vector<uint32_t> poseIds;
    std::vector<FmtSkaEvent> events;
    std::string text;
};
std::string FmtWriteSka(const FmtSka& ska);

// Without the magic: what the stream constructor reads.
std::string FmtSkaBody(const FmtSka& ska);

// Small well-formed ".ska" files (name, bytes) of every version for seeding readers' fuzzing.
std::vector<std::pair<std::string, std::string>> FmtSkaSeedFiles();
