/*
 * Loads a skeleton from a stream and finds its joints by name or name hash. All stored versions
 * end up as one array of 4x4 matrices whose fourth column carries the parent and record index as
 * raw integer bits. Parent and joint indices are range-checked once everything is read, and only
 * then is one inverse per matrix computed, under the same index. Lookups return that index, not a
 * position in the joint table.
 */
#include "SkSkeleton.h"

#include <bit>
#include <cmath>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamException.h"

namespace {
static_assert(std::endian::native == std::endian::little, "raw reads of little-endian data");
// Versions 2 and 3 read matrices straight from the stream, so the type must have exactly the
// stored size.
static_assert(sizeof(CMatMatrix44) == 64);

// The version-1 joint record as stored.
struct SStoredJoint {
    uint32_t record;
    uint32_t parent;
    float rows[4][3];
    uint32_t unused[2];
};
static_assert(sizeof(SStoredJoint) == 64);

// Copies the bits and does not convert the number: parent -1 becomes a NaN pattern, which
// GetParent turns back into -1.
float IntBits(uint32_t v) { return std::bit_cast<float>(v); }
}  // namespace

CSkSkeleton::CSkSkeleton(CBaseStreamInput& in) {
    uint32_t unused = 0, version = 0;
    in >> unused >> version;
    if (version < 1 || version > 3) return;
    uint32_t count = 0;
    in >> count;
    // Version 1 stores rows of three floats with the two indices in front; they are spread out
    // here into the layout that the later versions store directly.
    if (version == 1) {
        std::vector<SStoredJoint> stored;
        BaseReadArray(in, count, stored);
        m_Matrices.resize(count);
        for (uint32_t k = 0; k < count; ++k) {
            const SStoredJoint& s = stored[k];
            CMatMatrix44& m = m_Matrices[k];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) m.m[r][c] = s.rows[r][c];
            m.m[0][3] = IntBits(s.parent);
            m.m[1][3] = IntBits(s.record);
            // Not stored in this version: an affine matrix.
            m.m[2][3] = 0.0f;
            m.m[3][3] = 1.0f;
        }
    } else {
        BaseReadArray(in, count, m_Matrices);
    }
    ReadJoints(in);
    if (version == 3) {
        std::vector<CMatMatrix44> root;
        BaseReadArray(in, 1, root);
        m_Root = root[0];
    }
    for (const CMatMatrix44& m : m_Matrices) {
        // A parent of -1 passes the check as well as 0 to count - 1.
        const int32_t parent = GetParent(m);
        if (parent < -1 || parent >= int32_t(count)) throw CBaseStreamException(2, "CSkSkeleton: joint index out of range");
    }
    for (const SJoint& j : m_Joints)
        if (j.index >= count) throw CBaseStreamException(2, "CSkSkeleton: joint index out of range");
    m_Inverses.reserve(count);
    for (const CMatMatrix44& m : m_Matrices) m_Inverses.push_back(InverseAffine(m));
}

// Inverts the upper 3x3 part through its cofactors, in double precision to limit cancellation,
// with the translation in row 3. The input's fourth column is ignored because it may hold index
// bits. Scale 2 with translation (4, 0, 0) gives scale 0.5 and translation (-2, 0, 0).
CMatMatrix44 CSkSkeleton::InverseAffine(const CMatMatrix44& s) {
    const float(&a)[4][4] = s.m;
    const double c00 = double(a[1][1]) * a[2][2] - double(a[1][2]) * a[2][1];
    const double c01 = double(a[1][2]) * a[2][0] - double(a[1][0]) * a[2][2];
    const double c02 = double(a[1][0]) * a[2][1] - double(a[1][1]) * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    CMatMatrix44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = r == c ? 1.0f : 0.0f;
    // With a zero or non-finite determinant the 3x3 part stays the identity, and the result only
    // undoes the translation.
    if (det != 0.0 && std::isfinite(det)) {
        const double inv = 1.0 / det;
        double r[3][3];
        r[0][0] = c00;
        r[1][0] = c01;
        r[2][0] = c02;
        r[0][1] = double(a[0][2]) * a[2][1] - double(a[0][1]) * a[2][2];
        r[1][1] = double(a[0][0]) * a[2][2] - double(a[0][2]) * a[2][0];
        r[2][1] = double(a[0][1]) * a[2][0] - double(a[0][0]) * a[2][1];
        r[0][2] = double(a[0][1]) * a[1][2] - double(a[0][2]) * a[1][1];
        r[1][2] = double(a[0][2]) * a[1][0] - double(a[0][0]) * a[1][2];
        r[2][2] = double(a[0][0]) * a[1][1] - double(a[0][1]) * a[1][0];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out.m[i][j] = float(r[i][j] * inv);
    }
    // Uses the inverted 3x3 part, so it has to follow the block above.
    for (int c = 0; c < 3; ++c)
        out.m[3][c] = -(a[3][0] * out.m[0][c] + a[3][1] * out.m[1][c] + a[3][2] * out.m[2][c]);
    return out;
}

void CSkSkeleton::ReadJoints(CBaseStreamInput& in) {
    uint32_t count = 0;
    in >> count;
    // hash, index, name length and list count at the least
    BaseRequireBytes(in, count, 16);
    m_Joints.resize(count);
    for (SJoint& j : m_Joints) {
        uint32_t listCount = 0;
        in >> j.nameHash >> j.index >> j.name >> listCount;
        BaseReadArray(in, listCount, j.list);
    }
}

// Matches by hash alone, without comparing the stored name. The checksum starts from 0, as the
// target keys of animation tracks do, so both lookups share one table.
int32_t CSkSkeleton::FindJoint(const std::string& name) const {
    return FindJointByHash(CBaseChecksum32::Update(0, name.data(), uint32_t(name.size())));
}

// A binary search that needs m_Joints in ascending nameHash order; ReadJoints keeps the stored
// order, so the data must supply it. With hashes 10, 20 and 30, looking for 30 tries position 1,
// then 2. An unknown hash gives -1.
int32_t CSkSkeleton::FindJointByHash(uint32_t hash) const {
    size_t lo = 0, hi = m_Joints.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (m_Joints[mid].nameHash == hash) return int32_t(m_Joints[mid].index);
        if (m_Joints[mid].nameHash < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

int32_t CSkSkeleton::GetParent(const CMatMatrix44& joint) { return std::bit_cast<int32_t>(joint.m[0][3]); }
int32_t CSkSkeleton::GetRecordIndex(const CMatMatrix44& joint) { return std::bit_cast<int32_t>(joint.m[1][3]); }
