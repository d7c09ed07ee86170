#pragma once

#include "DspView.h"
#include "MatMatrix43.h"
#include "MatVector3.h"

// Puts the view's camera at `eye` looking at `at` (world up is +y) with the projection extents (sx, sy).
inline void TestLookFrom(CDspView& view, const CMatVector3& eye, const CMatVector3& at, float sx, float sy) {
    const CMatVector3 forward = (at - eye).GetNormalized();
    const CMatVector3 right = CMatVector3(0, 1, 0).Cross(forward).GetNormalized();
    CMatMatrix43 camera;
    camera.SetRows(right, forward.Cross(right), forward);
    camera.t = eye;
    view.SetProjection(camera, sx, sy);
}
