#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a tree file says (README.md lists the keys, their limits and defaults).
struct STreeKitDescription {
    std::string branchTexture;
    std::string compositeTexture;
    std::string shadowTexture;
    bool hasShadowTexture = false;
    float size = 0.0f;  // wanted height; 0 keeps the modelled one
    float trunkHeight = 6.0f;
    float trunkRadius = 0.3f;
    float crownCentre[3] = {0.0f, 6.0f, 0.0f};
    float crownRadius[3] = {2.5f, 2.5f, 2.5f};
    std::vector<uint32_t> branchSides = {8, 6, 4};
    uint32_t fronds = 0;
    std::vector<uint32_t> leaves = {400, 200, 100};
    float leafSize = 0.6f;
    uint32_t clusters = 8;
};

namespace treekit {
inline constexpr const char* kMagic = "KTREE 1";
inline constexpr size_t kMaxLevels = 8;
inline constexpr uint32_t kMaxClusters = 12;
inline constexpr uint32_t kMinSides = 3, kMaxSides = 32;
inline constexpr uint32_t kMaxFronds = 64;
inline constexpr uint32_t kMaxLeaves = 16384;
inline constexpr float kMaxLength = 1000.0f;

enum class EParse { TREE, PLACEHOLDER, FAILED };

// Reads a block: TREE fills `description`; PLACEHOLDER for a non-empty block without the magic line;
// FAILED with `error` naming the line (or the empty block).
EParse ParseTree(const uint8_t* data, uint32_t size, STreeKitDescription& description, std::string& error);

// A stand-in whose proportions come from a hash of the bytes.
STreeKitDescription PlaceholderTree(const uint8_t* data, uint32_t size);

// 64-bit FNV-1a.
uint64_t HashBytes(const uint8_t* data, size_t size);
}  // namespace treekit
