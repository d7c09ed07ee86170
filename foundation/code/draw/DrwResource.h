#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "MatVector3.h"

class CBaseStreamInput;
class CBaseStreamInputSeekable;
class CCnkTreeFile;
class CDspJointMap;
class CDspMeshFile;
class CGdLocatorList;
class CGeoMesh;
class CGeoOBBTree;
class CSkSkeleton;
class CSkSkinInfo;

// Everything one ".drs" file holds for drawing and picking a model: meshes with materials, skeleton, joint
// map and skin weights, up to eight geometry meshes with their oriented-box trees, and locators. Two file
// forms, told apart by the first u32: the tagged form ("srrd", version 1, then chunks {u32 tag, u32 size,
// u32 flags, size bytes} up to the end tag ".FOE") and the chunk-tree form (CCnkTreeFile). Immutable after
// loading; owns every part. GUI thread only (reads need the display for meshes and textures).
class CDrwResource {
public:
    static constexpr uint32_t kMaxGeometry = 8;
    static constexpr uint32_t kTaggedSignature = 0x64727273u;  // "srrd"
    static constexpr uint32_t kChunkTreeMagic = 0xC57CF11Eu;
    // Tags of the tagged form.
    static constexpr uint32_t kTagGeoMesh = 0x67656F6Du, kTagJointMap = 0x6A6F696Eu, kTagLocators = 0x6C6F6361u,
                              kTagMeshFile = 0x6D657368u, kTagSkeleton = 0x736B656Cu, kTagSkinInfo = 0x736B696Eu,
                              kTagEnd = 0x454F462Eu;

    // Loads a ".drs" file; flags bits 0-2 the detail level wanted (0: the display's shader level). Sets the
    // texture service's search folder 1 to the file's drive and folder first, so the materials' textures are
    // found beside it.
    // Throws CFsException 7 when the file cannot be opened; on the chunk-tree form every exception of the
    // container or a part leaves the constructor (CFsException 4/3/2 of the directory, CBaseStreamException
    // of the parts and sub-streams). Reported through the critical-error reporter, the resource going on:
    // another signature or an unreadable marker ("File marker not verified. Is this a display resource
    // file?", empty resource), a tagged version other than 1 ("Unknown file version"), an unknown chunk
    // ("Unknown chunk in resource", dropped), a geometry mesh of another version ("CGeoMesh: Unkown file
    // version": an empty mesh keeps its slot). A tagged part whose reading throws is dropped; a chunk whose
    // size runs past the data ends the tagged reading with what was read before.
    CDrwResource(const std::string& fileName, uint32_t flags);
    ~CDrwResource();
    CDrwResource(const CDrwResource&) = delete;
    CDrwResource& operator=(const CDrwResource&) = delete;

    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetDetailLevel() const { return m_Flags & 7; }
    CDspJointMap* GetJointMap() const { return m_JointMap.get(); }
    CDspMeshFile* GetMeshFile() const { return m_MeshFile.get(); }
    // Entry 0 is the nodes' picking mesh. Null past the count.
    CGeoMesh* GetGeometryMesh(uint32_t index) const { return index < kMaxGeometry ? m_Geometry[index].get() : nullptr; }
    CGeoOBBTree* GetOBBTree(uint32_t index) const { return index < kMaxGeometry ? m_Trees[index].get() : nullptr; }
    uint32_t GetGeometryCount() const { return m_GeometryCount; }
    // Index of the geometry mesh named "collisionShape" / "occlusionShape", -1 when none.
    int32_t GetCollisionShape() const { return m_CollisionShape; }
    int32_t GetOcclusionShape() const { return m_OcclusionShape; }
    CSkSkinInfo* GetSkinInfo() const { return m_SkinInfo.get(); }
    CSkSkeleton* GetSkeleton() const { return m_Skeleton.get(); }
    CGdLocatorList* GetLocatorList() const { return m_Locators.get(); }
    // The anchor locator's position less the centre of the mesh file's box (chunk-tree form with both an
    // anchor and a mesh file); (0, 0, 0) otherwise.
    const CMatVector3& GetLocatorOffset() const { return m_LocatorOffset; }

    // Whether a chunk or entry of this detail level is used by a resource wanting `wanted`.
    static bool PassesDetail(uint32_t wanted, uint32_t entryFlags);

private:
    void ReadTagged(CBaseStreamInputSeekable& in);
    void ReadTaggedPart(uint32_t tag, CBaseStreamInput& part);
    void ReadChunkTree(const CCnkTreeFile& file);
    void ReadChunkTreeGeometry(const CCnkTreeFile& file);
    void ReadChunkTreeTrees(const CCnkTreeFile& file);
    // Appends a geometry mesh read from the stream; a mesh of another version is reported and kept empty.
    void AddGeometry(CBaseStreamInput& in);

    uint32_t m_Flags = 0;
    std::unique_ptr<CDspJointMap> m_JointMap;
    std::unique_ptr<CDspMeshFile> m_MeshFile;
    std::array<std::unique_ptr<CGeoMesh>, kMaxGeometry> m_Geometry;
    std::array<std::unique_ptr<CGeoOBBTree>, kMaxGeometry> m_Trees;
    uint32_t m_GeometryCount = 0;
    int32_t m_CollisionShape = -1;
    int32_t m_OcclusionShape = -1;
    std::unique_ptr<CSkSkinInfo> m_SkinInfo;
    std::unique_ptr<CSkSkeleton> m_Skeleton;
    std::unique_ptr<CGdLocatorList> m_Locators;
    CMatVector3 m_LocatorOffset;
};
