#include <gtest/gtest.h>

#include "DspGeneratedShader.h"
#include "MtlGLTestKit.h"
#include "MtlLava.h"

// The lava programs on Mesa.
namespace {
using MtlLavaGLTest = MtlGLTest;
}  // namespace

TEST_F(MtlLavaGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlLavaShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_Lava", s::VS_Lava(), true, 10},
                                                   {"CShdPS_Lava", s::PS_Lava(), false, 1},
                                                   {"CShdPS_Lava_Shadowmap", s::PS_Lava_Shadowmap(), false, 1},
                                                   {"CShdVS_Lava_MC", s::VS_Lava_MC(), true, 10},
                                                   {"CShdVS_Lava_NS", s::VS_Lava_NS(), true, 2},
                                                   {"CShdPS_Lava_MC", s::PS_Lava_MC(), false, 2},
                                                   {"CShdPS_Lava_NS", s::PS_Lava_NS(), false, 2},
                                               }));
}
