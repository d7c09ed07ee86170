#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Tree files of the tree kit's text format ("KTREE 1", then `key = value` lines), written from the format's
// description in platform/treekit/README.md. Every key is written; `extraLines` go after them as they stand.
struct FmtTreeKitTree {
    std::string branchTexture;
    std::string compositeTexture;
    std::string shadowTexture;
    bool shadow = false;  // writes shadow_texture
    float size = 0.0f;
    float trunkHeight = 6.0f;
    float trunkRadius = 0.3f;
    float crownCentre[3] = {0.0f, 6.0f, 0.0f};
    float crownRadius[3] = {2.5f, 2.5f, 2.5f};
    std::vector<uint32_t> branchSides = {8, 6, 4};
    uint32_t fronds = 0;
    std::vector<uint32_t> leaves = {400, 200, 100};
    float leafSize = 0.6f;
    uint32_t clusters = 8;
    std::vector<std::string> extraLines;
};

std::string FmtWriteTreeKitFile(const FmtTreeKitTree& tree);
