/*
 * Builds triangle meshes in code and turns them into the byte blobs of a model. Box, Pyramid and
 * Diamond all end in Triangle, which stamps its vertices with the current joint, so Joint has to
 * be called before the primitives it should bind. The drawn mesh keeps one mesh and material per
 * piece, while picking geometry, skin records and box tree come from one joined shape.
 * SSampleModel gathers the blobs, and one of two writers packs them.
 */
#include "SampleShape.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "FmtBlobWriter.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"

// Helpers in a namespace of their own: the sources of this library build as one unit.
namespace {
namespace shape {
constexpr uint32_t kStdFormat = 0x801;  // position and normal, what the single-colour material draws
constexpr uint32_t kSkinFormat = 0xC;   // a second stream of blend weights and indices (colour bytes)
constexpr uint32_t kSingleColourMaterial = 0xF8F0;
// The first letter sits in the highest byte, which makes this tag 0x64666673.
constexpr uint32_t kDiffuseTag =
    uint32_t('d') << 24 | uint32_t('f') << 16 | uint32_t('f') << 8 | uint32_t('s');
constexpr uint32_t kSpecularTag =
    uint32_t('s') << 24 | uint32_t('p') << 16 | uint32_t('c') << 8 | uint32_t('l');

std::string ColourMaterial(float r, float g, float b) {
    FmtMaterialRecord material;
    material.typeCode = kSingleColourMaterial;
    // Both colours, split as a single-colour material made from one colour splits it: a record without its
    // specular colour reads magenta there.
    material.colors = {{kDiffuseTag, 0.8f * r, 0.8f * g, 0.8f * b},
                       {kSpecularTag, 0.2f * r, 0.2f * g, 0.2f * b}};
    return FmtWriteMaterialRecord(material);
}

// Boxes hold three minima, then three maxima. The inverted box (1e30 to -1e30) is neutral: joined
// with a real box it gives that box back.
std::array<float, 6> Union(const std::array<float, 6>& a, const std::array<float, 6>& b) {
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2]),
            std::max(a[3], b[3]), std::max(a[4], b[4]), std::max(a[5], b[5])};
}

// A piece's indices are taken over unchanged, since they count from its own first vertex. The skin
// bytes are built either way but attached only when `skinned` is set.
std::string PiecesMeshFile(const std::vector<SSampleColouredShape>& pieces, bool skinned) {
    FmtMeshFile file;
    file.box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const SSampleColouredShape& piece : pieces) {
        const CSampleShape& shape = piece.shape;
        FmtStaticMesh mesh;
        mesh.vertexCount = uint32_t(shape.Vertices().size());
        mesh.indices = shape.Indices();
        FmtBlobWriter vertices, skin;
        for (const CSampleShape::SVertex& v : shape.Vertices()) {
            vertices.F32(v.x).F32(v.y).F32(v.z).F32(v.nx).F32(v.ny).F32(v.nz);
            // The whole weight on the vertex's joint: every index byte names it, so the weight's byte order
            // does not matter.
            skin.U8(255).U8(0).U8(0).U8(0).U8(v.joint).U8(v.joint).U8(v.joint).U8(v.joint);
        }
        // The strides have to match what the loop wrote per vertex: six floats make 24 bytes, and
        // the skin's eight single bytes make 8.
        mesh.streams = {FmtStaticMesh::Stream{kStdFormat, 24, vertices.Data(), {}}};
        if (skinned) mesh.streams.push_back(FmtStaticMesh::Stream{kSkinFormat, 8, skin.Data(), {}});
        mesh.box = shape.Bounds();
        file.box = Union(file.box, mesh.box);
        file.pairs.push_back({mesh, ColourMaterial(piece.r, piece.g, piece.b)});
    }
    return FmtMeshFileBlob(file);
}
}  // namespace shape
}  // namespace

CSampleShape& CSampleShape::Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Corners 0 to 3 lie on z0 and 4 to 7 on z1. Each face is ordered so that Triangle's normal
    // points out: {4, 5, 6, 7} gives +z. This needs x0 < x1, y0 < y1 and z0 < z1; one swapped pair
    // turns the faces inwards.
    const int faces[6][4] = {{1, 0, 3, 2}, {4, 5, 6, 7}, {0, 4, 7, 3},
                             {5, 1, 2, 6}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    for (const auto& f : faces) Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
    return *this;
}

// Only the four sloping sides are made; the base stays open.
CSampleShape& CSampleShape::Pyramid(float x0, float z0, float x1, float z1, float y, float top) {
    const float apex[3] = {(x0 + x1) / 2, top, (z0 + z1) / 2};
    const float c[4][3] = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
    for (int i = 0; i < 4; ++i) Triangle(c[i], c[(i + 1) % 4], apex, {0, 1}, {1, 1}, {0.5f, 0});
    return *this;
}

CSampleShape& CSampleShape::Diamond(float y, float radius) {
    const float top[3] = {0, y + radius, 0}, bottom[3] = {0, y - radius, 0};
    const float ring[4][3] = {{radius, y, 0}, {0, y, radius}, {-radius, y, 0}, {0, y, -radius}};
    // The lower triangle takes the ring corners in the opposite order, or its normal would point
    // inwards.
    for (int i = 0; i < 4; ++i) {
        Triangle(ring[(i + 1) % 4], ring[i], top, {0, 1}, {1, 1}, {0.5f, 0});
        Triangle(ring[i], ring[(i + 1) % 4], bottom, {0, 1}, {1, 1}, {0.5f, 0});
    }
    return *this;
}

CSampleShape& CSampleShape::Append(const CSampleShape& other) {
    // Taken before the vertices are inserted, as it is their offset: after one Box (36 vertices)
    // the other shape's index 0 becomes 36. Indices are 16 bits wide, which leaves room for 65536
    // vertices.
    const auto first = uint16_t(m_Vertices.size());
    for (uint16_t i : other.m_Indices) m_Indices.push_back(uint16_t(first + i));
    m_Vertices.insert(m_Vertices.end(), other.m_Vertices.begin(), other.m_Vertices.end());
    return *this;
}

CSampleShape& CSampleShape::MirrorZ() {
    for (SVertex& v : m_Vertices) v.z = -v.z, v.nz = -v.nz;
    // Mirroring reverses the winding; swapping two corners of each triangle makes it agree with
    // the negated normal again.
    for (size_t i = 0; i + 2 < m_Indices.size(); i += 3) std::swap(m_Indices[i + 1], m_Indices[i + 2]);
    return *this;
}

// Each vertex enters as a box of zero size. A shape without vertices returns the inverted start
// box.
std::array<float, 6> CSampleShape::Bounds() const {
    std::array<float, 6> b{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const SVertex& v : m_Vertices) b = shape::Union(b, {v.x, v.y, v.z, v.x, v.y, v.z});
    return b;
}

// The corners go round the face, which is cut from a to c; both triangles give these two the same
// texture coordinates.
void CSampleShape::Quad(const float* a, const float* b, const float* c, const float* d) {
    Triangle(a, b, c, {0, 1}, {1, 1}, {1, 0});
    Triangle(a, c, d, {0, 1}, {1, 0}, {0, 0});
}

// The normal is the cross product of the edges a to b and a to c, so the corner order decides the
// front: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives (0, 0, 1). A triangle without area keeps a zero
// normal instead of dividing by zero.
void CSampleShape::Triangle(const float* a, const float* b, const float* c, std::array<float, 2> ta,
                            std::array<float, 2> tb, std::array<float, 2> tc) {
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0) n[0] /= length, n[1] /= length, n[2] /= length;
    for (const auto& [p, t] : {std::pair{a, ta}, {b, tb}, {c, tc}}) {
        // The size before the push is the index of the vertex added next, so this line has to come
        // first.
        m_Indices.push_back(uint16_t(m_Vertices.size()));
        m_Vertices.push_back({p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1], m_Joint});
    }
}

std::string SampleMeshFile(const std::vector<SSampleColouredShape>& pieces) {
    return shape::PiecesMeshFile(pieces, false);
}

std::string SampleSkinnedMeshFile(const std::vector<SSampleColouredShape>& pieces) {
    return shape::PiecesMeshFile(pieces, true);
}

CSampleShape SampleJoinedShape(const std::vector<SSampleColouredShape>& pieces) {
    CSampleShape joined;
    for (const SSampleColouredShape& piece : pieces) joined.Append(piece.shape);
    return joined;
}

std::string SampleGeoMesh(const CSampleShape& shape) {
    std::vector<FmtMeshVertex> vertices;
    for (const CSampleShape::SVertex& v : shape.Vertices()) vertices.push_back({v.x, v.y, v.z, 0});
    return FmtGeoMeshBlob(shape.Indices(), vertices);
}

std::string SampleSkinInfo(const CSampleShape& shape) {
    std::vector<FmtSkinRecord> records;
    // One record per vertex in vertex order: the shape has to be the one given to SampleGeoMesh
    // for the two to line up.
    for (const CSampleShape::SVertex& v : shape.Vertices())
        records.push_back({{1, 0, 0, 0}, {v.joint, 0, 0, 0}});
    return FmtSkinInfoBlob(records);
}

std::string SampleObbTree(const CSampleShape& shape) {
    const std::array<float, 6> b = shape.Bounds();
    FmtObbNode root;
    // A 3 by 3 matrix with the half sizes on its diagonal, then the centre: bounds from 0 to 2 on
    // x give 1 for both.
    root.box = {(b[3] - b[0]) / 2,
                0,
                0,
                0,
                (b[4] - b[1]) / 2,
                0,
                0,
                0,
                (b[5] - b[2]) / 2,
                (b[0] + b[3]) / 2,
                (b[1] + b[4]) / 2,
                (b[2] + b[5]) / 2};
    root.triangleCount = uint32_t(shape.Indices().size() / 3);
    std::vector<std::array<uint16_t, 3>> triangles;
    for (size_t i = 0; i + 2 < shape.Indices().size(); i += 3)
        triangles.push_back({shape.Indices()[i], shape.Indices()[i + 1], shape.Indices()[i + 2]});
    return FmtObbTreeBlob(3, {root}, triangles);
}

SSampleModel SampleStaticModel(const std::vector<SSampleColouredShape>& pieces) {
    // Geometry and tree share this shape, so the tree's triangles index the geometry's vertices.
    const CSampleShape joined = SampleJoinedShape(pieces);
    SSampleModel model;
    model.meshFile = SampleMeshFile(pieces);
    model.geometry = SampleGeoMesh(joined);
    model.geometryTree = SampleObbTree(joined);
    return model;
}

namespace {
namespace shape {
FmtCnkTreeNode Entry(const std::string& name, std::string data, std::vector<FmtCnkTreeNode> children = {}) {
    return FmtCnkTreeNode{name, std::move(data), 0, std::move(children)};
}
}  // namespace shape
}  // namespace

// Mesh file, geometry and geometry tree get an entry whatever they hold; the other parts are
// tested first.
std::string SampleChunkTree(const SSampleModel& m) {
    std::vector<FmtCnkTreeNode> entries{shape::Entry("CDspMeshFile", m.meshFile)};
    if (!m.jointMap.empty()) entries.push_back(shape::Entry("CDspJointMap", m.jointMap));
    if (!m.skeleton.empty()) entries.push_back(shape::Entry("CSkSkeleton", m.skeleton));
    if (!m.skinInfo.empty()) entries.push_back(shape::Entry("CSkSkinInfo", m.skinInfo));
    std::vector<FmtCnkTreeNode> shapes;
    if (!m.collision.empty())
        shapes = {shape::Entry("collisionShape", m.collision), shape::Entry("placementShape", m.collision)};
    entries.push_back(shape::Entry("CGeoMesh", m.geometry, shapes));
    std::vector<FmtCnkTreeNode> trees;
    // The test is on the collision shape, so a model that sets `collision` has to set `tree` too.
    if (!m.collision.empty()) trees = {shape::Entry("collisionShape", m.tree)};
    entries.push_back(shape::Entry("CGeoOBBTree", m.geometryTree, trees));
    if (!m.locators.empty()) entries.push_back(shape::Entry("CGdLocatorList", m.locators));
    return FmtWriteCnkTree(entries);
}

// The tags read backwards: "hsem" is "mesh". Neither the collision shape nor a box tree goes into
// this form.
std::string SampleTaggedDrs(const SSampleModel& m) {
    std::vector<FmtTaggedChunk> chunks{{"hsem", m.meshFile}};
    if (!m.skeleton.empty()) chunks.emplace_back("leks", m.skeleton);
    if (!m.skinInfo.empty()) chunks.emplace_back("niks", m.skinInfo);
    if (!m.jointMap.empty()) chunks.emplace_back("nioj", m.jointMap);
    chunks.emplace_back("moeg", m.geometry);
    if (!m.locators.empty()) chunks.emplace_back("acol", m.locators);
    return FmtWriteTaggedDrs(chunks);
}
