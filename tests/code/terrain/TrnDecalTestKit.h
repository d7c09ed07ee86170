#pragma once

#include <gtest/gtest.h>

#include "DspBaseMain.h"
#include "DspRenderState.h"

// The states of a decal drawn over the scene: blended through the blend factor (alpha 1 without glow) or by source
// alpha, alpha test above 4/255, depth test without writes, linear colour writes.
inline void ExpectDecalOverlayStates(const CDspRenderState& rs, bool blendFactor) {
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD);
    EXPECT_EQ(rs.srcBlend, blendFactor ? DSP_BLEND_BLENDFACTOR : DSP_BLEND_SRCALPHA);
    EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
    EXPECT_FALSE(rs.separateAlphaBlend);
    if (blendFactor) {
        EXPECT_FLOAT_EQ(rs.blendColor[3], 1.0f);
    }
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_GREATER);
    EXPECT_FLOAT_EQ(rs.alphaRef, 4.0f / 255.0f);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
    EXPECT_FALSE(rs.depthWrite);
    EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_LINEAR);
}
