#pragma once

#include "DspMaterial.h"

// Per-draw data of the masked-colour material: one four-float vector (r, g, b, emissive), no integers. The
// base record's colour is the tint the material scales the mask with. A fresh record holds (1, 0, 1, 0.3)
// and the base's default tint (1, 0, 1, 1).
struct CMtlDiffuseSpecularMaskedColorRuntimeData : CDspMaterialDynamicData {
    CMtlDiffuseSpecularMaskedColorRuntimeData() : CDspMaterialDynamicData(1, 0) { SetVector(1.0f, 0.0f, 1.0f, 0.3f); }

    void SetVector(float r, float g, float b, float a) {
        const float value[4] = {r, g, b, a};
        SetVector0(value);
    }
    const float* GetVector() const { return vectors[0]; }
    void SetTint(float r, float g, float b, float a) {
        color[0] = r;
        color[1] = g;
        color[2] = b;
        color[3] = a;
    }
    const float* GetTint() const { return color; }
};
