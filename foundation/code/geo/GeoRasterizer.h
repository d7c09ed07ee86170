#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "BaseArray.h"
#include "MatMatrix44.h"

// One horizontal run of grid cells: columns first to first + count − 1 of a row (count may be 0).
struct SGeoSpan {
    int32_t row = 0;
    int32_t first = 0;
    int32_t count = 0;

    bool operator==(const SGeoSpan&) const = default;
};

// Software scan converter: polygons and indexed triangle meshes become spans of grid cells, with no graphics
// hardware. Immediate mode like a small pipeline: two 4x4 matrices (a vertex is transformed by matrix 0
// first), a viewport, Begin / AddVertex / End. Every finished polygon is transformed, clipped against the
// view volume (−w < x, y, z < w; a point on a plane is outside), mapped to the viewport (y not flipped) and
// scan-converted by the fill rule; its spans are appended to GetSpans().
//
// Fill rules (set by the caller, 0 after construction; any other value draws nothing):
// - kFillCellCentres: the cells whose centre lies inside, a centre exactly on a left or top edge left out and
//   one on a right or bottom edge taken; no viewport clamping.
// - kFillTouchedCells: every cell the polygon touches, its columns clamped to the viewport and only the
//   viewport's rows emitted.
// Polygons are expected convex (the scan follows the two chains down from the topmost vertex).
//
// Misuse never throws: it records an error code (GetError; only the first one is kept) and the call returns.
// Drawing goes on while an error is recorded. Not thread-safe.
class CGeoRasterizer {
public:
    enum : int32_t { kErrorNone = 0, kErrorInvalidArgument = 1, kErrorOutOfOrder = 3 };
    enum : int32_t { kModeNone = 0, kModeQuads = 1, kModeUnsupported = 2, kModePolygon = 3, kModeTriangles = 4 };
    enum : int32_t { kFillCellCentres = 0, kFillTouchedCells = 1 };
    // A polygon (mode kModePolygon) is drawn in batches of this many vertices that share its first vertex.
    static constexpr uint32_t kMaxPolygonVertices = 16;

    // No spans, no error, no primitive, fill rule 0, identity matrices, viewport all 0.
    CGeoRasterizer();

    // Maps clip x, y in [−1, 1] to [x, x + width] and [y, y + height]; kFillTouchedCells clamps columns to
    // [x, x + width] and emits rows y to y + height − 1.
    void SetViewport(int32_t x, int32_t y, uint32_t width, uint32_t height);
    // Index 0 or 1; any other index records kErrorInvalidArgument.
    void SetMatrix(int32_t index, const CMatMatrix44& matrix);
    void SetIdentity(int32_t index);

    // Opens a primitive (kModeQuads, kModeUnsupported, kModePolygon, kModeTriangles) with an empty vertex
    // list. kErrorOutOfOrder while one is open; kErrorInvalidArgument for another mode (nothing opened).
    void Begin(int32_t mode);
    // Quads draw every four vertices, triangles every three; a polygon is drawn when its sixteenth vertex
    // arrives and goes on from its first and sixteenth vertex (a fan of batches). kErrorInvalidArgument in
    // kModeUnsupported, kErrorOutOfOrder with no primitive open.
    void AddVertex(const CMatVector4& vertex);
    // Draws what is left of a polygon and closes the primitive (unfinished quads and triangles are dropped).
    // kErrorOutOfOrder with no primitive open.
    void End();

    // Draws every whole triangle of `indices` over `vertices`, 16-byte records of four floats (x, y, z and a
    // w that is replaced by 1). Triangles with an index beyond the vertices are skipped. Opens
    // kModeTriangles when no primitive is open (otherwise records kErrorOutOfOrder and goes on), and closes
    // the primitive with an empty vertex list afterwards.
    void DrawIndexedTriangles(std::span<const uint16_t> indices, std::span<const std::byte> vertices);
    // The same for a mesh with GetIndices() (16-bit) and GetVertices() (16-byte records), such as CGeoMesh.
    template <class TMesh>
    void DrawIndexedTriangles(const TMesh& mesh) {
        static_assert(sizeof(mesh.GetVertices()[0]) == 16, "16-byte vertices expected");
        DrawIndexedTriangles(std::span<const uint16_t>(mesh.GetIndices()), std::as_bytes(std::span(mesh.GetVertices())));
    }

    // Empties the span list; the error stays.
    void ClearOutput() { m_Spans.Clear(); }
    // Records `code` unless an error is recorded already.
    void SetError(int32_t code);

    const CBaseArray<SGeoSpan>& GetSpans() const { return m_Spans; }
    int32_t GetError() const { return m_Error; }
    int32_t GetMode() const { return m_Mode; }
    int32_t GetFillRule() const { return m_FillRule; }
    void SetFillRule(int32_t rule) { m_FillRule = rule; }
    const CMatMatrix44& GetMatrix(int32_t index) const { return m_Matrix[index == 1 ? 1 : 0]; }
    // Matrix 0 followed by matrix 1.
    const CMatMatrix44& GetCombinedMatrix() const { return m_Combined; }
    uint32_t GetVertexCount() const { return uint32_t(m_Vertices.size()); }

    // A vertex mapped to the viewport (scan-conversion input).
    struct SGeoPoint {
        float x, y;
    };

private:

    void UpdateCombined();
    void DrawPolygon(const CMatVector4* vertices, size_t count);
    // Clips m_Work against the view volume; false when nothing is left.
    bool Clip();
    void ScanCellCentres(std::vector<SGeoPoint>& points);  // shifts the points
    void ScanTouchedCells(const std::vector<SGeoPoint>& points);

    CBaseArray<SGeoSpan> m_Spans;
    int32_t m_Error = kErrorNone;
    int32_t m_Mode = kModeNone;
    int32_t m_FillRule = kFillCellCentres;
    CMatMatrix44 m_Matrix[2];
    bool m_IsIdentity[2] = {true, true};
    CMatMatrix44 m_Combined;
    std::vector<CMatVector4> m_Vertices;
    // Work areas of one polygon, kept to avoid allocating per polygon.
    std::vector<CMatVector4> m_Work, m_ClipOut;
    std::vector<SGeoPoint> m_Points;
    float m_HalfWidth = 0.0f, m_HalfHeight = 0.0f;
    float m_CentreX = 0.0f, m_CentreY = 0.0f;
    float m_XLow = 0.0f, m_XHigh = 0.0f;
    int32_t m_YLow = 0, m_YHigh = 0;
};
