#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "DspDevice.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"

// The partners DspTestLinkVariant (DspGLTestKit.h) draws a variant with: a vertex program of the shared vertex
// part that writes every output, and a pixel program of the shared pixel prologue that reads them all. Call with
// ASSERT_NO_FATAL_FAILURE.
struct SDspTestPartners {
    std::shared_ptr<gpu::IDspVertexShader> vs;
    std::shared_ptr<gpu::IDspPixelShader> ps;
};

inline void DspTestCreatePartners(gpu::IDspDevice& device, SDspTestPartners& out) {
    ASSERT_EQ(device.CreateVertexShader(DspGenerateShaderSource(true, {0, 0x200, 0, ""}, nullptr, {}) +
                                            DspVertexShaderCommon() +
                                            "void VertexMain() { InitOutputs(); gl_Position = iPosition0; }\n",
                                        out.vs),
              gpu::kOk)
        << device.GetLastShaderLog();
    ASSERT_EQ(device.CreatePixelShader(DspGenerateShaderSource(false, {0, 0x200, 0, ""}, nullptr, {}) +
                                           DspPixelShaderCommon() +
                                           "vec4 PixelMain() { return vT0 + vT1 + vT2 + vT3 + vT4 + vT5 + vT6 + "
                                           "vT7 + vD0 + vD1; }\n",
                                       out.ps),
              gpu::kOk)
        << device.GetLastShaderLog();
}
