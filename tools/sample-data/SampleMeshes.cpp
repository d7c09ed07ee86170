// Procedural meshes in both ".drs" forms: editor overlays, selection icons, a box house with locators,
// collision shape and skeleton (and its ".ska" animation), and a post. Y points up.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "FmtBlobWriter.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "FmtSkaFile.h"
#include "SampleData.h"

namespace {
constexpr uint32_t kStdFormat = 0x801;  // position and normal, what the single-colour material draws
constexpr uint32_t kStdStride = 24;
constexpr uint32_t kSingleColourMaterial = 0xF8F0;
constexpr uint32_t kDiffuseTag = uint32_t('d') << 24 | uint32_t('f') << 16 | uint32_t('f') << 8 | uint32_t('s');
constexpr uint32_t kSpecularTag =
    uint32_t('s') << 24 | uint32_t('p') << 16 | uint32_t('c') << 8 | uint32_t('l');

// Triangles with flat normals, positions and texture coordinates.
class CShape {
public:
    struct SVertex {
        float x, y, z, nx, ny, nz, u, v;
    };

    // An axis-aligned box, outward faces.
    CShape& Box(float x0, float y0, float z0, float x1, float y1, float z1) {
        const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                               {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
        const int faces[6][4] = {{1, 0, 3, 2}, {4, 5, 6, 7}, {0, 4, 7, 3}, {5, 1, 2, 6}, {3, 7, 6, 2}, {0, 1, 5, 4}};
        for (const auto& f : faces) Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
        return *this;
    }
    // A four-sided pyramid over the rectangle [x0, x1] × [z0, z1] at height y, apex at `top`.
    CShape& Pyramid(float x0, float z0, float x1, float z1, float y, float top) {
        const float apex[3] = {(x0 + x1) / 2, top, (z0 + z1) / 2};
        const float c[4][3] = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
        for (int i = 0; i < 4; ++i) Triangle(c[i], c[(i + 1) % 4], apex, {0, 1}, {1, 1}, {0.5f, 0});
        return *this;
    }
    // An octahedron of the given radius around (0, y, 0).
    CShape& Diamond(float y, float radius) {
        const float top[3] = {0, y + radius, 0}, bottom[3] = {0, y - radius, 0};
        const float ring[4][3] = {{radius, y, 0}, {0, y, radius}, {-radius, y, 0}, {0, y, -radius}};
        for (int i = 0; i < 4; ++i) {
            Triangle(ring[(i + 1) % 4], ring[i], top, {0, 1}, {1, 1}, {0.5f, 0});
            Triangle(ring[i], ring[(i + 1) % 4], bottom, {0, 1}, {1, 1}, {0.5f, 0});
        }
        return *this;
    }

    const std::vector<SVertex>& Vertices() const { return m_Vertices; }
    const std::vector<uint16_t>& Indices() const { return m_Indices; }
    // min x, y, z, max x, y, z
    std::array<float, 6> Bounds() const {
        std::array<float, 6> b{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
        for (const SVertex& v : m_Vertices) {
            b[0] = std::min(b[0], v.x), b[1] = std::min(b[1], v.y), b[2] = std::min(b[2], v.z);
            b[3] = std::max(b[3], v.x), b[4] = std::max(b[4], v.y), b[5] = std::max(b[5], v.z);
        }
        return b;
    }

private:
    void Quad(const float* a, const float* b, const float* c, const float* d) {
        Triangle(a, b, c, {0, 1}, {1, 1}, {1, 0});
        Triangle(a, c, d, {0, 1}, {1, 0}, {0, 0});
    }
    void Triangle(const float* a, const float* b, const float* c, std::array<float, 2> ta, std::array<float, 2> tb,
                  std::array<float, 2> tc) {
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0) n[0] /= length, n[1] /= length, n[2] /= length;
        for (const auto& [p, t] : {std::pair{a, ta}, {b, tb}, {c, tc}}) {
            m_Indices.push_back(uint16_t(m_Vertices.size()));
            m_Vertices.push_back({p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1]});
        }
    }

    std::vector<SVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

std::string MeshFile(const CShape& shape, float r, float g, float b) {
    FmtStaticMesh mesh;
    mesh.vertexCount = uint32_t(shape.Vertices().size());
    mesh.indices = shape.Indices();
    FmtBlobWriter vertices;
    for (const CShape::SVertex& v : shape.Vertices())
        vertices.F32(v.x).F32(v.y).F32(v.z).F32(v.nx).F32(v.ny).F32(v.nz);
    mesh.streams = {FmtStaticMesh::Stream{kStdFormat, kStdStride, vertices.Data(), {}}};
    mesh.box = shape.Bounds();
    FmtMaterialRecord material;
    material.typeCode = kSingleColourMaterial;
    // Both colours, split as a single-colour material made from one colour splits it: a record without its
    // specular colour reads magenta there.
    material.colors = {{kDiffuseTag, 0.8f * r, 0.8f * g, 0.8f * b},
                       {kSpecularTag, 0.2f * r, 0.2f * g, 0.2f * b}};
    FmtMeshFile file;
    file.box = shape.Bounds();
    file.pairs = {{mesh, FmtWriteMaterialRecord(material)}};
    return FmtMeshFileBlob(file);
}

std::string GeoMesh(const CShape& shape) {
    std::vector<FmtMeshVertex> vertices;
    for (const CShape::SVertex& v : shape.Vertices()) vertices.push_back({v.x, v.y, v.z, 0});
    return FmtGeoMeshBlob(shape.Indices(), vertices);
}

// One leaf holding every triangle, its box the shape's bounds.
std::string ObbTree(const CShape& shape) {
    const std::array<float, 6> b = shape.Bounds();
    FmtObbNode root;
    root.box = {(b[3] - b[0]) / 2, 0, 0, 0, (b[4] - b[1]) / 2, 0, 0, 0, (b[5] - b[2]) / 2,
                (b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
    root.triangleCount = uint32_t(shape.Indices().size() / 3);
    std::vector<std::array<uint16_t, 3>> triangles;
    for (size_t i = 0; i + 2 < shape.Indices().size(); i += 3)
        triangles.push_back({shape.Indices()[i], shape.Indices()[i + 1], shape.Indices()[i + 2]});
    return FmtObbTreeBlob(3, {root}, triangles);
}

FmtLocator Locator(float x, float y, float z, uint32_t type) {
    FmtLocator locator;
    locator.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
    locator.type = type;
    return locator;
}

constexpr uint32_t kAnchorLocator = 0x10000;

// Locator kinds a building record reads: work places (4), ranged-attack places (7), flames (8).
constexpr uint32_t kWorkLocator = 4, kRangedLocator = 7, kFlameLocator = 8;

std::string HouseLocators() {
    // The anchor at the foot, a door in front and a chimney on the roof; work places in a row behind the back
    // wall, ranged-attack places at the corners and flames on the roof: the game asks every building for all
    // three. An RTS building's work places must share one path rectangle (the house splits the ground around
    // it into several), and each one's outer place lies along its reversed facing (-z), away from the wall.
    std::vector<FmtLocator> locators = {Locator(0, 0, 0, kAnchorLocator), Locator(0, 0, 2.2f, 1),
                                        Locator(1, 4.5f, 0, 2)};
    for (const float x : {-1.8f, -0.6f, 0.6f, 1.8f}) locators.push_back(Locator(x, 0, -3.4f, kWorkLocator));
    for (const auto& [x, z] : {std::pair{3.0f, 3.0f}, {-3.0f, 3.0f}, {3.0f, -3.0f}, {-3.0f, -3.0f}})
        locators.push_back(Locator(x, 0, z, kRangedLocator));
    locators.push_back(Locator(-1, 4, 0, kFlameLocator));
    locators.push_back(Locator(1.5f, 3, 1.5f, kFlameLocator));
    return FmtLocatorListBlob(2, locators);
}

std::string HouseSkeleton() {
    FmtSkeleton skeleton;
    FmtSkeletonJoint root{-1, 0}, door{0, 1};
    door.rows = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 2};
    skeleton.joints = {root, door};
    skeleton.records = {{"root", 0, {}}, {"door", 1, {}}};
    return FmtSkeletonBlob(skeleton);
}

CShape House() {
    CShape house;
    house.Box(-2, 0, -2, 2, 3, 2).Pyramid(-2.2f, -2.2f, 2.2f, 2.2f, 3, 5);
    return house;
}
CShape HouseFootprint() {
    CShape shape;
    shape.Box(-2, 0, -2, 2, 3, 2);
    return shape;
}
CShape Post() {
    CShape post;
    post.Box(-0.15f, 0, -0.15f, 0.15f, 2.0f, 0.15f).Pyramid(-0.2f, -0.2f, 0.2f, 0.2f, 2.0f, 2.3f);
    return post;
}

struct SModel {
    std::string meshFile;
    std::string geometry;
    std::string geometryTree;
    std::string collision;   // empty: none
    std::string tree;        // the collision shape's tree
    std::string locators;    // empty: none
    std::string skeleton;    // empty: none
};

FmtCnkTreeNode Entry(const std::string& name, std::string data, std::vector<FmtCnkTreeNode> children = {}) {
    return FmtCnkTreeNode{name, std::move(data), 0, std::move(children)};
}

std::string ChunkTree(const SModel& m) {
    std::vector<FmtCnkTreeNode> entries{Entry("CDspMeshFile", m.meshFile)};
    if (!m.skeleton.empty()) entries.push_back(Entry("CSkSkeleton", m.skeleton));
    std::vector<FmtCnkTreeNode> shapes;
    if (!m.collision.empty()) shapes = {Entry("collisionShape", m.collision), Entry("placementShape", m.collision)};
    entries.push_back(Entry("CGeoMesh", m.geometry, shapes));
    std::vector<FmtCnkTreeNode> trees;
    if (!m.collision.empty()) trees = {Entry("collisionShape", m.tree)};
    entries.push_back(Entry("CGeoOBBTree", m.geometryTree, trees));
    if (!m.locators.empty()) entries.push_back(Entry("CGdLocatorList", m.locators));
    return FmtWriteCnkTree(entries);
}

std::string Tagged(const SModel& m) {
    std::vector<FmtTaggedChunk> chunks{{"hsem", m.meshFile}};
    if (!m.skeleton.empty()) chunks.emplace_back("leks", m.skeleton);
    chunks.emplace_back("moeg", m.geometry);
    if (!m.locators.empty()) chunks.emplace_back("acol", m.locators);
    return FmtWriteTaggedDrs(chunks);
}

SModel Simple(const CShape& shape, float r, float g, float b) {
    return {MeshFile(shape, r, g, b), GeoMesh(shape), ObbTree(shape), "", "", "", ""};
}

struct SMeshEntry {
    SSampleMesh mesh;
    SModel model;
};

std::vector<SMeshEntry> MeshEntries() {
    std::vector<SMeshEntry> entries;
    auto add = [&](const std::string& path, bool tagged, bool packed, const SModel& model) {
        entries.push_back({SSampleMesh{path, tagged, !model.locators.empty(), !tagged && !model.collision.empty(), packed},
                           model});
    };
    CShape building;
    building.Box(-2, 0, -2, 2, 2.5f, 2);
    add("base/gfx/building_dummy.drs", false, false, Simple(building, 0.7f, 0.7f, 0.7f));
    CShape pin;
    pin.Box(-0.35f, 0, -0.35f, 0.35f, 0.1f, 0.35f).Box(-0.05f, 0.1f, -0.05f, 0.05f, 1.0f, 0.05f);
    add("base/gfx/objects/editor_dummy_blockbit.drs", false, false, Simple(pin, 0.9f, 0.15f, 0.1f));
    add("base/gfx/objects/editor_dummy_blockbit_blue.drs", false, false, Simple(pin, 0.1f, 0.3f, 0.95f));
    CShape stick;
    stick.Box(-0.05f, 0, -0.05f, 0.05f, 1.5f, 0.05f).Diamond(1.6f, 0.15f);
    add("base/gfx/objects/editor_dummy_heightfield.drs", false, false, Simple(stick, 0.95f, 0.85f, 0.1f));
    CShape portal;
    portal.Box(-1.2f, 0, -0.2f, -0.9f, 3, 0.2f).Box(0.9f, 0, -0.2f, 1.2f, 3, 0.2f).Box(-1.2f, 3, -0.2f, 1.2f, 3.3f, 0.2f);
    add("base/gfx/dummy_mesh_portal.drs", true, false, Simple(portal, 0.5f, 0.2f, 0.8f));
    const struct {
        const char* name;
        float r, g, b;
    } icons[] = {{"action", 0.9f, 0.6f, 0.1f}, {"question", 0.9f, 0.9f, 0.2f}, {"merchant", 0.2f, 0.8f, 0.3f},
                 {"attention", 0.95f, 0.2f, 0.2f}};
    for (const auto& icon : icons) {
        CShape diamond;
        diamond.Diamond(0.4f, 0.4f);
        add(std::string("base/gfx/selection/selection_") + icon.name + ".drs", true, true,
            Simple(diamond, icon.r, icon.g, icon.b));
    }
    const CShape house = House(), footprint = HouseFootprint();
    SModel houseModel{MeshFile(house, 0.75f, 0.55f, 0.35f), GeoMesh(house), ObbTree(house), GeoMesh(footprint),
                      ObbTree(footprint),
                      HouseLocators(), HouseSkeleton()};
    add("base/gfx/objects/sample_house.drs", false, false, houseModel);
    add("base/gfx/objects/sample_house_srrd.drs", true, false, houseModel);
    const CShape post = Post();
    SModel postModel{MeshFile(post, 0.45f, 0.3f, 0.15f), GeoMesh(post), ObbTree(post), GeoMesh(post), ObbTree(post), "", ""};
    add("base/gfx/objects/sample_post.drs", false, false, postModel);
    add("base/gfx/objects/sample_post_srrd.drs", true, false, postModel);
    return entries;
}

// The door swings open and shut over one looping second.
std::string HouseAnimation() {
    FmtSka ska;
    ska.tracks = {FmtSkaTrack{0, 3, 1, FmtCrc32("door")}};
    ska.times = {0.0f, 0.5f, 1.0f};
    const float s = std::sin(0.6f), c = std::cos(0.6f);  // a 1.2 radian turn about y
    ska.keys = {FmtSkaKey{{0, 0, 0, 1}, {}}, FmtSkaKey{{0, s, 0, c}, {}}, FmtSkaKey{{0, 0, 0, 1}, {}}};
    ska.duration = 1.0f;
    ska.events = {FmtSkaEvent{0.5f, 0, 4}};
    ska.text = "open";
    return FmtWriteSka(ska);
}
}  // namespace

std::vector<SSampleMesh> SampleMeshes() {
    std::vector<SSampleMesh> meshes;
    for (const SMeshEntry& e : MeshEntries()) meshes.push_back(e.mesh);
    return meshes;
}

void SampleWriteMeshes(CSampleRoot& root) {
    for (const SMeshEntry& e : MeshEntries()) {
        const std::string bytes = e.mesh.tagged ? Tagged(e.model) : ChunkTree(e.model);
        if (e.mesh.packed)
            root.Pack(e.mesh.path, bytes);
        else
            root.Write(e.mesh.path, bytes);
    }
    root.Write(kSampleAnimation, HouseAnimation());
}
