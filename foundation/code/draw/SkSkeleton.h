#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MatMatrix44.h"

class CBaseStreamInput;

// The joints of a skinned model. Each joint matrix is a row-vector affine matrix (rows 0-2 rotation, row 3
// translation) whose element 3 (row 0, column 3) holds the parent joint's index as an integer (-1 for the
// root) and element 7 (row 1, column 3) the index of its record in the joint table. The joint table is
// sorted ascending by name hash (CRC-32 of the name, register 0, no final inversion).
//
// Stream form: u32 (not used), u32 version, then
//   version 1: u32 n, n × 64-byte records (u32 record index, u32 parent, 12 f32: rotation rows 0-2 and the
//              translation, 2 unused words), u32 r, r joint records;
//   version 2: u32 n, n × 64-byte matrices as stored, u32 r, r joint records;
//   version 3: as version 2, then the 64-byte root matrix.
// A joint record: u32 name hash, u32 index, string name, u32 count and that many u32.
// Other versions give a skeleton without joints.
class CSkSkeleton {
public:
    struct SJoint {
        uint32_t nameHash = 0;
        uint32_t index = 0;  // the joint's matrix
        std::string name;
        std::vector<uint32_t> list;
    };

    CSkSkeleton() = default;
    // Throws the stream's read error on short data or a count the data cannot hold, and CBaseStreamException
    // code 2 "CSkSkeleton: joint index out of range" when a parent link or a record's matrix index addresses
    // no joint (the instances index their matrices by them without a bound).
    explicit CSkSkeleton(CBaseStreamInput& in);

    // The matrix index of the joint with this name, -1 when there is none.
    int32_t FindJoint(const std::string& name) const;
    // Bisection over the joint table; -1 when the hash is not there.
    int32_t FindJointByHash(uint32_t hash) const;

    uint32_t GetJointCount() const { return uint32_t(m_Matrices.size()); }
    const std::vector<CMatMatrix44>& GetMatrices() const { return m_Matrices; }
    // The inverse of each joint's affine part (a singular one only undoes its translation): an instance shows a
    // joint its animation leaves unset with it, every frame.
    const std::vector<CMatMatrix44>& GetInverseMatrices() const { return m_Inverses; }
    const std::vector<SJoint>& GetJoints() const { return m_Joints; }
    const CMatMatrix44& GetRootMatrix() const { return m_Root; }
    // The integers kept in a joint matrix.
    static int32_t GetParent(const CMatMatrix44& joint);
    static int32_t GetRecordIndex(const CMatMatrix44& joint);

private:
    void ReadJoints(CBaseStreamInput& in);
    static CMatMatrix44 InverseAffine(const CMatMatrix44& joint);

    std::vector<CMatMatrix44> m_Matrices;
    std::vector<CMatMatrix44> m_Inverses;
    std::vector<SJoint> m_Joints;
    CMatMatrix44 m_Root;
};
