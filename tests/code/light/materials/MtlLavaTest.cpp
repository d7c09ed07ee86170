#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspBaseTexturesDX9.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "MtlLava.h"

// The lava material over the recording device: the noise volume, reading, descriptions, and what each pass
// writes where.
namespace {

// The bytes of level 0 of a volume texture of the texture service, slice after slice, row after row.
std::vector<std::uint8_t> VolumeBytes(const CDspTexture& texture) {
    std::shared_ptr<gpu::IDspTexture> volume;
    EXPECT_TRUE(CDspBaseTexturesDX9::GetInstance()->GetVolumeTexture(texture.GetHandle(), volume));
    if (!volume) return {};
    gpu::LockedBox box;
    EXPECT_EQ(volume->LockBox(0, box, gpu::kLockReadOnly), gpu::kOk);
    const std::uint32_t n = CMtlLavaHandler::kNoiseSize;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t z = 0; z < n; ++z)
        for (std::uint32_t y = 0; y < n; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(box.bits) + z * box.slicePitch + y * box.rowPitch;
            bytes.insert(bytes.end(), row, row + 4 * n);
        }
    volume->UnlockBox(0);
    return bytes;
}

}  // namespace

TEST(MtlLavaTest, NoiseIsSmoothBoundedAndDeterministic) {
    std::set<float> values;
    float low = 0.0f, high = 0.0f;
    for (int i = 0; i < 4000; ++i) {
        const float x = 0.173f * i - 40.0f, y = 0.071f * i, z = -0.037f * i + 3.0f;
        const float n = MtlLavaNoise(x, y, z);
        low = std::min(low, n);
        high = std::max(high, n);
        values.insert(n);
        EXPECT_EQ(n, MtlLavaNoise(x, y, z));
        // Smooth: a small step changes little.
        EXPECT_LT(std::fabs(MtlLavaNoise(x + 1e-3f, y, z) - n), 0.01f) << x << " " << y << " " << z;
    }
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
    EXPECT_LT(low, -0.3f);
    EXPECT_GT(high, 0.3f);
    EXPECT_GT(values.size(), 3000u);
    for (const float at : {0.0f, 1.0f, -7.0f, 200.0f}) EXPECT_EQ(MtlLavaNoise(at, 3.0f, -2.0f), 0.0f) << at;
}

TEST(MtlLavaTest, NoiseVolumeHoldsTheChannelSumsAndSurvivesAReset) {
    CTestRecordingDisplay display(0x200, 0x200);
    CDspDynamicTexture* volume = CMtlLavaHandler::GetNoiseTexture();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetInfo().kind, static_cast<std::uint32_t>(DSP_TEXKIND_VOLUME));
    EXPECT_EQ(volume->GetInfo().width, 32u);
    EXPECT_EQ(volume->GetInfo().height, 32u);
    EXPECT_EQ(volume->GetInfo().format, 1u);
    const std::vector<std::uint8_t> bytes = VolumeBytes(*volume);
    ASSERT_EQ(bytes.size(), 32u * 32u * 32u * 4u);

    // An independent evaluation of the channel formula at a few texels (bytes B, G, R, A).
    const float offsets[4][4][3] = {
        {{0.33f, 0.33f, 1.32f}, {0.66f, 0.33f, 1.32f}, {0.66f, 0.33f, 0.99f}, {0.33f, 0.33f, 0.99f}},
        {{1.32f, 0.66f, 1.65f}, {0.99f, 0.66f, 1.65f}, {1.32f, 0.66f, 1.32f}, {0.99f, 0.66f, 1.32f}},
        {{1.65f, 0.99f, 2.31f}, {1.32f, 0.99f, 2.31f}, {1.65f, 0.99f, 1.98f}, {1.32f, 0.99f, 1.98f}},
        {{-0.33f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.33f}, {-0.33f, 0.0f, -0.33f}}};
    const int byteOf[4] = {2, 1, 0, 3};
    for (const auto& [x, y, z] : {std::array{0, 0, 0}, {31, 0, 5}, {7, 19, 30}, {16, 16, 16}, {3, 31, 12}}) {
        const float q[3] = {0.33f * (x + 0.5f), 0.33f * (y + 0.5f), 0.33f * (z + 0.5f)};
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (const auto& a : offsets[c])
                sum += MtlLavaNoise(q[0] + 32.0f * a[0], q[1] + 32.0f * a[1], q[2] + 32.0f * a[2]);
            const float expected = std::clamp(0.5f + 0.354f * sum, 0.0f, 1.0f) * 255.0f;
            const std::size_t at = ((std::size_t(z) * 32 + y) * 32 + x) * 4 + byteOf[c];
            EXPECT_NEAR(bytes[at], expected, 1.0) << x << " " << y << " " << z << " channel " << c;
        }
    }
    // Not constant, centred on 128, never saturated in every texel of a channel.
    for (int b = 0; b < 4; ++b) {
        double sum = 0;
        std::uint8_t low = 255, high = 0;
        for (std::size_t i = b; i < bytes.size(); i += 4) {
            sum += bytes[i];
            low = std::min(low, bytes[i]);
            high = std::max(high, bytes[i]);
        }
        EXPECT_NEAR(sum / (bytes.size() / 4), 127.5, 20.0) << b;
        EXPECT_GT(high - low, 100) << b;
    }

    // A second handler fills the same bytes; so does the reset hook after the device lost the volume.
    CMtlLavaHandler::GetInstance().Destroy();
    EXPECT_EQ(VolumeBytes(*CMtlLavaHandler::GetNoiseTexture()), bytes);
    display.Device().SetSimulatedLoss(gpu::SimulatedLoss::NotReset);
    bool reset = false;
    ASSERT_TRUE(display.display->GetValidDevice(reset));
    EXPECT_TRUE(reset);
    EXPECT_EQ(VolumeBytes(*CMtlLavaHandler::GetNoiseTexture()), bytes);
}
