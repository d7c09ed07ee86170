#include <gtest/gtest.h>

#include "DrwSkyObjects.h"
#include "DspBaseMainDX9.h"
#include "DspGLTestKit.h"
#include "DspView.h"

// The star field on Mesa: one draw of the whole field as points.
TEST(DrwSkyObjectsGLTest, TheStarMeshDraws2048Points) {
    CTestGLView gl;
    ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64));
    {
        CDrwSkyObjects sky;
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        CDspFrameStatistics& statistics = gl.display->GetFrameStatistics();
        statistics.ResetFrameCounters();
        sky.Render(*gl.view, 1.0f);
        EXPECT_EQ(statistics.drawCalls, 1u);  // no body has a texture yet
        EXPECT_EQ(statistics.primitives, 2048u);
    }
    gl.Close();
}
