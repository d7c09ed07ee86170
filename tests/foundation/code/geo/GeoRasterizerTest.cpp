#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "GeoMesh.h"
#include "GeoRasterizer.h"

namespace {
// Polygons are given in grid coordinates of the viewport (0, 0, 256, 256) and passed in as clip coordinates
// x / 128 − 1 with w = 1, which the viewport maps back exactly.
constexpr float kSize = 256.0f;

struct Pt {
    double x, y;
};
using Polygon = std::vector<Pt>;
using Cells = std::set<std::pair<int, int>>;  // (row, column)

CMatVector4 ToClip(const Pt& p) {
    return {float(p.x / (kSize / 2) - 1.0), float(p.y / (kSize / 2) - 1.0), 0.0f, 1.0f};
}

std::vector<SGeoSpan> SpansOf(const CGeoRasterizer& r) { return {r.GetSpans().begin(), r.GetSpans().end()}; }

std::vector<SGeoSpan> Draw(const Polygon& polygon, int32_t fillRule) {
    CGeoRasterizer r;
    r.SetViewport(0, 0, uint32_t(kSize), uint32_t(kSize));
    r.SetFillRule(fillRule);
    r.Begin(CGeoRasterizer::kModePolygon);
    for (const Pt& p : polygon) r.AddVertex(ToClip(p));
    r.End();
    EXPECT_EQ(r.GetError(), CGeoRasterizer::kErrorNone);
    return SpansOf(r);
}

// The convex polygon's x-extent on the line y (closed), or false when the line misses it.
bool ExtentAt(const Polygon& poly, double y, double& left, double& right) {
    left = INFINITY, right = -INFINITY;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
        if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
        if (a.y == b.y) {
            left = std::min({left, a.x, b.x}), right = std::max({right, a.x, b.x});
            continue;
        }
        const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        left = std::min(left, x), right = std::max(right, x);
    }
    return left <= right;
}

// Cell-centre rule by brute force: a row whose centre lies in (top, bottom] gets a span (maybe empty) of the
// columns whose centre lies in (left, right]. Spans of count 0 are compared by row only.
std::map<int, Cells> CentreRuleByRow(const Polygon& poly) {
    double top = INFINITY, bottom = -INFINITY;
    for (const Pt& p : poly) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    std::map<int, Cells> rows;
    for (int row = -1; row <= int(kSize); ++row) {
        const double cy = row + 0.5;
        double left, right;
        if (!(cy > top && cy <= bottom) || !ExtentAt(poly, cy, left, right)) continue;
        Cells& cells = rows[row];
        for (int c = int(std::floor(left)) - 1; c <= int(std::ceil(right)) + 1; ++c)
            if (c + 0.5 > left && c + 0.5 <= right) cells.insert({row, c});
    }
    return rows;
}

// Clips the polygon to the closed half-plane sign·(y − limit) ≥ 0.
Polygon ClipY(const Polygon& poly, double limit, double sign) {
    Polygon out;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt a = poly[(i + poly.size() - 1) % poly.size()], b = poly[i];
        const double da = sign * (a.y - limit), db = sign * (b.y - limit);
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            out.push_back({a.x + t * (b.x - a.x), limit});
        }
        if (db >= 0) out.push_back(b);
    }
    return out;
}

// Touched-cell rule by brute force: band r (r ≤ y ≤ r + 1) of every row from floor(top) to floor(bottom)
// gives columns floor(min x) to ceil(max x) − 1 of the polygon's part in the band, clamped to [0, 256].
std::vector<SGeoSpan> TouchedRuleSpans(const Polygon& poly) {
    double top = INFINITY, bottom = -INFINITY;
    for (const Pt& p : poly) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    std::vector<SGeoSpan> spans;
    for (int row = int(std::floor(top)); row <= int(std::floor(bottom)); ++row) {
        const Polygon band = ClipY(ClipY(poly, row, +1), row + 1, -1);
        if (band.empty()) continue;
        double lo = INFINITY, hi = -INFINITY;
        for (const Pt& p : band) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        lo = std::clamp(lo, 0.0, double(kSize)), hi = std::clamp(hi, 0.0, double(kSize));
        spans.push_back({row, int(std::floor(lo)), int(std::ceil(hi)) - int(std::floor(lo))});
    }
    return spans;
}

void ExpectCentreRule(const std::vector<SGeoSpan>& spans, const Polygon& poly) {
    const std::map<int, Cells> expected = CentreRuleByRow(poly);
    std::map<int, Cells> actual;
    for (const SGeoSpan& s : spans) {
        EXPECT_EQ(actual.count(s.row), 0u) << "row " << s.row << " twice";
        Cells& cells = actual[s.row];
        for (int c = s.first; c < s.first + s.count; ++c) cells.insert({s.row, c});
    }
    EXPECT_EQ(actual, expected);
}

Polygon Translated(const Polygon& poly, double dx, double dy) {
    Polygon out = poly;
    for (Pt& p : out) p.x += dx, p.y += dy;
    return out;
}
}  // namespace

// Convex polygons with slopes that floats hold exactly, so edges through cell centres are hit exactly.
TEST(GeoRasterizer, BothFillRulesAgreeWithBruteForce) {
    const struct Case {
        const char* name;
        Polygon polygon;
    } cases[] = {
        {"triangle through centres", {{20.25, 10.5}, {60.25, 26.5}, {36.25, 74.5}}},
        {"the same, other winding", {{20.25, 10.5}, {36.25, 74.5}, {60.25, 26.5}}},
        {"flat top", {{10, 10.5}, {42, 10.5}, {26, 42.5}}},
        {"flat bottom", {{26, 3.25}, {42, 35.25}, {10, 35.25}}},
        {"thin sliver", {{100.5, 100}, {101, 100}, {140.5, 164}}},
        {"quad", {{50.5, 50.5}, {90.5, 42.5}, {100.5, 82.5}, {62.5, 98.5}}},
        {"hexagon", {{120, 100}, {136, 108}, {136, 124}, {120, 132}, {104, 124}, {104, 108}}},
        {"rectangle on centres", {{2.5, 3.5}, {6.5, 3.5}, {6.5, 8.5}, {2.5, 8.5}}},
        {"rectangle on cell edges", {{2, 3}, {6, 3}, {6, 8}, {2, 8}}},
        {"sub-cell, no centre", {{10.125, 10.125}, {10.375, 10.125}, {10.125, 10.375}}},
        {"sub-cell across a row centre", {{10.625, 10.25}, {10.875, 10.25}, {10.625, 10.75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectCentreRule(Draw(c.polygon, CGeoRasterizer::kFillCellCentres), c.polygon);
        EXPECT_EQ(Draw(c.polygon, CGeoRasterizer::kFillTouchedCells), TouchedRuleSpans(c.polygon));
    }
}

TEST(GeoRasterizer, CentreRuleTakesRightAndBottomEdgesOnly) {
    // Centres on x = 2.5 (left edge) and y = 3.5 (top edge) are out, on x = 6.5 and y = 8.5 in.
    const Polygon rect = {{2.5, 3.5}, {6.5, 3.5}, {6.5, 8.5}, {2.5, 8.5}};
    std::vector<SGeoSpan> expected;
    for (int row = 4; row <= 8; ++row) expected.push_back({row, 3, 4});
    EXPECT_EQ(Draw(rect, CGeoRasterizer::kFillCellCentres), expected);
    // Touched cells: rows 3 to 8, columns 2 to 6.
    expected.clear();
    for (int row = 3; row <= 8; ++row) expected.push_back({row, 2, 5});
    EXPECT_EQ(Draw(rect, CGeoRasterizer::kFillTouchedCells), expected);
}

TEST(GeoRasterizer, SubCellTriangleCoversNoCentreButTouchesACell) {
    const Polygon none = {{10.125, 10.125}, {10.375, 10.125}, {10.125, 10.375}};
    EXPECT_TRUE(Draw(none, CGeoRasterizer::kFillCellCentres).empty());
    const std::vector<SGeoSpan> oneCell = {{10, 10, 1}};
    EXPECT_EQ(Draw(none, CGeoRasterizer::kFillTouchedCells), oneCell);
    const Polygon acrossRow = {{10.625, 10.25}, {10.875, 10.25}, {10.625, 10.75}};
    const std::vector<SGeoSpan> spans = Draw(acrossRow, CGeoRasterizer::kFillCellCentres);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].row, 10);
    EXPECT_EQ(spans[0].count, 0);
}

TEST(GeoRasterizer, OtherFillRulesDrawNothing) {
    const Polygon tri = {{10, 10}, {40, 10}, {10, 40}};
    EXPECT_TRUE(Draw(tri, 2).empty());
    EXPECT_TRUE(Draw(tri, -1).empty());
}

TEST(GeoRasterizer, LongPolygonIsDrawnAsAFanOfSixteenVertexBatches) {
    Polygon circle;
    for (int i = 0; i < 20; ++i) {
        const double a = 2 * M_PI * i / 20;
        circle.push_back({128 + 60 * std::cos(a), 128 + 60 * std::sin(a)});
    }
    for (const int32_t rule : {CGeoRasterizer::kFillCellCentres, CGeoRasterizer::kFillTouchedCells}) {
        const Polygon first(circle.begin(), circle.begin() + 16);
        Polygon rest = {circle[0], circle[15]};
        rest.insert(rest.end(), circle.begin() + 16, circle.end());
        std::vector<SGeoSpan> expected = Draw(first, rule);
        const std::vector<SGeoSpan> second = Draw(rest, rule);
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(Draw(circle, rule), expected);
    }
    // The cell-centre batches share an edge without covering a cell twice.
    std::multiset<std::pair<int, int>> cells;
    for (const SGeoSpan& s : Draw(circle, CGeoRasterizer::kFillCellCentres))
        for (int c = s.first; c < s.first + s.count; ++c) cells.insert({s.row, c});
    const Cells distinct(cells.begin(), cells.end());
    EXPECT_EQ(distinct.size(), cells.size());

    // After the sixteenth vertex the list holds the first and the sixteenth.
    CGeoRasterizer r;
    r.Begin(CGeoRasterizer::kModePolygon);
    for (int i = 0; i < 15; ++i) r.AddVertex(ToClip(circle[i]));
    EXPECT_EQ(r.GetVertexCount(), 15u);
    r.AddVertex(ToClip(circle[15]));
    EXPECT_EQ(r.GetVertexCount(), 2u);
}

TEST(GeoRasterizer, QuadsAndTrianglesDrawEveryFourOrThreeVerticesAndDropTheRest) {
    const Polygon quad = {{20, 20}, {60, 24}, {64, 60}, {16, 56}};
    const Polygon tri = {{100, 100}, {140, 110}, {110, 150}};
    for (const int32_t rule : {CGeoRasterizer::kFillCellCentres, CGeoRasterizer::kFillTouchedCells}) {
        CGeoRasterizer r;
        r.SetViewport(0, 0, 256, 256);
        r.SetFillRule(rule);
        r.Begin(CGeoRasterizer::kModeQuads);
        for (const Pt& p : quad) r.AddVertex(ToClip(p));
        r.AddVertex(ToClip(tri[0]));
        r.AddVertex(ToClip(tri[1]));
        r.End();
        EXPECT_EQ(SpansOf(r), Draw(quad, rule));

        r.ClearOutput();
        r.Begin(CGeoRasterizer::kModeTriangles);
        for (const Pt& p : tri) r.AddVertex(ToClip(p));
        for (const Pt& p : tri) r.AddVertex(ToClip(Translated({p}, 10, -60)[0]));
        r.AddVertex(ToClip(quad[0]));
        r.End();
        std::vector<SGeoSpan> expected = Draw(tri, rule);
        const std::vector<SGeoSpan> moved = Draw(Translated(tri, 10, -60), rule);
        expected.insert(expected.end(), moved.begin(), moved.end());
        EXPECT_EQ(SpansOf(r), expected);
        EXPECT_EQ(r.GetError(), CGeoRasterizer::kErrorNone);
        EXPECT_EQ(r.GetMode(), CGeoRasterizer::kModeNone);
    }
}

TEST(GeoRasterizer, ClipsAtTheNearPlane) {
    // The apex lies behind z = −w: the triangle is cut where z + w = 0, at three quarters of both edges.
    CGeoRasterizer r;
    r.SetViewport(0, 0, 256, 256);
    r.Begin(CGeoRasterizer::kModeTriangles);
    r.AddVertex({-0.5f, -0.5f, 0.5f, 1.0f});
    r.AddVertex({0.5f, -0.5f, 0.5f, 1.0f});
    r.AddVertex({0.0f, 0.5f, -1.5f, 1.0f});
    r.End();
    const Polygon trapezoid = {{64, 64}, {192, 64}, {144, 160}, {112, 160}};
    ExpectCentreRule(SpansOf(r), trapezoid);
    EXPECT_EQ(SpansOf(r).back().row, 159);

    // Entirely behind, or only touching a plane: nothing.
    r.ClearOutput();
    r.Begin(CGeoRasterizer::kModeTriangles);
    for (const CMatVector4& v : {CMatVector4(0, 0, -2, 1), CMatVector4(0.5f, 0, -3, 1), CMatVector4(0, 0.5f, -2, 1)})
        r.AddVertex(v);
    for (const CMatVector4& v : {CMatVector4(1, 0, 0, 1), CMatVector4(1, 0.5f, 0, 1), CMatVector4(1, -0.5f, 0, 1)})
        r.AddVertex(v);
    r.End();
    EXPECT_TRUE(SpansOf(r).empty());
}

TEST(GeoRasterizer, MapsClipSpaceToTheViewport) {
    // A square larger than the clip volume covers the viewport exactly: columns 8 to 71, rows 16 to 47.
    for (const int32_t rule : {CGeoRasterizer::kFillCellCentres, CGeoRasterizer::kFillTouchedCells}) {
        CGeoRasterizer r;
        r.SetViewport(8, 16, 64, 32);
        r.SetFillRule(rule);
        r.Begin(CGeoRasterizer::kModeQuads);
        for (const CMatVector4& v : {CMatVector4(-2, -2, 0, 1), CMatVector4(2, -2, 0, 1), CMatVector4(2, 2, 0, 1),
                                     CMatVector4(-2, 2, 0, 1)})
            r.AddVertex(v);
        r.End();
        std::vector<SGeoSpan> expected;
        for (int row = 16; row < 48; ++row) expected.push_back({row, 8, 64});
        EXPECT_EQ(SpansOf(r), expected) << "rule " << rule;
    }
    // Perspective divide and the y axis kept: (−0.5, 0.25)·2 with w = 2 lands on (64, 160) of 256 × 256.
    CGeoRasterizer r;
    r.SetViewport(0, 0, 256, 256);
    r.SetFillRule(CGeoRasterizer::kFillTouchedCells);
    r.Begin(CGeoRasterizer::kModeTriangles);
    r.AddVertex({-1.0f, 0.5f, 0, 2});
    r.AddVertex({-0.5f, 0.5f, 0, 2});
    r.AddVertex({-1.0f, 1.0f, 0, 2});
    r.End();
    EXPECT_EQ(SpansOf(r), TouchedRuleSpans({{64, 160}, {96, 160}, {64, 192}}));
}

TEST(GeoRasterizer, TouchedRuleKeepsToTheViewportRows) {
    // Matrix 0 turns grid coordinates of the viewport (0, 0, 32, 32) into clip coordinates. The triangle
    // leaves the viewport to the left and below; clipped it is (0, 18), (24, 24), (8, 32), (0, 32), whose last
    // band, row 32, lies outside the viewport's rows.
    CGeoRasterizer r;
    r.SetViewport(0, 0, 32, 32);
    r.SetFillRule(CGeoRasterizer::kFillTouchedCells);
    CMatMatrix44 toClip;
    toClip.m[3][0] = toClip.m[3][1] = -16, toClip.m[3][3] = 16;
    r.SetMatrix(0, toClip);
    r.Begin(CGeoRasterizer::kModeTriangles);
    r.AddVertex({-8, 16, 0, 1});
    r.AddVertex({24, 24, 0, 1});
    r.AddVertex({-8, 40, 0, 1});
    r.End();
    std::vector<SGeoSpan> expected = TouchedRuleSpans({{0, 18}, {24, 24}, {8, 32}, {0, 32}});
    ASSERT_EQ(expected.back().row, 32);
    expected.pop_back();
    EXPECT_EQ(SpansOf(r), expected);
    EXPECT_EQ(SpansOf(r).front(), (SGeoSpan{18, 0, 4}));
}

TEST(GeoRasterizer, MatrixZeroActsFirst) {
    CMatMatrix44 scale, shift;
    scale.m[0][0] = scale.m[1][1] = 2.0f;
    shift.m[3][0] = 0.25f;
    CGeoRasterizer r;
    r.SetMatrix(0, scale);
    r.SetMatrix(1, shift);
    const CMatVector4 v = r.GetCombinedMatrix().Transform({0.125f, 0.125f, 0, 1});
    EXPECT_EQ(v, CMatVector4(0.5f, 0.25f, 0, 1));

    // Drawing through the matrices equals drawing the transformed vertices.
    r.SetViewport(0, 0, 256, 256);
    const CMatVector4 tri[3] = {{-0.25f, -0.25f, 0, 1}, {0.125f, -0.25f, 0, 1}, {-0.25f, 0.25f, 0, 1}};
    r.Begin(CGeoRasterizer::kModeTriangles);
    for (const CMatVector4& t : tri) r.AddVertex(t);
    r.End();
    CGeoRasterizer plain;
    plain.SetViewport(0, 0, 256, 256);
    plain.Begin(CGeoRasterizer::kModeTriangles);
    for (const CMatVector4& t : tri) plain.AddVertex(r.GetCombinedMatrix().Transform(t));
    plain.End();
    EXPECT_EQ(SpansOf(r), SpansOf(plain));
    EXPECT_FALSE(SpansOf(r).empty());

    r.SetIdentity(0);
    r.SetIdentity(1);
    EXPECT_EQ(r.GetCombinedMatrix(), CMatMatrix44());
}

TEST(GeoRasterizer, MisuseRecordsTheFirstError) {
    const struct Case {
        const char* name;
        void (*misuse)(CGeoRasterizer&);
        int32_t error;
    } cases[] = {
        {"End without Begin", [](CGeoRasterizer& r) { r.End(); }, CGeoRasterizer::kErrorOutOfOrder},
        {"vertex without Begin", [](CGeoRasterizer& r) { r.AddVertex({}); }, CGeoRasterizer::kErrorOutOfOrder},
        {"Begin twice",
         [](CGeoRasterizer& r) {
             r.Begin(CGeoRasterizer::kModeQuads);
             r.Begin(CGeoRasterizer::kModeTriangles);
         },
         CGeoRasterizer::kErrorOutOfOrder},
        {"vertex of the unsupported mode",
         [](CGeoRasterizer& r) {
             r.Begin(CGeoRasterizer::kModeUnsupported);
             r.AddVertex({});
         },
         CGeoRasterizer::kErrorInvalidArgument},
        {"unknown mode", [](CGeoRasterizer& r) { r.Begin(7); }, CGeoRasterizer::kErrorInvalidArgument},
        {"matrix index 2", [](CGeoRasterizer& r) { r.SetMatrix(2, {}); }, CGeoRasterizer::kErrorInvalidArgument},
        {"identity index -1", [](CGeoRasterizer& r) { r.SetIdentity(-1); }, CGeoRasterizer::kErrorInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoRasterizer r;
        c.misuse(r);
        EXPECT_EQ(r.GetError(), c.error);
        // Later misuse keeps the first code.
        r.SetMatrix(2, {});
        r.SetIdentity(5);
        r.SetError(CGeoRasterizer::kErrorOutOfOrder);
        EXPECT_EQ(r.GetError(), c.error);
    }
    // Drawing goes on with an error recorded, and emptying the output keeps it.
    CGeoRasterizer r;
    r.SetViewport(0, 0, 256, 256);
    r.End();
    r.Begin(CGeoRasterizer::kModeTriangles);
    for (const Pt& p : Polygon{{10, 10}, {50, 10}, {10, 50}}) r.AddVertex(ToClip(p));
    EXPECT_FALSE(SpansOf(r).empty());
    r.ClearOutput();
    EXPECT_TRUE(SpansOf(r).empty());
    EXPECT_EQ(r.GetError(), CGeoRasterizer::kErrorOutOfOrder);
}

TEST(GeoRasterizer, DrawsIndexedMeshesAndSkipsBadIndices) {
    // w is stored as 5 and must be replaced by 1.
    CGeoMesh mesh;
    for (const Pt& p : Polygon{{20, 20}, {80, 20}, {80, 60}, {20, 60}}) {
        const CMatVector4 c = ToClip(p);
        mesh.GetVertices().push_back({c.x, c.y, c.z, 5.0f});
    }
    mesh.GetIndices() = {0, 1, 2, 2, 9, 0, 2, 3, 0, 1};  // the second triangle and the last index are dropped
    for (const int32_t rule : {CGeoRasterizer::kFillCellCentres, CGeoRasterizer::kFillTouchedCells}) {
        CGeoRasterizer r;
        r.SetViewport(0, 0, 256, 256);
        r.SetFillRule(rule);
        r.DrawIndexedTriangles(mesh);
        EXPECT_EQ(r.GetError(), CGeoRasterizer::kErrorNone);
        EXPECT_EQ(r.GetMode(), CGeoRasterizer::kModeNone);
        std::vector<SGeoSpan> expected = Draw({{20, 20}, {80, 20}, {80, 60}}, rule);
        const std::vector<SGeoSpan> second = Draw({{80, 60}, {20, 60}, {20, 20}}, rule);
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(SpansOf(r), expected);

        // With a primitive open: error 3, drawn all the same, primitive closed.
        CGeoRasterizer open;
        open.SetViewport(0, 0, 256, 256);
        open.SetFillRule(rule);
        open.Begin(CGeoRasterizer::kModePolygon);
        open.AddVertex(ToClip({1, 1}));
        open.DrawIndexedTriangles(mesh);
        EXPECT_EQ(open.GetError(), CGeoRasterizer::kErrorOutOfOrder);
        EXPECT_EQ(open.GetMode(), CGeoRasterizer::kModeNone);
        EXPECT_EQ(open.GetVertexCount(), 0u);
        EXPECT_EQ(SpansOf(open), expected);
    }
}
