/*
 * Loads a tree file through the kit, computes it once and copies the result into vertex lists,
 * index strips and materials. The constructor runs in a fixed order: load, settings, Compute,
 * textures and materials, then one builder each for branches, fronds and leaves. The builders and
 * later queries share one geometry record, which every GetGeometry call refills. Afterwards the
 * kit tree stays alive to make instances, to supply the leaf table and to answer ray tests with
 * its collision objects.
 */
#include "PlnResourceST.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "BaseAssert.h"
#include "DspBaseTextures.h"
#include "DspDisplayServices.h"
#include "FsFileInput.h"
#include "FsPath.h"
#include "GeoShapeIntersect.h"
#include "GeoSphere.h"
#include "PlnInstanceST.h"
#include "PlnMain.h"

namespace {

constexpr const char* kResourceSource = ".\\treekit\\PlnResourceST";

std::string LowerTitle(const char* name) {
    if (!name || !*name) return {};
    std::string title = CFsPath(name).GetFileTitle();
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 may become.
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return title;
}

// The kit gives wind weights 0..255; the tree shaders read 0..1.
void WriteTreeWind(float out[2], const uint8_t* weights, const float* matrices, std::uint32_t i) {
    // The matrix value is passed on unscaled, while a weight of 51 becomes 0.2. An array the kit
    // does not give counts as 0.
    out[0] = matrices ? matrices[i] : 0.0f;
    out[1] = weights ? float(weights[i]) / 255.0f : 0.0f;
}

// Copies the i-th group of n floats; a null source leaves the output as it was.
template <typename T>
void CopyTreeFloats(T* out, const float* in, std::uint32_t i, std::uint32_t n) {
    if (in) std::memcpy(out, in + std::size_t(i) * n, n * sizeof(float));
}

// The level-0 strip as the mesh's index list; nothing when the level has no strip.
template <typename Mesh>
void GiveStrip(Mesh& mesh, const STreeKitIndexed& part, std::uint16_t count, int lockLine) {
    // The mesh then keeps the placeholder indices it was built with.
    if (count == 0) return;
    auto indices = std::make_unique<CDspStdIndices>(count, 0);
    std::uint16_t* out = nullptr;
    if (!indices->LockAll(out) || !out) {
        AssertFailed(kResourceSource, lockLine, "");
        return;
    }
    std::memcpy(out, part.strip, std::size_t(count) * sizeof(std::uint16_t));
    indices->Unlock();
    mesh.SetIndices(std::move(indices));
}

}  // namespace

CPlnResourceST::CPlnResourceST(CPlnMain& owner, ITreeKit& kit, const std::string& path, std::uint32_t seed,
                               float size)
    : m_Tree(kit.CreateTree()) {
    const CFsPath filePath(path);
    // Takes the folder of the tree file as the texture search path before the materials below are
    // created.
    if (CDspBaseTextures* service = DspGetTextures())
        service->SetSearchPath(filePath.GetDrive() + filePath.GetDirectory(), 1);
    kit.SetTextureFlip(true);
    {
        // The block closes the file and frees its bytes before Compute runs. An empty file skips
        // the read but still reaches LoadTree with length 0.
        CFsFileInput file(path);
        std::vector<std::uint8_t> bytes(file.GetSize());
        if (!bytes.empty()) file.Read(bytes.data(), std::uint32_t(bytes.size()));
        if (!m_Tree->LoadTree(bytes.data(), std::uint32_t(bytes.size())))
            AssertFailedMsg("PlnResourceST", 45, "", "Failed to load Tree data from tree kit file!");
    }
    // These choices, the rocking groups and the size are all set before Compute, which builds the
    // geometry.
    m_Tree->SetBranchLightingMethod(0);
    m_Tree->SetLeafLightingMethod(0);
    m_Tree->SetFrondLightingMethod(0);
    m_Tree->SetBranchWindMethod(0);
    m_Tree->SetLeafWindMethod(0);
    m_Tree->SetFrondWindMethod(0);
    m_Tree->SetNumLeafRockingGroups(1);
    if (size != 0.0f) m_Tree->SetTreeSize(size, 0.0f);
    if (!m_Tree->Compute(nullptr, seed, 1))
        AssertFailedMsg("PlnResourceST", 68, "", "\nFatal Error, cannot compute tree [%s]\n\n",
                        kit.GetCurrentError().c_str());
    float box[6];
    // The kit gives the three minimum coordinates first, then the three maximum ones.
    m_Tree->GetBoundingBox(box);
    m_Box.min = {box[0], box[1], box[2]};
    m_Box.max = {box[3], box[4], box[5]};
    // Our kit keeps no further per-tree switch: its trees are always computed in the one way drawing needs.
    kit.SetDropToBillboard(false);

    STreeKitTextures textures;
    m_Tree->GetTextures(textures);
    // A shadow image titled exactly "blank" counts as no shadow: the title stays empty and the
    // branch material gets no second texture.
    if (textures.shadow && *textures.shadow && CFsPath(textures.shadow).GetFileTitle() != "blank")
        m_ShadowTitle = LowerTitle(textures.shadow);
    m_CompositeTitle = LowerTitle(textures.composite);
    m_BranchTitle = LowerTitle(textures.branch);

    // Fronds and leaves share this one texture, and the instances hand the same title to the
    // billboard batches.
    CDspTexture* composite = owner.GetBillboardTexture(m_CompositeTitle);
    m_BranchMaterial = std::make_unique<CPlnBranchMaterial>(m_BranchTitle);
    if (!m_ShadowTitle.empty()) m_BranchMaterial->SetSecondTexture(m_ShadowTitle);
    m_FrondMaterial = std::make_unique<CPlnFrondMaterial>();
    m_FrondMaterial->SetTexture(composite);
    m_FrondMaterial->secondValue = 0;
    m_LeafMaterial = std::make_unique<CPlnLeafMaterial>();
    m_LeafMaterial->SetTexture(composite);

    m_Tree->SetLodLimits(10.0f, 25.0f);
    m_Tree->SetLodLevel(1.0f);
    m_Geometry = std::make_unique<STreeKitGeometry>();
    // The builders read their vertex counts from this record, so it must be filled before the
    // first of them runs.
    m_Tree->GetGeometry(*m_Geometry, TREEKIT_ALL, -1, -1, -1);
    m_Tree->SetTreePosition(0.0f, 0.0f, 0.0f);

    BuildBranches();
    // Comes after BuildBranches has copied the vertices, the strip and the per-level counts, since
    // the kit's own arrays go here. The frond call below follows the same order.
    m_Tree->DeleteBranchGeometry();
    BuildFronds();
    m_Tree->DeleteFrondGeometry();
    BuildLeaves();
}

// Releases by hand because m_Tree and m_Geometry are declared last: the default reverse order
// would destroy the kit tree before the meshes and materials.
CPlnResourceST::~CPlnResourceST() {
    m_BranchMesh.reset();
    m_BranchCounts.clear();
    m_BranchMaterial.reset();
    m_FrondMesh.reset();
    m_FrondCounts.clear();
    m_FrondMaterial.reset();
    m_LeafMeshes.clear();
    m_LeafMaterial.reset();
    m_Geometry.reset();
    if (m_Tree) m_Tree->DeleteTransientData();
    m_Tree.reset();
}

void CPlnResourceST::BuildBranches() {
    const STreeKitIndexed& part = m_Geometry->branches;
    const std::uint32_t n = part.vertexCount;
    // A negative level count is raised to 0 before the cast. With no vertices the counts stay 0,
    // which makes GetBranchDraw report nothing to draw.
    m_BranchCounts.assign(std::size_t(std::max(m_Tree->GetBranchLodLevelCount(), 0)), 0);
    if (n == 0) return;
    m_BranchMesh = std::make_unique<CPlnBranchMesh>(n, 10);
    SPlnBranchVertex* out = nullptr;
    if (!m_BranchMesh->GetVertices(0)->LockAll(out) || !out) {
        // A failed lock is reported, but the level counts below are still gathered.
        AssertFailed(kResourceSource, 224, "");
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            SPlnBranchVertex& v = out[i];
            // Zeroed first because CopyTreeFloats writes nothing for an array the kit lacks.
            std::memset(&v, 0, sizeof v);
            CopyTreeFloats(v.position, part.positions, i, 3);
            CopyTreeFloats(v.normal, part.normals, i, 3);
            CopyTreeFloats(v.texCoord, part.texCoords0, i, 2);
            CopyTreeFloats(v.texCoord2, part.texCoords1, i, 2);
            WriteTreeWind(v.wind, part.windWeights, part.windMatrixValues, i);
            CopyTreeFloats(v.tangent, part.tangents, i, 3);
            CopyTreeFloats(v.binormal, part.binormals, i, 3);
        }
        m_BranchMesh->GetVertices(0)->Unlock();
    }
    for (std::size_t j = 0; j < m_BranchCounts.size(); ++j) {
        // `part` refers into the shared record, so this call changes what the next line reads
        // through it.
        m_Tree->GetGeometry(*m_Geometry, TREEKIT_BRANCHES, std::int32_t(j), -1, -1);
        m_BranchCounts[j] = part.stripCount ? std::uint16_t(part.stripLength) : 0;
    }
    if (m_BranchCounts.empty()) return;
    // The loop left the record on the last level. It is set back to level 0 so that the strip
    // pointer matches m_BranchCounts[0]. The mesh stores the indices of that level alone; the
    // others give just their counts.
    m_Tree->GetGeometry(*m_Geometry, TREEKIT_BRANCHES, 0, -1, -1);
    GiveStrip(*m_BranchMesh, part, m_BranchCounts[0], 281);
}

void CPlnResourceST::BuildFronds() {
    const STreeKitIndexed& part = m_Geometry->fronds;
    const std::uint32_t n = part.vertexCount;
    // Leaves m_FrondCounts empty as well, so GetFrondDraw returns false and there is no frond
    // mesh.
    if (n < 2) return;
    m_FrondMesh = std::make_unique<CPlnFrondMesh>(n, 10);
    SPlnFrondVertex* out = nullptr;
    if (!m_FrondMesh->GetVertices(0)->LockAll(out) || !out) {
        AssertFailed(kResourceSource, 307, "");
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            SPlnFrondVertex& v = out[i];
            std::memset(&v, 0, sizeof v);
            CopyTreeFloats(v.position, part.positions, i, 3);
            if (part.normals) {
                const float* k = part.normals + std::size_t(i) * 3;
                // Swaps the last two axes and changes signs: a kit normal (0, 0, 1) becomes (0,
                // −1, 0), and (0, 1, 0) becomes (0, 0, 1).
                v.normal[0] = -k[0];
                v.normal[1] = -k[2];
                v.normal[2] = k[1];
            }
            CopyTreeFloats(v.texCoord, part.texCoords0, i, 2);
            CopyTreeFloats(v.texCoord2, part.texCoords1, i, 2);
            WriteTreeWind(v.wind, part.windWeights, part.windMatrixValues, i);
        }
        m_FrondMesh->GetVertices(0)->Unlock();
    }
    m_FrondCounts.assign(std::size_t(std::max(m_Tree->GetFrondLodLevelCount(), 0)), 0);
    for (std::size_t k = 0; k < m_FrondCounts.size(); ++k) {
        // The frond level is the second of the three level arguments; branches use the first and
        // leaves the third.
        m_Tree->GetGeometry(*m_Geometry, TREEKIT_FRONDS, -1, std::int32_t(k), -1);
        m_FrondCounts[k] = part.stripCount ? std::uint16_t(part.stripLength) : 0;
    }
    if (m_FrondCounts.empty()) return;
    m_Tree->GetGeometry(*m_Geometry, TREEKIT_FRONDS, -1, 0, -1);
    GiveStrip(*m_FrondMesh, part, m_FrondCounts[0], 367);
}

void CPlnResourceST::BuildLeaves() {
    // Splits a card with corners 0 to 3 into the triangles 0-1-2 and 0-2-3, which share a
    // diagonal.
    static constexpr std::uint32_t kCorners[6] = {0, 1, 2, 0, 2, 3};
    const std::int32_t levels = std::max(m_Tree->GetLeafLodLevelCount(), 0);
    m_LeafMeshes.resize(std::size_t(levels));
    const float* sizes = m_Tree->GetLeafLodSizeAdjustments();
    for (std::int32_t level = 0; level < levels; ++level) {
        m_Tree->GetGeometry(*m_Geometry, TREEKIT_LEAVES, -1, -1, level);
        // A query for one given leaf level is read from the first slot, whatever the level.
        const STreeKitLeaves& leaves = m_Geometry->leaves[0];
        const std::uint32_t a = leaves.leafCount;
        // Leaves a null entry rather than a gap closed up, so the index in m_LeafMeshes stays
        // equal to the level.
        if (a == 0) continue;
        auto mesh = std::make_unique<CPlnLeafMesh>(a * 6);
        SPlnLeafVertex* out = nullptr;
        if (!mesh->GetVertices(0)->LockAll(out) || !out) {
            AssertFailed(kResourceSource, 406, "");
        } else {
            const float size = sizes ? sizes[level] : 1.0f;
            for (std::uint32_t leaf = 0; leaf < a; ++leaf) {
                const std::uint32_t cluster = leaves.clusterIndices ? leaves.clusterIndices[leaf] : 0;
                for (std::uint32_t k = 0; k < 6; ++k) {
                    SPlnLeafVertex& v = out[leaf * 6 + k];
                    const std::uint32_t corner = kCorners[k];
                    // All six vertices get the same leaf centre; what tells the corners apart is
                    // the texture coordinate and card[0].
                    CopyTreeFloats(v.position, leaves.centres, leaf, 3);
                    CopyTreeFloats(v.normal, leaves.normals, leaf, 3);
                    // The kit stores four coordinate pairs per leaf: leaf 5, corner 2 reads pair
                    // 22, which is floats 44 and 45.
                    CopyTreeFloats(v.texCoord, leaves.texCoords, leaf * 4 + corner, 2);
                    WriteTreeWind(v.wind, leaves.windWeights, leaves.windMatrixValues, leaf);
                    // Numbers the corners through all clusters, four to each: cluster 2, corner 3
                    // gives 11.
                    v.card[0] = float(cluster * 4 + corner);
                    v.card[1] = size;
                    // Wraps the cluster to 0..3, so cluster 6 gives 2.
                    v.card[2] = float(cluster & 3);
                }
            }
            mesh->GetVertices(0)->Unlock();
        }
        m_LeafMeshes[std::size_t(level)] = std::move(mesh);
    }
}

// Called for each tree by the manager's SetCamera once the kit has the new eye. The leaves are
// queried first and the table is fetched after that. The kit's size is divided into groups of
// four, so 192 gives 48; a null table leaves the material as it was.
void CPlnResourceST::UpdateLeafTable() {
    m_Tree->GetGeometry(*m_Geometry, TREEKIT_LEAVES, -1, -1, 0);
    std::uint32_t size = 0;
    const float* table = m_Tree->GetLeafBillboardTable(size);
    if (table) m_LeafMaterial->SetLeafTable(table, size / 4);
}

// The new instance keeps a reference to this resource and uses its geometry record, so the
// resource must outlive it. A kit that makes no instance gives null.
std::unique_ptr<CPlnInstance> CPlnResourceST::CreateInstance(const CMatVector3& position) {
    std::unique_ptr<ITreeKitTree> instance = m_Tree->MakeInstance();
    if (!instance) return nullptr;
    instance->SetTreePosition(position.x, position.y, position.z);
    return std::make_unique<CPlnInstanceST>(std::move(instance), *this);
}

// Tests the kit's collision objects in their stored order and returns at the first one hit, so
// that order decides when several lie on the ray. No objects or no hit gives a default result.
CGeoRayHit CPlnResourceST::IntersectRay(const CGeoRay& ray) const {
    const std::int32_t count = m_Tree->GetCollisionObjectCount();
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t type = -1;
        float p[3] = {}, d[3] = {};
        m_Tree->GetCollisionObject(i, type, p, d);
        CGeoRayHit hit;
        if (type == TREEKIT_SPHERE) {
            hit = IntersectRaySphere(ray, CGeoSphere(std::fabs(d[0]), {p[0], p[1], p[2]}));
        } else if (type == TREEKIT_UPRIGHT_BOX) {
            // d[0] is half the width in x and z, while d[1] is the full height centred on p: p =
            // (0, 5, 0) with d = (1, 10) spans −1..1 across and 0..10 in y.
            const float r = std::fabs(d[0]);
            CGeoAABox box;  // set directly: the checked constructor would report a flat kit box
            box.min = {p[0] - r, p[1] - d[1] / 2, p[2] - r};
            box.max = {p[0] + r, p[1] + d[1] / 2, p[2] + r};
            hit = IntersectRayBox(ray, box);
        } else if (type == TREEKIT_BOX) {
            float lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                // Here d holds full sizes. Taking min and max keeps the box ordered for a negative
                // size: p = 2, d = −4 gives 0 and 4, not 4 and 0.
                lo[k] = std::min(p[k] - d[k] / 2, p[k] + d[k] / 2);
                hi[k] = std::max(p[k] - d[k] / 2, p[k] + d[k] / 2);
            }
            CGeoAABox box;
            box.min = {lo[0], lo[1], lo[2]};
            box.max = {hi[0], hi[1], hi[2]};
            hit = IntersectRayBox(ray, box);
        } else {
            // Other object types take no part in the ray test.
            continue;
        }
        if (hit.hit) return hit;
    }
    return {};
}
