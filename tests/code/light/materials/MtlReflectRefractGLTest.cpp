#include <gtest/gtest.h>

#include "MtlGLTestKit.h"
#include "MtlReflectRefract.h"

// The reflect-refract programs on Mesa: every variant compiles and links.
namespace {

using MtlReflectRefractGLTest = MtlGLTest;

}  // namespace

TEST_F(MtlReflectRefractGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlReflectRefractShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_ReflectRefract", s::VS_ReflectRefract(), true, 20},
                                                   {"CShdPS_ReflectRefract", s::PS_ReflectRefract(), false, 3},
                                                   {"CShdPS_ReflectRefract_Shadowmap",
                                                    s::PS_ReflectRefract_Shadowmap(), false, 1},
                                               }));
    gl.Pixel(0, 0);
}
