#pragma once

#include <gtest/gtest.h>

#include "DspEglContext.h"

// The one EGL context of this test binary, created on first use and kept to the end.
inline gpu::CDspEglContext& GpuTestContext() {
    static gpu::CDspEglContext* context = [] {
        auto* c = new gpu::CDspEglContext();
        c->SetClientSize(64, 48);
        c->SetScreenSize(1920, 1080);
        c->Create();
        return c;
    }();
    return *context;
}
