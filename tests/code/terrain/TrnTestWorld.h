#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DspBufferDX9.h"
#include "DspDeviceRecorder.h"
#include "GeoHeightField.h"
#include "TrnDisplay.h"
#include "TrnRect.h"

// A height field and a layer grid of the same size, made in the test (layer id (x + z) % 32 by default).
struct TrnTestWorld {
    TrnTestWorld(std::uint32_t w, std::uint32_t h) : heights(w, h), layers(std::size_t(w) * h) {
        for (std::uint32_t z = 0; z < h; ++z)
            for (std::uint32_t x = 0; x < w; ++x) layers[z * w + x] = static_cast<std::uint8_t>((x + z) % 32);
        heights.UpdateLevels();
    }
    STrnLayerGrid Grid() const { return {heights.GetColumns(), heights.GetRows(), layers.data()}; }

    CGeoHeightField heights;
    std::vector<std::uint8_t> layers;
};

// The buffer manager over a recording device: the leaves' height streams and the index lists need it.
class TrnBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<gpu::CDspDeviceRecorder>(gpu::Caps{}, gpu::PresentParameters{});
        CDspBufferDX9::CreateInstance(*device);
    }
    void TearDown() override { CDspBufferDX9::Destroy(); }

    std::unique_ptr<gpu::CDspDeviceRecorder> device;
};

// The look-up by its definition, scanned: the first triple in table order whose mask holds every bit of mask.
inline std::uint32_t ScanForTriple(const CTrnDisplay& display, std::uint32_t mask) {
    for (std::uint32_t i = 0; i < CTrnDisplay::kTriples; ++i)
        if ((display.GetLayerTriple(i).mask & mask) == mask) return i;
    return 0;
}
