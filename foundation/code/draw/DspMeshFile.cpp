/*
 * Loads a set of meshes with their materials in one forward pass and hands each mesh's box on to
 * its material. The constructor does all the work through Read, whose sequence of reads is the
 * stream layout, so no read can be moved or skipped. The pair list owns both objects of each pair.
 */
#include "DspMeshFile.h"

#include <bit>

#include "BaseStream.h"
#include "DbgLogger.h"
#include "DspMaterial.h"
#include "DspMesh.h"

namespace {
CMatVector4 ReadVector(CBaseStreamInput& in) {
    CMatVector4 v;
    in >> v.x >> v.y >> v.z >> v.w;
    return v;
}
}  // namespace

CDspMeshFile::CDspMeshFile(CBaseStreamInput& in) { Read(in); }

CDspMeshFile::~CDspMeshFile() = default;

void CDspMeshFile::Read(CBaseStreamInput& in) {
    uint32_t first = 0, count = 0;
    in >> first;
    if (first == kHeaderMagic) {
        in >> m_Version >> count;
    } else {
        // A stream without the magic has already given its pair count: a first word of 3 means
        // three pairs, and version -1 skips the trailing vectors.
        count = first;
        m_Version = -1;
    }
    float box[6];
    for (float& f : box) in >> f;
    // Taken as stored: an inverted box from a file is not a programming error worth a report.
    m_Box.min = {box[0], box[1], box[2]};
    m_Box.max = {box[3], box[4], box[5]};
    m_Sphere = CGeoSphere(m_Box);

    // A pair holds at least the mesh's two counts, its stream count, its box and the material's type code.
    BaseRequireBytes(in, count, 8 + 1 + 24 + 2);
    m_Pairs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        SPair pair;
        pair.mesh = std::make_unique<CDspStaticMesh>(in);
        pair.material = CDspMaterial::CreateFromStream(in);
        if (!pair.material) {
            CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DrwResource",
                                                "CDspMeshFile: material of an unknown kind, meshes %u to %u dropped",
                                                i, count - 1);
            return;
        }
        const CGeoAABox& meshBox = pair.mesh->GetBox();
        const CMatVector3 half = meshBox.GetHalfSize(), centre = meshBox.GetCenter();
        float* color = pair.material->color;
        // A mesh spanning x from 1 to 5 puts 2 here and 3 in reserved[0].
        color[0] = half.x;
        color[1] = half.y;
        color[2] = half.z;
        color[3] = 0.0f;
        std::uint32_t* reserved = pair.material->reserved;
        // Bit patterns, because the words are integers: 1.0f is kept as 0x3F800000, where a plain
        // conversion would keep 1.
        reserved[0] = std::bit_cast<std::uint32_t>(centre.x);
        reserved[1] = std::bit_cast<std::uint32_t>(centre.y);
        reserved[2] = std::bit_cast<std::uint32_t>(centre.z);
        reserved[3] = std::bit_cast<std::uint32_t>(1.0f);
        m_Pairs.push_back(std::move(pair));
    }
    if (m_Version >= 0) {
        m_A = ReadVector(in);
        m_B = ReadVector(in);
        m_C = ReadVector(in);
    }
}
