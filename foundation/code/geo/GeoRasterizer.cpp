/*
 * Turns quads, triangles and polygons in homogeneous coordinates into horizontal runs of grid
 * cells. Vertices arrive one by one between Begin and End, or as indexed triangles in one call,
 * and both ways lead to DrawPolygon, which transforms, clips, divides by w, maps to the viewport
 * and passes the points to the scan chosen by the fill rule. The runs collect in m_Spans as row,
 * first cell and length. m_Work, m_ClipOut and m_Points are scratch buffers reused by successive
 * draws.
 */
#include "GeoRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The clip planes in the order they are applied: z + w, w − z, x + w, w − x, y + w, w − y.
constexpr CMatVector4 kClipPlanes[6] = {
    {0, 0, 1, 1}, {0, 0, -1, 1}, {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1},
};

// A result above 0 means inside; a point exactly on the plane counts as outside.
double Dot4(const CMatVector4& v, const CMatVector4& plane) {
    return double(v.x) * plane.x + double(v.y) * plane.y + double(v.z) * plane.z + double(v.w) * plane.w;
}

// floor and ceil into a cell index, saturating instead of overflowing.
int32_t ToCell(double value) {
    // The negated comparison also catches NaN, which becomes INT32_MIN. Casting a double beyond
    // the int32 range would be undefined behaviour.
    if (!(value >= -2147483648.0)) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}
// The floor matters for negative values: −0.5 belongs to cell −1, while a bare cast would give 0.
int32_t FloorToCell(double value) { return ToCell(std::floor(value)); }
int32_t CeilToCell(double value) { return ToCell(std::ceil(value)); }

int32_t SaturatedAdd(int32_t a, uint32_t b) {
    // The sum is formed in 64 bits; as b is unsigned, only the upper end can be exceeded.
    return static_cast<int32_t>(std::min<int64_t>(int64_t(a) + int64_t(b), INT32_MAX));
}

// The index of the first vertex with the smallest y.
size_t TopIndex(const std::vector<CGeoRasterizer::SGeoPoint>& points) {
    size_t top = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].y < points[top].y) top = i;
    return top;
}
}  // namespace

CGeoRasterizer::CGeoRasterizer() {
    m_Vertices.reserve(kMaxPolygonVertices);
}

void CGeoRasterizer::SetError(int32_t code) {
    // The first error sticks; later ones do not replace it.
    if (m_Error == kErrorNone) m_Error = code;
}

void CGeoRasterizer::SetViewport(int32_t x, int32_t y, uint32_t width, uint32_t height) {
    m_HalfWidth = float(width) / 2.0f;
    m_HalfHeight = float(height) / 2.0f;
    // With x = 0 and width 640 the centre and half width are both 320, so x / w from −1 to 1 maps
    // to 0 to 640.
    m_CentreX = float(x) + m_HalfWidth;
    m_CentreY = float(y) + m_HalfHeight;
    m_XLow = float(x);
    m_XHigh = float(double(x) + double(width));
    m_YLow = y;
    m_YHigh = SaturatedAdd(y, height);
}

void CGeoRasterizer::UpdateCombined() { m_Combined = m_Matrix[1] * m_Matrix[0]; }

// Vertices are stored untransformed until their polygon is drawn, so a matrix set between two
// AddVertex calls also applies to the vertices already waiting.
void CGeoRasterizer::SetMatrix(int32_t index, const CMatMatrix44& matrix) {
    if (index != 0 && index != 1) return SetError(kErrorInvalidArgument);
    m_Matrix[index] = matrix;
    m_IsIdentity[index] = false;
    UpdateCombined();
}

void CGeoRasterizer::SetIdentity(int32_t index) {
    if (index != 0 && index != 1) return SetError(kErrorInvalidArgument);
    m_Matrix[index] = CMatMatrix44();
    m_IsIdentity[index] = true;
    UpdateCombined();
}

void CGeoRasterizer::Begin(int32_t mode) {
    if (m_Mode != kModeNone) return SetError(kErrorOutOfOrder);
    if (mode < kModeQuads || mode > kModeTriangles) return SetError(kErrorInvalidArgument);
    m_Mode = mode;
    m_Vertices.clear();
}

void CGeoRasterizer::AddVertex(const CMatVector4& vertex) {
    switch (m_Mode) {
    case kModeNone:
        return SetError(kErrorOutOfOrder);
    case kModeUnsupported:
        return SetError(kErrorInvalidArgument);
    case kModeQuads:
    case kModeTriangles: {
        m_Vertices.push_back(vertex);
        const size_t corners = m_Mode == kModeQuads ? 4 : 3;
        // Each quad or triangle is drawn as soon as its last corner arrives, so End finds only
        // incomplete ones and drops them.
        if (m_Vertices.size() == corners) {
            DrawPolygon(m_Vertices.data(), corners);
            m_Vertices.clear();
        }
        return;
    }
    default:  // kModePolygon
        m_Vertices.push_back(vertex);
        // If no vertex follows the full batch, only the two carried over remain at End, and
        // DrawPolygon rejects them for having fewer than three.
        if (m_Vertices.size() == kMaxPolygonVertices) {
            DrawPolygon(m_Vertices.data(), kMaxPolygonVertices);
            // The rest of the polygon continues as a fan from its first vertex.
            const CMatVector4 first = m_Vertices.front(), last = m_Vertices.back();
            m_Vertices.assign({first, last});
        }
        return;
    }
}

void CGeoRasterizer::End() {
    if (m_Mode == kModeNone) return SetError(kErrorOutOfOrder);
    if (m_Mode == kModePolygon) DrawPolygon(m_Vertices.data(), m_Vertices.size());
    m_Vertices.clear();
    m_Mode = kModeNone;
}

void CGeoRasterizer::DrawIndexedTriangles(std::span<const uint16_t> indices, std::span<const std::byte> vertices) {
    if (m_Mode == kModeNone) m_Mode = kModeTriangles;
    else SetError(kErrorOutOfOrder);
    // A vertex takes 16 bytes, of which the first 12 are read as x, y, z. An incomplete vertex at
    // the end is not counted: 40 bytes hold 2. Likewise, 7 indices give 2 triangles.
    const size_t vertexCount = vertices.size() / 16;
    for (size_t i = 0; i + 3 <= indices.size(); i += 3) {
        CMatVector4 triangle[3];
        bool inRange = true;
        for (int k = 0; k < 3; ++k) {
            const size_t index = indices[i + k];
            // Indices come from mesh files: one beyond the vertices drops its triangle.
            if (index >= vertexCount) {
                inRange = false;
                break;
            }
            float xyz[3];
            // Copying the bytes puts no alignment demand on the vertex buffer.
            std::memcpy(xyz, vertices.data() + index * 16, sizeof(xyz));
            triangle[k] = {xyz[0], xyz[1], xyz[2], 1.0f};
        }
        if (inRange) DrawPolygon(triangle, 3);
    }
    m_Vertices.clear();
    m_Mode = kModeNone;
}

void CGeoRasterizer::DrawPolygon(const CMatVector4* vertices, size_t count) {
    // Works on a copy, because AddVertex still needs the first and last original vertices after a
    // full polygon batch is drawn.
    m_Work.assign(vertices, vertices + count);
    if (!(m_IsIdentity[0] && m_IsIdentity[1]))
        for (CMatVector4& v : m_Work) v = m_Combined.Transform(v);
    // Clipping has to precede the division: the first two planes demand z + w > 0 and w − z > 0,
    // which together force w > 0.
    if (!Clip() || m_Work.size() < 3) return;

    m_Points.clear();
    for (const CMatVector4& v : m_Work) {
        const SGeoPoint p{m_CentreX + m_HalfWidth * (v.x / v.w), m_CentreY + m_HalfHeight * (v.y / v.w)};
        // Guards the cell conversions against what a degenerate clip could leave.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        m_Points.push_back(p);
    }
    if (m_FillRule == kFillCellCentres) ScanCellCentres(m_Points);
    else if (m_FillRule == kFillTouchedCells) ScanTouchedCells(m_Points);
}

// Cuts the polygon by one plane after another, the output of each becoming the input of the next
// through the swap. The result is left in m_Work.
bool CGeoRasterizer::Clip() {
    for (const CMatVector4& plane : kClipPlanes) {
        if (m_Work.empty()) return false;
        m_ClipOut.clear();
        if (m_Work.size() == 1) {
            if (Dot4(m_Work[0], plane) > 0.0) m_ClipOut.push_back(m_Work[0]);
        } else {
            // Starting from the last vertex makes the closing edge the first one handled.
            const CMatVector4* a = &m_Work.back();
            double da = Dot4(*a, plane);
            for (const CMatVector4& b : m_Work) {
                const double db = Dot4(b, plane);
                const bool aInside = da > 0.0, bInside = db > 0.0;
                if (aInside != bInside) {
                    const CMatVector4& p = aInside ? *a : b;  // inside
                    const CMatVector4& q = aInside ? b : *a;  // outside
                    // The step p·q.w − q·p.w has a w of 0, so the new point keeps p's w and still
                    // projects onto the line from p to q. For p = (0, 0, 0, 1), q = (3, 0, 0, 1)
                    // and plane w − x: dx = −3, denominator 3, s = 1/3, x = 1, which is on the
                    // plane.
                    const double dx = double(p.x) * q.w - double(q.x) * p.w;
                    const double dy = double(p.y) * q.w - double(q.y) * p.w;
                    const double dz = double(p.z) * q.w - double(q.z) * p.w;
                    const double denominator = plane.x * dx + plane.y * dy + plane.z * dz;
                    if (denominator != 0.0) {
                        const double s = (aInside ? da : db) / denominator;
                        m_ClipOut.push_back({static_cast<float>(p.x - s * dx), static_cast<float>(p.y - s * dy),
                                             static_cast<float>(p.z - s * dz), p.w});
                    }
                }
                // Pushed after the crossing point, so the output keeps the order around the
                // polygon.
                if (bInside) m_ClipOut.push_back(b);
                a = &b;
                da = db;
            }
            if (m_ClipOut.size() < 3) m_ClipOut.clear();
        }
        m_Work.swap(m_ClipOut);
    }
    return !m_Work.empty();
}

namespace {
// One of the two chains walked down from the topmost vertex of a cell-centre scan (coordinates already
// shifted by half a cell).
struct SEdgeWalker {
    size_t current;
    int step;  // +1 forwards through the vertex list, −1 backwards
    size_t edgesLeft;
    float x = 0.0f, slope = 0.0f;
    int32_t endRow;  // first row the edge no longer covers

    // Takes the next edge that covers rows; false when the chain has run out or turns upwards.
    bool NextEdge(const std::vector<CGeoRasterizer::SGeoPoint>& p) {
        const size_t n = p.size();
        for (;;) {
            if (edgesLeft == 0) return false;
            // A step of −1 becomes the largest size_t and wraps in the sum: with n = 4 and current
            // 0 the result is 3.
            const size_t next = (current + n + size_t(step)) % n;
            if (p[next].y < p[current].y) return false;
            --edgesLeft;
            const CGeoRasterizer::SGeoPoint a = p[current], b = p[next];
            current = next;
            if (b.y == a.y) continue;  // horizontal edges cover no row centre
            slope = (b.x - a.x) / (b.y - a.y);
            // x at the first row centre below a. An edge from (0.5, 0.5) to (4.5, 4.5) starts with
            // x = 1 at y = 1 and covers rows 0 to 3.
            x = a.x + (std::floor(a.y) + 1.0f - a.y) * slope;
            endRow = FloorToCell(b.y);
            return true;
        }
    }
};
}  // namespace

// Walks the polygon's left and right side down from the top, one row at a time. With just two
// chains, it relies on each side descending without turning back, as in a convex polygon.
void CGeoRasterizer::ScanCellCentres(std::vector<SGeoPoint>& shifted) {
    // Cell centres become the integer points + 1, so floors pick the cells.
    for (SGeoPoint& p : shifted) p = {p.x + 0.5f, p.y + 0.5f};
    const size_t top = TopIndex(shifted);
    int32_t row = FloorToCell(shifted[top].y);
    SEdgeWalker forward{top, +1, shifted.size(), 0.0f, 0.0f, row};
    SEdgeWalker backward{top, -1, shifted.size(), 0.0f, 0.0f, row};
    for (;;) {
        // endRow starts at the top row, which forces the first edge to load. Edges too short to
        // reach a row centre are passed over here, so the edge kept begins at the current row and
        // its x needs no catching up.
        while (row >= forward.endRow)
            if (!forward.NextEdge(shifted)) return;
        while (row >= backward.endRow)
            if (!backward.NextEdge(shifted)) return;
        const float left = std::min(forward.x, backward.x), right = std::max(forward.x, backward.x);
        const int32_t first = FloorToCell(left);
        // Covers the centres in (left, right], so one lying exactly on a shared edge goes to one
        // side only. Left 1.2 and right 4.7 give first 1 and length 3; a row without a centre
        // still adds a run of length 0.
        m_Spans.Append({row, first, static_cast<int32_t>(int64_t(FloorToCell(right)) - first)});
        ++row;
        forward.x += forward.slope;
        backward.x += backward.slope;
    }
}

void CGeoRasterizer::ScanTouchedCells(const std::vector<SGeoPoint>& points) {
    const size_t n = points.size();
    const size_t top = TopIndex(points);
    // The two chains down from the top, each ending where it runs out of edges or turns upwards.
    struct SEdge {
        SGeoPoint a, b;
    };
    std::vector<SEdge> edges;
    float bottom[2];
    for (int chain = 0; chain < 2; ++chain) {
        // Adding n − 1 modulo n steps one vertex backwards. Horizontal edges are kept, since they
        // touch cells too, and the count of n ends the walk when all points share one y.
        const size_t step = chain == 0 ? 1 : n - 1;
        size_t current = top;
        for (size_t left = n; left > 0; --left) {
            const size_t next = (current + step) % n;
            if (points[next].y < points[current].y) break;
            edges.push_back({points[current], points[next]});
            current = next;
        }
        bottom[chain] = points[current].y;
    }
    const double yTop = points[top].y, yEnd = std::min(bottom[0], bottom[1]);
    // Band r stands for r ≤ y < r + 1; the band in which the walk ends counts too.
    const int32_t firstRow = std::max(FloorToCell(yTop), m_YLow);
    // 64 bits keep both the subtraction and the loop's increment from overflowing at the int32
    // limits. A polygon from y = 1.2 to 3.0 yields rows 1, 2 and 3.
    const int64_t lastRow = std::min<int64_t>(FloorToCell(yEnd), int64_t(m_YHigh) - 1);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const double lo = std::max(double(row), yTop), hi = std::min(double(row) + 1.0, yEnd);
        double xMin = INFINITY, xMax = -INFINITY;
        for (const SEdge& e : edges) {
            if (e.b.y < lo || e.a.y > hi) continue;
            if (e.a.y == e.b.y) {
                xMin = std::min({xMin, double(e.a.x), double(e.b.x)});
                xMax = std::max({xMax, double(e.a.x), double(e.b.x)});
                continue;
            }
            const double slope = (double(e.b.x) - e.a.x) / (double(e.b.y) - e.a.y);
            // A straight edge has its extreme x at the ends of its part within the band, so two
            // evaluations do. The edge (0, 0) to (4, 2) gives 2 and 4 in row 1.
            for (const double y : {std::max(double(e.a.y), lo), std::min(double(e.b.y), hi)}) {
                const double x = e.a.x + (y - e.a.y) * slope;
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
            }
        }
        // True only when no edge met the band and both still hold their starting infinities.
        if (xMin > xMax) continue;
        const double low = std::clamp(xMin, double(m_XLow), double(m_XHigh));
        const double high = std::clamp(xMax, double(m_XLow), double(m_XHigh));
        const int32_t first = FloorToCell(low);
        // Rounding outwards takes in partly covered cells: 1.2 to 4.7 gives first 1 and length 4.
        m_Spans.Append({int32_t(row), first, static_cast<int32_t>(int64_t(CeilToCell(high)) - first)});
    }
}
