/*
 * Fits a light's projection around the visible ground and the view near it, spending more of the
 * map on what is close to the camera. DspShadowFitPoints picks ten world points,
 * DspFitPointsToUnitCube boxes them in light space, and DspFitShadowProjection adds a perspective
 * warp along the view direction. The last two functions turn the same fitted matrix into a lookup
 * matrix and a rendering matrix, so their x and y mappings must stay matched.
 */
#include "DspShadowProjection.h"

#include <cmath>
#include <limits>

#include "MatMatrix43.h"
#include "MatVector4.h"

namespace {
// a·b in plain row-vector order (a applied first); the matrix operator* reads the other way round.
CMatMatrix44 Then(const CMatMatrix44& a, const CMatMatrix44& b) { return b * a; }

CMatVector4 Apply(const CMatVector3& p, const CMatMatrix44& m) { return m.Transform(CMatVector4(p, 1.0f)); }

CMatMatrix44 Rows(const CMatVector4& r0, const CMatVector4& r1, const CMatVector4& r2, const CMatVector4& r3) {
    const CMatVector4 rows[4] = {r0, r1, r2, r3};
    CMatMatrix44 m;
    for (int i = 0; i < 4; ++i) {
        m.m[i][0] = rows[i].x;
        m.m[i][1] = rows[i].y;
        m.m[i][2] = rows[i].z;
        m.m[i][3] = rows[i].w;
    }
    return m;
}

bool Finite(const CMatMatrix44& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

CMatVector3 Normalised(const CMatVector3& v) { return v * (1.0f / v.Length()); }
}  // namespace

void DspShadowFitPoints(const CMatMatrix43& camera, const CMatMatrix44& p, float n, float f, float h,
                        CMatVector3 (&points)[10], float& nearGround, float& farGround) {
    // The view's edges as slopes, x or y per unit of depth, solved from clip x = ±w with w equal
    // to view depth; m[0][0] = 1 and m[2][0] = 0 give -1 and 1.
    const float xLo = (-p.m[2][0] - 1.0f) / p.m[0][0], xHi = (1.0f - p.m[2][0]) / p.m[0][0];
    const float yLo = (-p.m[2][1] - 1.0f) / p.m[1][1], yHi = (1.0f - p.m[2][1]) / p.m[1][1];
    const CMatVector3 up = camera.GetRow(1), forward = camera.GetRow(2), t = camera.t;
    // Depth at which the lower edge ray reaches height h: a level camera 10 above it with yLo =
    // -0.5 gets 20. A ray parallel to the ground divides by zero, and the infinite or NaN result
    // fails the range tests below, leaving n or f.
    const float dLo = (h - t.y) / (up.y * yLo + forward.y);
    const float dHi = (h - t.y) / (up.y * yHi + forward.y);
    nearGround = (n < dLo && dLo < f) ? dLo : n;
    farGround = (n < dHi && dHi < f) ? dHi : f;
    const float n2 = nearGround, f2 = farGround;
    // View-space y where the slice at depth f2 crosses world height 0, then kept within the
    // frustum's edges.
    const float y0 = (-t.y - forward.y * f2) / up.y;
    const float yb = std::min(std::max(y0, f2 * yLo), f2 * yHi);
    const CMatVector3 view[10] = {{xLo * n, yLo * n, n},       {xHi * n, yLo * n, n},       {xLo * n, yHi * n, n},
                                  {xHi * n, yHi * n, n},       {xLo * n2, yLo * n2, n2},    {xHi * n2, yLo * n2, n2},
                                  {xLo * f2, yHi * f2, f2},    {xHi * f2, yHi * f2, f2},    {xLo * f2, yb, f2},
                                  {xHi * f2, yb, f2}};
    for (int i = 0; i < 10; ++i) points[i] = camera.TransformPoint(view[i]);
}

CMatMatrix44 DspFitPointsToUnitCube(const CMatMatrix44& m, const CMatVector3 (&points)[10]) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    CMatVector3 lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (const CMatVector3& p : points) {
        const CMatVector4 q = Apply(p, m);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    // Maps the cube from -1 to 1 onto the box, so its inverse does the fit; x from 2 to 6 has
    // scale 2 and offset 4. The points' w is ignored, so m must be affine.
    const CMatMatrix44 s = Rows({(hi.x - lo.x) / 2, 0, 0, 0}, {0, (hi.y - lo.y) / 2, 0, 0}, {0, 0, (hi.z - lo.z) / 2, 0},
                                {(hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2, 1});
    return Then(m, s.GetInverse());
}

SDspShadowFit DspFitShadowProjection(const CMatMatrix43& camera, const CMatMatrix44& projection,
                                     const CMatVector3& towardsLight, float n, float f, float h) {
    // The light frame does not depend on the attempt.
    const CMatVector3 l = Normalised(-towardsLight);
    CMatVector3 side(l.z, 0.0f, -l.x);
    // A vertical light has no horizontal side vector, so x stands in and a zero vector is never
    // normalised.
    side = side.LengthSquared() > 0.0f ? Normalised(side) : CMatVector3(1.0f, 0.0f, 0.0f);
    const CMatVector3 up = l.Cross(side);
    const CMatVector3 r2 = Normalised(side - l * l.Dot(side));
    const CMatVector3 u2 = Normalised(up - l * l.Dot(up));
    const CMatMatrix44 v = Rows({r2.x, r2.y, r2.z, 0}, {u2.x, u2.y, u2.z, 0}, {l.x, l.y, l.z, 0}, {0, 0, 0, 1}).GetInverse();

    SDspShadowFit fit;
    for (;;) {
        fit.far = f;
        CMatVector3 pts[10];
        float nearGround = n;
        DspShadowFitPoints(camera, projection, n, f, h, pts, nearGround, fit.farGround);
        // Looking down by about 45° or more leaves little depth along the ground to favour, so the
        // fit stays unwarped.
        if (camera.GetRow(2).y <= -0.707f) {
            fit.uniform = true;
            fit.warp = 1.0f;
            fit.light = DspFitPointsToUnitCube(v, pts);
            fit.unwarped = fit.light;
            break;
        }
        const CMatVector3 dir = (pts[6] + pts[7] + pts[8] + pts[9]) - (pts[2] + pts[3] + pts[4] + pts[5]);
        const CMatVector4 dl = v.Transform(CMatVector4(dir, 0.0f));
        const float len = std::sqrt(dl.x * dl.x + dl.y * dl.y + dl.w * dl.w);
        float c = dl.x, s = dl.y;
        if (len > 1.1920929e-7f) {
            c /= len;
            s /= len;
        }
        // Turns the view direction onto +x, the axis the warp works along; a direction of (3, 4)
        // gives c = 0.6 and s = 0.8.
        const CMatMatrix44 a = Rows({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}).GetInverse();
        const CMatMatrix44 m0 = DspFitPointsToUnitCube(Then(v, a), pts);
        fit.unwarped = m0;

        // Smallest and largest y′ (strictly replaced) of the near group P0..P5 and the far group P4..P9.
        struct SExtent {
            float yMin = std::numeric_limits<float>::infinity(), xAtMin = 0.0f;
            float yMax = -std::numeric_limits<float>::infinity(), xAtMax = 0.0f;
            void Add(const CMatVector4& q) {
                if (q.y < yMin) yMin = q.y, xAtMin = q.x;
                if (q.y > yMax) yMax = q.y, xAtMax = q.x;
            }
        } nearGroup, farGroup;
        for (int i = 0; i < 10; ++i) {
            const CMatVector4 q = Apply(pts[i], m0);
            if (i <= 5) nearGroup.Add(q);
            if (i >= 4) farGroup.Add(q);
        }
        const float k = (farGroup.xAtMax + farGroup.xAtMin - nearGroup.xAtMin - nearGroup.xAtMax) / 4.0f;
        const float nearExtent = nearGroup.yMax - nearGroup.yMin;
        const float r = (farGroup.yMax - farGroup.yMin) / nearExtent;
        // k is half the x distance between the two groups, so a far group 4 times as wide gives e
        // = 2 at k = 0.5.
        float e = std::pow(r, k);
        if (e < 1.0f) e = 1.0f;
        if (e > 4.0f) e = 4.0f;
        fit.warp = e;
        fit.uniform = false;

        // When the near group would fill too little of the map, the far distance shrinks by 5% and
        // the fit starts over: k = 1, e = 4 and an extent of 0.08 give 0.2, so f = 200 becomes
        // 190. The test against n stops the retries.
        const bool tooNarrow = (k / 2 + (1 - k / 2) * e) * nearExtent < 0.25f;
        if (tooNarrow && 0.95f * f > n) {
            f *= 0.95f;
            continue;
        }
        const float wa = 2.0f / (1.0f + e), wb = (e - 1.0f) / (e + 1.0f);
        const float c1 = (1.0f + 1.0f / e) / 2.0f, c2 = (1.0f - 1.0f / e) / 2.0f;
        // Keeps x = -1 and x = 1 in place while w runs from 1/e to 1, so the near end is magnified
        // e times in y; e = 1 gives the identity.
        const CMatMatrix44 w = Rows({c1, 0, 0, wb * c1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {c2, 0, 0, wa + wb * c2});
        const CMatMatrix44 m1 = Then(m0, w);
        constexpr float inf = std::numeric_limits<float>::infinity();
        float yMin = inf, yMax = -inf, zMin = inf, zMax = -inf;
        for (const CMatVector3& p : pts) {
            const CMatVector4 q = Apply(p, m1);
            const float y = q.y / q.w, z = q.z / q.w;
            if (y < yMin) yMin = y;
            if (y > yMax) yMax = y;
            if (z < zMin) zMin = z;
            if (z > zMax) zMax = z;
        }
        const CMatMatrix44 s2 = Rows({1, 0, 0, 0}, {0, (yMax - yMin) / 2, 0, 0}, {0, 0, (zMax - zMin) / 2, 0},
                                     {0, (yMax + yMin) / 2, (zMax + zMin) / 2, 1});
        fit.light = Then(m1, s2.GetInverse());
        break;
    }
    // Negating the y column keeps the symmetric range and gives the matrix a fixed handedness,
    // which the fixed cull mode in CDspShadowMap::Render relies on.
    if (fit.light.GetDeterminant() < 0.0f)
        for (auto& row : fit.light.m) row[1] = -row[1];
    const float det = fit.light.GetDeterminant();
    fit.valid = Finite(fit.light) && std::isfinite(det) && det != 0.0f;
    return fit;
}

CMatMatrix44 DspShadowTextureMatrix(const CMatMatrix44& m) {
    CMatMatrix44 t;
    constexpr float inner = 1022.0f / 1024.0f;
    for (int i = 0; i < 4; ++i) {
        // Rows and columns swap here. After the divide by w, x = -1 and 1 land on 1/1024 and
        // 1023/1024, just inside the border.
        t.m[0][i] = (m.m[i][0] * inner + m.m[i][3]) / 2.0f;
        t.m[1][i] = (m.m[i][1] * inner + m.m[i][3]) / 2.0f;
        t.m[2][i] = (m.m[i][2] + (i == 3 ? 3.0f : 0.0f)) / 32.0f;
        t.m[3][i] = m.m[i][3];
    }
    return t;
}

CMatMatrix44 DspShadowViewProjection(const CMatMatrix44& m) {
    CMatMatrix44 pr;
    for (int i = 0; i < 4; ++i) {
        pr.m[i][0] = m.m[i][0];
        pr.m[i][1] = -m.m[i][1];
        // The fitted depths take only 30/32 to 1, leaving room for casters nearer the light, which
        // are clipped only where z/w falls below -31.
        pr.m[i][2] = (m.m[i][2] + 31.0f * m.m[i][3]) / 32.0f;
        pr.m[i][3] = m.m[i][3];
    }
    return pr;
}
