#pragma once

#include <cstdint>

// The display's per-frame counters. Frame begin clears the draw calls, primitives, vertices and the two change
// counters; the live counts and the declarations created run on.
struct CDspFrameStatistics {
    std::uint32_t drawCalls = 0;
    std::uint32_t primitives = 0;
    std::uint32_t vertices = 0;
    std::uint32_t liveTextures = 0;
    std::uint32_t liveShaders = 0;
    std::uint32_t declarationsCreated = 0;
    std::uint32_t vertexShaderChanges = 0;
    std::uint32_t pixelShaderChanges = 0;

    void ResetFrameCounters() {
        drawCalls = primitives = vertices = 0;
        vertexShaderChanges = pixelShaderChanges = 0;
    }
};
