/*
 * Checks how a render context uploads skin matrices into the vertex shader constants of a
 * recording display. Each joint fills three registers of four floats, taken from the matrix its
 * joint index names. Uploading stops after 25 joints, and a mesh with more is reported once by
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspShaderTestKit.h"

namespace {
// A skin of `joints` joints in reverse order; matrix m holds m·100 + f in its float f.
CDrwRenderContext Skin(const std::string& mesh, std::uint16_t joints) {
    CDrwRenderContext context;
    context.skinned = 1;
    context.skinning.meshName = mesh;
    // With 30 joints slot 0 refers to joint 29 and slot 24 to joint 5, so an upload that ignored
    // the joint indices would leave other values.
    for (std::uint16_t j = 0; j < joints; ++j) context.skinning.joints.push_back(static_cast<std::uint16_t>(joints - 1 - j));
    for (int m = 0; m < joints; ++m)
        for (int f = 0; f < 12; ++f) context.skinning.matrices.push_back(float(m * 100 + f));
    return context;
}

// Keeps just the upload warnings, so other log lines do not disturb the counts.
std::vector<std::string> SkinWarnings(const CTestLog& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
        if (line.find("UploadSkinMatrices") != std::string::npos) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(DrwRenderContext, SkinUploadStopsAtTwentyFiveJointsAndWarnsOncePerMesh) {
    CTestRecordingDisplay display(0x300, 0x300);
    const float sentinel[4] = {-1, -1, -1, -1};
    // Register 85, the first one after 25 joints of three registers from 10, gets a marker that an
    // overrun would replace.
    display.State().SetVertexConstants(10 + 3 * 25, sentinel, 1);
    const CDrwRenderContext big = Skin("troll.msh", 30);
    big.UploadSkinMatrices(10);
    const auto& vc = display.State().vertexConstants;
    EXPECT_EQ(vc[10][0], 2900.0f);  // joint 29, row 0
    EXPECT_EQ(vc[12][3], 2911.0f);  // its row 2
    EXPECT_EQ(vc[10 + 3 * 24][0], 500.0f);  // the 25th joint (5)
    EXPECT_EQ(vc[10 + 3 * 25][0], -1.0f);   // nothing past it
    ASSERT_EQ(SkinWarnings(display.log).size(), 1u);
    EXPECT_EQ(SkinWarnings(display.log)[0],
              "2|DSP|CDrwRenderContext::UploadSkinMatrices: mesh \"troll.msh\" has 30 joints, only the first 25 are "
              "uploaded");

    big.UploadSkinMatrices(10);  // the next frame: already reported
    Skin("exactly.msh", 25).UploadSkinMatrices(10);  // within the limit
    EXPECT_EQ(SkinWarnings(display.log).size(), 1u);
    Skin("ogre.msh", 26).UploadSkinMatrices(10);  // another mesh
    ASSERT_EQ(SkinWarnings(display.log).size(), 2u);
    EXPECT_NE(SkinWarnings(display.log)[1].find("\"ogre.msh\" has 26 joints"), std::string::npos);
}
