#include <gtest/gtest.h>

#include "MtlGLTestKit.h"
#include "MtlVolumetricFog.h"

// The volumetric-fog programs on Mesa.
namespace {
using MtlVolumetricFogGLTest = MtlGLTest;
}  // namespace

TEST_F(MtlVolumetricFogGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlVolumetricFogShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_VOLFOG", s::VS_VOLFOG(), true, 2},
                                                   {"CShdPS_VOLFOG", s::PS_VOLFOG(), false, 3},
                                               }));
    gl.Pixel(0, 0);
}
