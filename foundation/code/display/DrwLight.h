#pragma once

#include "MatVector3.h"

// One directional light as the editor hands it to a render context or an offscreen render: its direction,
// then a first, a second and a third colour. Plain value type; the default is a warm light from above.
struct SDrwLight {
    CMatVector3 direction{0.57735f, 0.57735f, 0.57735f};
    CMatVector3 colour1{0.9f, 0.7f, 0.5f};
    CMatVector3 colour2{0.1f, 0.3f, 0.5f};
    CMatVector3 colour3{0.05f, 0.03f, 0.01f};

    bool operator==(const SDrwLight&) const = default;
};
static_assert(sizeof(SDrwLight) == 12 * sizeof(float));
