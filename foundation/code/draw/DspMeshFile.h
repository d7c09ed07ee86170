#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GeoAABox.h"
#include "GeoSphere.h"
#include "MatVector4.h"

class CBaseStreamInput;
class CDspMaterial;
class CDspMesh;

// The meshes of a display resource with their materials. Stream form: optionally u32 0x4E54F11E, i32
// version and u32 pair count (without the header the first u32 is the pair count and the version counts as
// -1); the box (min x, y, z, max x, y, z); per pair a static mesh record and a material record; with version
// 0 or above the vectors A, B and C (four f32 each). Every material gets its mesh's box: the half size
// (then 0) in its colour, the centre (then 1.0) as float bits in its reserved words.
class CDspMeshFile {
public:
    struct SPair {
        std::unique_ptr<CDspMesh> mesh;
        std::unique_ptr<CDspMaterial> material;
    };

    // Needs the display for the meshes' device lists and the materials' textures (without one they stay
    // empty). Throws the stream's read error on short data or a pair count the data cannot hold, and the
    // mesh record's CBaseStreamException. A material of a kind no one registered ends the pairs there: the
    // pairs before it stay, the rest of the stream is not read (A, B, C keep their defaults) and a WARN
    // line is logged, since the record's remaining bytes cannot be told apart.
    explicit CDspMeshFile(CBaseStreamInput& in);
    ~CDspMeshFile();
    CDspMeshFile(const CDspMeshFile&) = delete;
    CDspMeshFile& operator=(const CDspMeshFile&) = delete;

    const std::vector<SPair>& GetPairs() const { return m_Pairs; }
    const CGeoAABox& GetBoundingBox() const { return m_Box; }
    const CGeoSphere& GetBoundingSphere() const { return m_Sphere; }
    int32_t GetVersion() const { return m_Version; }
    const CMatVector4& GetVectorA() const { return m_A; }
    const CMatVector4& GetVectorB() const { return m_B; }
    const CMatVector4& GetVectorC() const { return m_C; }

    static constexpr uint32_t kHeaderMagic = 0x4E54F11Eu;

private:
    void Read(CBaseStreamInput& in);

    std::vector<SPair> m_Pairs;
    CGeoAABox m_Box;
    CGeoSphere m_Sphere;
    int32_t m_Version = -1;
    CMatVector4 m_A{0, 0, 0, 1};
    CMatVector4 m_B{1, 0, 0, 1};
    CMatVector4 m_C{0, 0, 1, 1};
};
