#include "TrnLodIndices.h"

#include <cstring>

#include "DspIndices.h"

namespace {

// Emits triangles given as (row, column) corners, optionally mirrored across the middle row and/or column;
// a single mirror reverses the corner order so every triangle keeps the winding of the unmirrored ones.
class CTriangleWriter {
public:
    CTriangleWriter(std::vector<std::uint16_t>& out, std::uint32_t a) : m_Out(out), m_A(a) {}

    void SetMirror(bool rows, bool columns) {
        m_MirrorRows = rows;
        m_MirrorColumns = columns;
    }
    void Add(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
        const std::uint16_t v0 = Index(r0, c0), v1 = Index(r1, c1), v2 = Index(r2, c2);
        m_Out.push_back(v0);
        if (m_MirrorRows != m_MirrorColumns) {
            m_Out.push_back(v2);
            m_Out.push_back(v1);
        } else {
            m_Out.push_back(v1);
            m_Out.push_back(v2);
        }
    }

private:
    std::uint16_t Index(std::uint32_t r, std::uint32_t c) const {
        if (m_MirrorRows) r = m_A - r;
        if (m_MirrorColumns) c = m_A - c;
        return static_cast<std::uint16_t>(r * (m_A + 1) + c);
    }

    std::vector<std::uint16_t>& m_Out;
    std::uint32_t m_A;
    bool m_MirrorRows = false;
    bool m_MirrorColumns = false;
};

// The side at row 0 (mirrored: row a). `stitched` is the side's own bit; the corner cells give way to the
// column sides when those are stitched (`first`: column 0, `last`: column a).
void AddRowSide(CTriangleWriter& w, std::uint32_t a, std::uint32_t g, bool stitched, bool first, bool last) {
    if (!stitched) {
        for (std::uint32_t c = 0; c + g <= a; c += g) {
            if (c == a - g && last) {
                w.Add(0, c, g, c, 0, c + g);
                continue;
            }
            if (!(c == 0 && first)) w.Add(0, c, g, c, g, c + g);
            w.Add(0, c, g, c + g, 0, c + g);
        }
        return;
    }
    for (std::uint32_t c = 0; c + g <= a; c += g) {
        if ((c / g) % 2 == 0) {
            w.Add(0, c, g, c + g, 0, c + 2 * g);
            if (!(c == 0 && first)) w.Add(0, c, g, c, g, c + g);
        } else if (!(c == a - g && last)) {
            w.Add(0, c + g, g, c, g, c + g);
        }
    }
}

// The side at column a (mirrored: column 0) between the row sides; stitched, a fan from the inner column to
// the even boundary vertices from row 0 to row a, taking the corner triangles the row sides left out.
void AddColumnSide(CTriangleWriter& w, std::uint32_t a, std::uint32_t g, bool stitched) {
    const std::uint32_t in = a - g;
    if (!stitched) {
        for (std::uint32_t r = g; r + g < a; r += g) {
            w.Add(r, in, r + g, in, r + g, a);
            w.Add(r, in, r + g, a, r, a);
        }
        return;
    }
    for (std::uint32_t r = 0; r + 2 * g <= a; r += 2 * g) {
        w.Add(r, a, r + g, in, r + 2 * g, a);
        if (r + 2 * g < a) {
            const std::uint32_t b = r + 2 * g;
            w.Add(b - g, in, b, in, b, a);
            w.Add(b, in, b + g, in, b, a);
        }
    }
}

}  // namespace

CTrnLodIndices::CTrnLodIndices(std::uint32_t levels)
    : m_Levels(levels), m_Lists(std::size_t(levels) * kMasks), m_Counts(std::size_t(levels) * kMasks, 0) {}

CTrnLodIndices::~CTrnLodIndices() = default;

std::vector<std::uint16_t> CTrnLodIndices::MakeList(std::uint32_t a, std::uint32_t level, std::uint32_t mask) {
    const std::uint32_t g = 1u << level;
    std::vector<std::uint16_t> out;
    CTriangleWriter w(out, a);

    for (std::uint32_t r = g; r + g < a; r += g)
        for (std::uint32_t c = g; c + g < a; c += g) {
            if (((r / g - 1) + (c / g - 1)) % 2 == 0) {
                w.Add(r, c, r + g, c, r + g, c + g);
                w.Add(r, c, r + g, c + g, r, c + g);
            } else {
                w.Add(r, c, r + g, c, r, c + g);
                w.Add(r, c + g, r + g, c, r + g, c + g);
            }
        }

    const bool row0 = (mask & 1) != 0, colA = (mask & 2) != 0, rowA = (mask & 4) != 0, col0 = (mask & 8) != 0;
    AddRowSide(w, a, g, row0, col0, colA);
    w.SetMirror(true, false);
    AddRowSide(w, a, g, rowA, col0, colA);
    w.SetMirror(false, false);
    AddColumnSide(w, a, g, colA);
    w.SetMirror(false, true);
    AddColumnSide(w, a, g, col0);
    return out;
}

bool CTrnLodIndices::Build(std::uint32_t a) {
    m_VertexRange = (a + 1) * (a + 1);
    for (std::uint32_t level = 0; level < m_Levels; ++level) {
        const std::uint32_t masks = level + 1 == m_Levels ? 1 : kMasks;
        for (std::uint32_t mask = 0; mask < masks; ++mask) {
            const std::size_t slot = std::size_t(level) * kMasks + mask;
            m_Lists[slot].reset();
            m_Counts[slot] = 0;
            const std::vector<std::uint16_t> list = MakeList(a, level, mask);
            auto indices = std::make_unique<CDspStdIndices>(static_cast<std::uint32_t>(list.size()), 0);
            std::uint16_t* data = nullptr;
            if (indices->GetBuffer() < 0 || !indices->LockAll(data) || !data) continue;
            std::memcpy(data, list.data(), list.size() * sizeof(std::uint16_t));
            indices->Unlock();
            m_Counts[slot] = static_cast<std::uint32_t>(list.size());
            m_Lists[slot] = std::move(indices);
        }
    }
    return true;
}
