#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "DrwAtmosphere.h"
#include "DrwRenderContext.h"
#include "DrwSkyRadianceTable.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "DspView.h"
#include "DspGLTestKit.h"
#include "MatMatrix43.h"
#include "VisLitEnviroment.h"

// The dome drawn on Mesa with a known sky table: looking straight up, the centre pixel shows the decoded texel
// times the material's colour factor (±2/255 after the sRGB target's encoding).
namespace {
constexpr std::uint32_t kSize = 64;

class DrwSkyDomeGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(gl.Open(kSize, kSize));
        view = gl.view;
    }
    void TearDown() override { gl.Close(); }
    // Camera at the origin looking up (+y), 90° wide.
    void LookUp() {
        CMatMatrix43 camera;
        const float rows[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};  // right, up, forward
        std::memcpy(camera.m, rows, sizeof(rows));
        view->SetProjection(camera, 1.0f, 1.0f);
        view->UpdateMatrices();
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    }
    std::array<float, 3> Pixel(std::uint32_t x, std::uint32_t y) {
        const std::array<float, 4> p = gl.Pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    CTestGLView gl;
    CDspView* view = nullptr;
};
}  // namespace

TEST_F(DrwSkyDomeGLTest, ZenithShowsTheDecodedTableTimesTheColourFactor) {
    CDrwAtmosphere atmosphere(64, 32);
    atmosphere.SetEnvironment(SVisLitEnviroment());
    atmosphere.SetExposure(0.5f);
    CDrwSkyRadianceTable& table = atmosphere.GetSkyTable();
    // Two finished tables of one known colour, so every texel the dome samples is the same.
    const CMatVector3 colour(0.6f, 0.3f, 0.08f);
    for (int i = 0; i < 2; ++i) {
        for (CMatVector3& t : table.GetBuffer(table.GetSlot())) t = colour;
        table.Begin(atmosphere.GetModel(), 1.0f, 1.0f);
    }
    const float p = 0.25f;
    while (table.GetProgress() < p) table.Advance(0);  // the running rows go to a buffer not yet shown
    ASSERT_EQ(table.GetProgress(), p);
    CDrwRenderContext context;
    for (bool linear : {true, false}) {
        atmosphere.SetLinearColour(linear);
        LookUp();
        atmosphere.RenderSkyDome(*view, context);
        // The shader squares the bytes: a²·c² = decoded / 4, weighted by both colours.
        const CMatVector3 decoded = CDrwSkyRadianceTable::DecodeTexel(CDrwSkyRadianceTable::EncodeTexel(colour));
        const std::array<float, 2> f = atmosphere.GetDomeColourFactors();
        const std::array<float, 3> pixel = Pixel(kSize / 2, kSize / 2);
        for (int k = 0; k < 3; ++k) {
            const float expected = decoded[k] / 4.0f * (f[0] * (1 - p) + f[1] * p);
            EXPECT_NEAR(pixel[k], TestSrgbEncode(expected), 2.0f / 255.0f) << "linear " << linear << " channel " << k;
        }
    }
}
