#pragma once

#include <map>
#include <vector>

#include "MatVector3.h"

// A curve through key points: a uniform cubic B-spline whose control points are solved so that the curve meets
// every key, with zero second derivative at both ends. The curve parameter runs from 0 at key 0 to n − 1 at the
// last key; segment g joins keys g and g + 1 over control points g … g + 3.
// Besides the curve it keeps a table mapping a quantity that grows along the curve back to the parameter: the
// arc length (kind 1) or the first coordinate (kind 2; the keys' first coordinates must rise). Every key change
// re-solves the control points densely and rebuilds the table, which suits a few dozen keys.
// Plain value type; one thread at a time.
class CMatKeyPointSpline {
public:
    enum EKind { KIND_NONE = 0, KIND_ARC_LENGTH = 1, KIND_FIRST_COORDINATE = 2 };

    struct SKey {
        CMatVector3 point;
        // Arc length or first coordinate of the curve at this key; written by BuildTable, 0 until then.
        float tableValue = 0.0f;
    };

    explicit CMatKeyPointSpline(int kind) : m_Kind(kind) {}

    // With two keys or more each of these re-solves and rebuilds the table.
    void AddKey(const CMatVector3& point);
    // An index outside the keys changes nothing.
    void SetKey(int index, const CMatVector3& point);
    // Samples per segment of the table; 0 or less leaves every table value 0.
    void SetResolution(int samples);
    // Replaces one control point and rebuilds the table without a new solve; outside the points: nothing.
    void SetControlPoint(int index, const CMatVector3& point);
    // Appends a control point; nothing is rebuilt.
    void AppendControlPoint(const CMatVector3& point);

    // Without the table t is the curve parameter (meant for 0 … n − 1; beyond it the nearest segment's cubic is
    // extended). With the table t is an arc length or first coordinate: 0 gives key 0, from the last key's table
    // value on the last key. Without keys the zero vector; with one key, that key.
    CMatVector3 Evaluate(float t, bool useTable);
    // Scanning the keys from 0: the first key whose table value exceeds `value` gives its index − 1, one whose
    // value equals it its own index; none: the key count.
    int FindSegment(float value) const;

    void SolveControlPoints();
    // Gaussian elimination with partial pivoting (the first row on ties) and back substitution. `matrix` is
    // n × n stored by columns (row r, column c at c × n + r) and is overwritten, as are the right-hand sides;
    // solution gets n points. A singular system gives non-finite values.
    static void Solve(std::vector<float>& matrix, std::vector<CMatVector3>& rightHandSides,
                      std::vector<CMatVector3>& solution);
    void BuildTable();

    const std::vector<SKey>& GetKeys() const { return m_Keys; }
    int GetKeyCount() const { return static_cast<int>(m_Keys.size()); }
    const std::vector<CMatVector3>& GetControlPoints() const { return m_ControlPoints; }
    const std::map<float, float>& GetTable() const { return m_Table; }
    // Table key at the last key: total arc length (kind 1) or the last first coordinate (kind 2).
    float GetTotal() const { return m_Total; }
    int GetResolution() const { return m_Resolution; }
    int GetKind() const { return m_Kind; }
    // Control points of the segment last evaluated, as rows (x, y, z, 1).
    const float (&GetSegmentMatrix() const)[4][4] { return m_Segment; }

private:
    float m_Segment[4][4] = {};
    std::vector<SKey> m_Keys;
    std::vector<CMatVector3> m_ControlPoints;
    std::map<float, float> m_Table;
    float m_Total = 0.0f;
    int m_Resolution = 10;
    int m_Kind;

    void Rebuild();
    CMatVector3 EvaluateSegment(int g, double u);
};
