/*
 * Checks the readers for skeletons, skin records, joint maps and mesh files. The tests describe a
 * resource in plain structs, let the Fmt writers turn it into bytes and read these back through a
 * memory stream. Several then cut the bytes short or overwrite a few of them. Damaged data has to
 * end in a CBaseStreamException, while an unknown skeleton, skin or joint map version gives an
 * empty result and an unknown material kind a shortened one.
 */
#include <gtest/gtest.h>

#include <bit>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "DspJointMap.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspMeshFile.h"
#include "DspShaderTestKit.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "SkSkeleton.h"
#include "SkSkinInfo.h"
#include "TestMessageBox.h"

namespace {
// Callers often pass a temporary string that is gone before the stream is read, so the stream must
// not depend on that buffer.
CBaseMemoryStreamInput Stream(const std::string& bytes) {
    return CBaseMemoryStreamInput(bytes.data(), uint32_t(bytes.size()), true);
}

// Makes a chain of three joints, each the parent of the next. The last two numbers of a joint are
// matrix elements 11 and 15, and the root matrix counts in version 3 only.
FmtSkeleton ThreeJoints(uint32_t version) {
    FmtSkeleton s;
    s.version = version;
    s.joints = {FmtSkeletonJoint{-1, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}, {5, 6}},
                FmtSkeletonJoint{0, 2, {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3}, {5, 6}},
                FmtSkeletonJoint{1, 1, {2, 0, 0, 0, 2, 0, 0, 0, 2, 4, 5, 6}, {5, 6}}};
    // Joints and records point at each other: joint 1 names record 2, "foot", and that record
    // names joint 1. The order differs between the two lists, so a reader that mixed up the two
    // indices would be noticed.
    s.records = {{"root", 0, {}}, {"hand", 2, {1, 2, 3}}, {"foot", 1, {}}};
    s.root = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};
    return s;
}

std::string Material(float flag = 0.0f) {
    FmtMaterialRecord m;
    m.typeCode = 0xF8F0;  // single colour
    m.floats = {{1, flag}};
    return FmtWriteMaterialRecord(m);
}

FmtStaticMesh Mesh(std::array<float, 6> box) {
    FmtStaticMesh mesh;
    mesh.box = box;
    return mesh;
}
}  // namespace

TEST(SkSkeleton, ReadsEveryVersionIntoJointMatrices) {
    for (uint32_t version : {1u, 2u, 3u}) {
        SCOPED_TRACE(version);
        auto in = Stream(FmtSkeletonBlob(ThreeJoints(version)));
        const CSkSkeleton s(in);
        EXPECT_TRUE(in.IsEof());
        ASSERT_EQ(s.GetJointCount(), 3u);
        const CMatMatrix44& hand = s.GetMatrices()[1];
        EXPECT_EQ(hand.GetRow(0).x, 0.0f);
        EXPECT_EQ(hand.m[1][0], -1.0f);
        EXPECT_EQ(hand.m[3][0], 1.0f);
        EXPECT_EQ(hand.m[3][2], 3.0f);
        // Parent and record index are read back out of the matrix itself, which carries them
        // beside the rotation and translation.
        EXPECT_EQ(CSkSkeleton::GetParent(s.GetMatrices()[0]), -1);
        EXPECT_EQ(CSkSkeleton::GetParent(hand), 0);
        EXPECT_EQ(CSkSkeleton::GetRecordIndex(hand), 2);
        // Version 1 stores no elements 11 and 15: an affine matrix.
        EXPECT_EQ(hand.m[2][3], version == 1 ? 0.0f : 5.0f);
        EXPECT_EQ(hand.m[3][3], version == 1 ? 1.0f : 6.0f);
        const CMatMatrix44 root = version == 3 ? CMatMatrix44{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {7, 8, 9, 1}}}
                                               : CMatMatrix44{};
        EXPECT_EQ(s.GetRootMatrix(), root);
        ASSERT_EQ(s.GetJoints().size(), 3u);
        // The joint list is ordered by name hash, strictly rising, and not by joint number.
        for (size_t k = 1; k < 3; ++k) EXPECT_LT(s.GetJoints()[k - 1].nameHash, s.GetJoints()[k].nameHash);
    }
    // Version 4 is unknown: the result is an empty skeleton, and nothing is thrown.
    auto other = Stream(FmtSkeletonBlob(ThreeJoints(4)));
    EXPECT_EQ(CSkSkeleton(other).GetJointCount(), 0u);
}

// A lookup returns the joint number held in the record, not a position in the sorted list. Names
// are case-sensitive, the hash is the CRC-32 of the name, and -1 stands for not found, also in an
// empty skeleton.
TEST(SkSkeleton, FindsJointsByNameHash) {
    auto in = Stream(FmtSkeletonBlob(ThreeJoints(2)));
    const CSkSkeleton s(in);
    EXPECT_EQ(s.FindJoint("root"), 0);
    EXPECT_EQ(s.FindJoint("hand"), 2);
    EXPECT_EQ(s.FindJoint("foot"), 1);
    EXPECT_EQ(s.FindJoint("Hand"), -1);
    EXPECT_EQ(s.FindJoint(""), -1);
    EXPECT_EQ(s.FindJointByHash(FmtCrc32("hand")), 2);
    const auto hand = std::find_if(s.GetJoints().begin(), s.GetJoints().end(),
                                   [](const CSkSkeleton::SJoint& j) { return j.name == "hand"; });
    ASSERT_NE(hand, s.GetJoints().end());
    EXPECT_EQ(hand->list, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(CSkSkeleton().FindJoint("root"), -1);
}

// With three joints the valid indices are 0 to 2, and a parent may also be -1 for none. The cases
// step just outside these limits.
TEST(SkSkeleton, RefusesLinksOutsideTheJointsAndShortData) {
    struct Case {
        const char* name;
        void (*damage)(FmtSkeleton&);
    };
    const Case links[] = {
        {"parent past the joints", [](FmtSkeleton& s) { s.joints[2].parent = 3; }},
        {"parent below -1", [](FmtSkeleton& s) { s.joints[1].parent = -2; }},
        {"record index past the joints", [](FmtSkeleton& s) { s.records[1].index = 3; }},
    };
    for (uint32_t version : {1u, 3u})
        for (const Case& c : links) {
            FmtSkeleton s = ThreeJoints(version);
            c.damage(s);
            auto in = Stream(FmtSkeletonBlob(s));
            // A try block takes the place of EXPECT_THROW because the exception's code and message
            // are checked too.
            try {
                CSkSkeleton bad(in);
                ADD_FAILURE() << c.name;
            } catch (const CBaseStreamException& e) {
                EXPECT_EQ(e.GetCode(), 2) << c.name;
                EXPECT_EQ(e.GetMessage(), "CSkSkeleton: joint index out of range");
            }
        }
    const std::string blob = FmtSkeletonBlob(ThreeJoints(3));
    for (size_t n : {size_t(0), size_t(8), size_t(100), blob.size() - 1}) {
        auto in = Stream(blob.substr(0, n));
        EXPECT_THROW(CSkSkeleton s(in), CBaseStreamException) << n;
    }
    // Writes 0x7FFFFFFF at offset 8 and at 12 + 3 · 64 = 204, just past the three joints of 64
    // bytes. The reader has to answer with its stream exception; a std::bad_alloc from a huge
    // allocation would fail the check.
    for (size_t offset : {size_t(8), size_t(12 + 3 * 64)}) {
        std::string huge = blob;
        huge.replace(offset, 4, std::string("\xFF\xFF\xFF\x7F", 4));
        auto in = Stream(huge);
        EXPECT_THROW(CSkSkeleton s(in), CBaseStreamException) << offset;
    }
}

// The two readers treat an unknown version differently: the skin reader reports it in a message
// box, the joint map reader stays silent. Both give an empty result, so the box count is still 1
// after the joint map.
TEST(SkSkinInfoAndJointMap, ReadRecordsAndHandleOtherVersions) {
    TestMessageBoxRecorder boxes;
    auto skinIn = Stream(FmtSkinInfoBlob({{{0.5f, 0.25f, 0}, {3, 1, 0}}, {{1, 0, 0}, {2, 0, 0}}}));
    const CSkSkinInfo skin(skinIn);
    ASSERT_EQ(skin.GetRecords().size(), 2u);
    EXPECT_EQ(skin.GetRecords()[0].weights[1], 0.25f);
    EXPECT_EQ(skin.GetRecords()[0].joints[0], 3u);
    EXPECT_EQ(skin.GetRecords()[1].joints[0], 2u);
    EXPECT_TRUE(boxes.Requests().empty());

    auto skin2 = Stream(FmtSkinInfoBlob({{}}, 2));
    EXPECT_TRUE(CSkSkinInfo(skin2).GetRecords().empty());
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("Message: CSkSkinInfo: unknown file version"), std::string::npos);

    auto mapIn = Stream(FmtJointMapBlob({{0, 4, 2}, {}, {7}}));
    const CDspJointMap map(mapIn);
    EXPECT_TRUE(mapIn.IsEof());
    EXPECT_EQ(map.GetLists(), (std::vector<std::vector<uint16_t>>{{0, 4, 2}, {}, {7}}));
    auto map2 = Stream(FmtJointMapBlob({{1}}, 2));
    EXPECT_TRUE(CDspJointMap(map2).GetLists().empty());
    EXPECT_EQ(boxes.Requests().size(), 1u);

    const std::string skinBlob = FmtSkinInfoBlob({{}, {}});
    const std::string mapBlob = FmtJointMapBlob({{1, 2}, {3}});
    for (size_t n : {size_t(0), size_t(6), skinBlob.size() - 1}) {
        auto in = Stream(skinBlob.substr(0, n));
        EXPECT_THROW(CSkSkinInfo s(in), CBaseStreamException) << n;
    }
    for (size_t n : {size_t(6), size_t(10), mapBlob.size() - 1}) {
        auto in = Stream(mapBlob.substr(0, n));
        EXPECT_THROW(CDspJointMap m(in), CBaseStreamException) << n;
    }
    // Patches 0x7FFFFFFF into each blob, at offset 4 for the skin and 8 for the joint map; both
    // have to throw the stream exception.
    std::string hugeSkin = skinBlob, hugeMap = mapBlob;
    hugeSkin.replace(4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    hugeMap.replace(8, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    auto hs = Stream(hugeSkin), hm = Stream(hugeMap);
    EXPECT_THROW(CSkSkinInfo s(hs), CBaseStreamException);
    EXPECT_THROW(CDspJointMap m(hm), CBaseStreamException);
}

class DspMeshFileTest : public testing::Test {
protected:
    CTestRecordingDisplay display{0x300, 0x300};
};

// The first mesh box runs from 0 to (2, 4, 6), so its centre and its half extent are both (1, 2,
// 3). The four extra bytes at the end show that the reader stops right after the vectors.
TEST_F(DspMeshFileTest, ReadsPairsAndGivesEachMaterialItsMeshBox) {
    FmtMeshFile file;
    file.version = 0;
    file.box = {-2, -4, -6, 2, 4, 10};
    file.pairs = {{Mesh({0, 0, 0, 2, 4, 6}), Material()}, {Mesh({-1, -1, -1, 1, 1, 1}), Material()}};
    file.vectors = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    auto in = Stream(FmtMeshFileBlob(file) + "tail");
    const CDspMeshFile meshFile(in);
    EXPECT_EQ(in.BytesLeft(), 4u);
    EXPECT_EQ(meshFile.GetVersion(), 0);
    EXPECT_EQ(meshFile.GetBoundingBox(), CGeoAABox(-2, -4, -6, 2, 4, 10));
    EXPECT_EQ(meshFile.GetBoundingSphere(), CGeoSphere(CGeoAABox(-2, -4, -6, 2, 4, 10)));
    ASSERT_EQ(meshFile.GetPairs().size(), 2u);
    EXPECT_EQ(meshFile.GetPairs()[0].mesh->GetBox(), CGeoAABox(0, 0, 0, 2, 4, 6));
    const CDspMaterial& m = *meshFile.GetPairs()[0].material;
    EXPECT_EQ(m.GetMaterialType(), 0xF8F0);
    EXPECT_EQ(std::vector<float>(m.color, m.color + 4), (std::vector<float>{1, 2, 3, 0}));
    // The reserved words hold the bits of floats, so they are cast back before comparing.
    EXPECT_EQ(std::bit_cast<float>(m.reserved[0]), 1.0f);
    EXPECT_EQ(std::bit_cast<float>(m.reserved[1]), 2.0f);
    EXPECT_EQ(std::bit_cast<float>(m.reserved[2]), 3.0f);
    EXPECT_EQ(std::bit_cast<float>(m.reserved[3]), 1.0f);
    // This box runs from -1 to 1, with centre 0 and half extent 1, so a value of 1 shows that the
    // colour carries the half extent.
    EXPECT_EQ(meshFile.GetPairs()[1].material->color[0], 1.0f);
    EXPECT_EQ(meshFile.GetVectorB(), CMatVector4(5, 6, 7, 8));
    EXPECT_EQ(meshFile.GetVectorC(), CMatVector4(9, 10, 11, 12));
}

TEST_F(DspMeshFileTest, WithoutHeaderTheVectorsTakeTheirDefaults) {
    FmtMeshFile file;
    file.version.reset();
    file.pairs = {{Mesh({0, 0, 0, 1, 1, 1}), Material()}};
    auto in = Stream(FmtMeshFileBlob(file));
    const CDspMeshFile meshFile(in);
    // Reaching the end without an exception shows that no vectors were looked for.
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(meshFile.GetVersion(), -1);
    EXPECT_EQ(meshFile.GetPairs().size(), 1u);
    EXPECT_EQ(meshFile.GetVectorA(), CMatVector4(0, 0, 0, 1));
    EXPECT_EQ(meshFile.GetVectorB(), CMatVector4(1, 0, 0, 1));
    EXPECT_EQ(meshFile.GetVectorC(), CMatVector4(0, 0, 1, 1));

    // A negative version in the header also has no vectors.
    file.version = -3;
    auto negative = Stream(FmtMeshFileBlob(file));
    EXPECT_EQ(CDspMeshFile(negative).GetVectorB(), CMatVector4(1, 0, 0, 1));
    EXPECT_TRUE(negative.IsEof());
}

// Reading stops at the second pair: the valid third pair is not taken, and the vectors keep their
// defaults although the file holds others.
TEST_F(DspMeshFileTest, UnknownMaterialKindsEndThePairsAndDamagedDataThrows) {
    FmtMaterialRecord unknown;
    unknown.typeCode = 0x0BAD;
    FmtMeshFile file;
    file.pairs = {{Mesh({0, 0, 0, 1, 1, 1}), Material()},
                  {Mesh({0, 0, 0, 1, 1, 1}), FmtWriteMaterialRecord(unknown)},
                  {Mesh({0, 0, 0, 1, 1, 1}), Material()}};
    file.vectors = {{{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}};
    auto in = Stream(FmtMeshFileBlob(file));
    const CDspMeshFile meshFile(in);
    EXPECT_EQ(meshFile.GetPairs().size(), 1u);
    EXPECT_EQ(meshFile.GetVectorA(), CMatVector4(0, 0, 0, 1));

    // Without the unknown pair the blob reads through to its end, so each cut below removes bytes
    // the reader needs.
    file.pairs.erase(file.pairs.begin() + 1);
    const std::string blob = FmtMeshFileBlob(file);
    for (size_t n : {size_t(0), size_t(10), size_t(40), blob.size() / 2, blob.size() - 1}) {
        auto cut = Stream(blob.substr(0, n));
        EXPECT_THROW(CDspMeshFile m(cut), CBaseStreamException) << n;
    }
    std::string huge = blob;
    huge.replace(8, 4, std::string("\xFF\xFF\xFF\x0F", 4));
    auto hugeIn = Stream(huge);
    EXPECT_THROW(CDspMeshFile m(hugeIn), CBaseStreamException);
}

TEST(DspMeshFileWithoutDisplay, ReadsThroughWithoutDeviceLists) {
    // Fuzzing and tools read resources without a device: the records are still read through in step.
    CTestLog log;
    FmtMeshFile file;
    file.pairs = {{Mesh({0, 0, 0, 2, 4, 6}), Material()}, {Mesh({0, 0, 0, 1, 1, 1}), Material()}};
    file.vectors = {{{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}};
    auto in = Stream(FmtMeshFileBlob(file));
    const CDspMeshFile meshFile(in);
    // The end of the stream and the right third vector together show that every record was read at
    // its full length, since a slip in an earlier one would shift what follows.
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(meshFile.GetPairs().size(), 2u);
    EXPECT_EQ(meshFile.GetVectorC(), CMatVector4(3, 3, 3, 3));
}
