/*
 * Serialises meshes, skeletons, skins, joint maps, locators and box trees into byte strings, and
 * packs such strings into either of two containers. The blob functions are independent of each
 * other and share only the little-endian writer and the name hash. The tree container numbers its
 * entries first, then writes data, directory and names in that order, because the directory needs
 * the data offsets. The seed function at the end runs the blob functions and puts their results
 * through both containers.
 */
#include "FmtDrsFile.h"

#include <algorithm>
#include <deque>

#include "FmtBlobWriter.h"
#include "FmtMaterialRecord.h"

// Each byte goes in at the low end and is shifted out bit by bit. Sorting and stored hashes both
// use this function, so they have to change together; zlib's crc32 is no substitute, since it
// inverts the register.
uint32_t FmtCrc32(const std::string& bytes) {
    uint32_t reg = 0;
    for (unsigned char c : bytes) {
        reg ^= c;
        for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ ((reg & 1u) ? 0xEDB88320u : 0u);
    }
    return reg;
}

namespace {
// An entry's position in the flat list is its number in the file. The node pointers refer to the
// caller's tree, which must stay unchanged during the write.
struct FlatEntry {
    const FmtCnkTreeNode* node = nullptr;  // null for the root
    uint32_t parent = 0, firstChild = 0, childCount = 0;
};

// Sorts pointers, so the caller's tree keeps its order and no payload is copied. The stable sort
// keeps equal hashes in their given order.
std::vector<const FmtCnkTreeNode*> SortedChildren(const std::vector<FmtCnkTreeNode>& children) {
    std::vector<const FmtCnkTreeNode*> sorted;
    for (const FmtCnkTreeNode& c : children) sorted.push_back(&c);
    std::stable_sort(sorted.begin(), sorted.end(), [](const FmtCnkTreeNode* a, const FmtCnkTreeNode* b) {
        return FmtCrc32(a->name) < FmtCrc32(b->name);
    });
    return sorted;
}
}  // namespace

std::string FmtWriteCnkTree(const std::vector<FmtCnkTreeNode>& rootChildren, const FmtCnkTreeOptions& options) {
    // Breadth-first numbering: the root is 0, each entry's children follow as one run.
    std::vector<FlatEntry> flat(1);
    // Each item pairs an entry number with its child list. A number is used rather than a
    // reference because growing the flat list can move its entries.
    std::deque<std::pair<uint32_t, const std::vector<FmtCnkTreeNode>*>> queue{{0u, &rootChildren}};
    while (!queue.empty()) {
        auto [parent, children] = queue.front();
        queue.pop_front();
        const auto sorted = SortedChildren(*children);
        // The children are appended next, so the current size is the first child's number. If the
        // root holds A and B in hash order and A holds C, the root gets first child 1 and count 2,
        // A gets 3 and 1, and B gets 0 and 0. Number 0 is the root, which is nobody's child, so it
        // can stand for none.
        flat[parent].firstChild = sorted.empty() ? 0 : uint32_t(flat.size());
        flat[parent].childCount = uint32_t(sorted.size());
        for (const FmtCnkTreeNode* child : sorted) {
            FlatEntry e;
            e.node = child;
            e.parent = parent;
            flat.push_back(e);
            queue.emplace_back(uint32_t(flat.size() - 1), &child->children);
        }
    }

    FmtBlobWriter w;
    // The two zeros hold the places of the directory and names offsets, patched at bytes 8 and 12
    // once known. The header is 20 bytes, so the first data starts at offset 20.
    w.U32(options.magic).U32(options.version).U32(0).U32(0).U32(uint32_t(flat.size()));
    std::vector<uint32_t> offsets(flat.size(), 0);
    for (size_t i = 0; i < flat.size(); ++i) {
        // Folders keep offset 0, while an entry with present but empty data gets a real offset and
        // size 0.
        if (!flat[i].node || !flat[i].node->data) continue;
        offsets[i] = uint32_t(w.Size());
        w.Bytes(*flat[i].node->data);
    }
    w.PatchU32(8, uint32_t(w.Size()));
    for (size_t i = 0; i < flat.size(); ++i) {
        const FlatEntry& e = flat[i];
        const uint32_t size = e.node && e.node->data ? uint32_t(e.node->data->size()) : 0;
        w.U32(e.node ? FmtCrc32(e.node->name) : 0)
            .U32(0xDEADBEEFu)
            .U32(offsets[i])
            .U32(size)
            .U32(e.parent)
            .U32(e.firstChild)
            .U32(e.childCount)
            .U32(e.node ? e.node->flags : 0);
    }
    w.PatchU32(12, uint32_t(w.Size()));
    // Names carry their entry number and follow the directory's order.
    for (size_t i = 0; i < flat.size(); ++i) w.U32(uint32_t(i)).Str(flat[i].node ? flat[i].node->name : "").Str("");
    return w.Data();
}

std::string FmtGeoMeshBlob(const std::vector<uint16_t>& indices, const std::vector<FmtMeshVertex>& vertices,
                           uint32_t version) {
    FmtBlobWriter w;
    w.U32(version).U32(uint32_t(indices.size()));
    for (uint16_t i : indices) w.U16(i);
    // Nothing is padded: after three indices this count starts at byte 8 + 6 = 14.
    w.U32(uint32_t(vertices.size()));
    for (const FmtMeshVertex& v : vertices) w.F32(v.x).F32(v.y).F32(v.z).F32(v.w);
    return w.Data();
}

namespace {
// Writes 48 + 8 + 8 = 64 bytes, which the zero filler for missing nodes must match.
void WriteNode(FmtBlobWriter& w, const FmtObbNode& n) {
    for (float f : n.box) w.F32(f);
    w.U16(n.firstChild).U16(n.secondChild).U16(n.escape).U16(n.depth).U32(n.firstTriangle).U32(n.triangleCount);
}
}  // namespace

FmtObbNode FmtObbAxisNode(float cx, float hx, uint16_t firstChild, uint16_t secondChild, uint32_t firstTriangle,
                          uint32_t triangleCount) {
    FmtObbNode n;
    // With cx = 2 and hx = 3 the box spans x from -1 to 5.
    n.box = {hx, 0, 0, 0, 1, 0, 0, 0, 1, cx, 0, 0};
    n.firstChild = firstChild;
    n.secondChild = secondChild;
    n.firstTriangle = firstTriangle;
    n.triangleCount = triangleCount;
    return n;
}

std::string FmtObbTreeBlob(uint32_t version, const std::vector<FmtObbNode>& nodes,
                           const std::vector<std::array<uint16_t, 3>>& triangles, uint32_t signature) {
    FmtBlobWriter w;
    w.U32(signature).U32(version);
    // A version other than 1, 2 or 3 yields just the signature and version.
    if (version == 1 || version == 2) {
        // The node count is not stored here, and nodes past the 64th are dropped.
        for (size_t i = 0; i < 64; ++i) {
            if (i < nodes.size())
                WriteNode(w, nodes[i]);
            else
                w.Zeros(64);
        }
        // Version 1 has no triangle list, so the argument is ignored.
        if (version == 2) {
            w.U32(uint32_t(triangles.size()));
            for (const auto& t : triangles) w.Zeros(8).U16(t[0]).U16(t[1]).U16(t[2]).Zeros(2);
        }
    } else if (version == 3) {
        w.U32(uint32_t(nodes.size()));
        for (const FmtObbNode& n : nodes) WriteNode(w, n);
        w.U32(uint32_t(triangles.size()));
        for (const auto& t : triangles) w.U16(t[0]).U16(t[1]).U16(t[2]);
    }
    return w.Data();
}

std::string FmtLocatorListBlob(uint32_t version, const std::vector<FmtLocator>& locators) {
    FmtBlobWriter w;
    w.U32(0x12345678u).U32(version).U32(uint32_t(locators.size()));
    for (const FmtLocator& l : locators) {
        for (float f : l.transform) w.F32(f);
        // Every version other than 1 takes the type branch.
        if (version == 1)
            w.Str(l.name);
        else
            w.U32(l.type);
    }
    return w.Data();
}

std::string FmtWriteTaggedDrs(const std::vector<FmtTaggedChunk>& chunks, uint32_t version, bool endTag) {
    FmtBlobWriter w;
    w.Bytes("srrd").U32(version);
    // An overriding size changes only the stored number; the data is still written whole, so the
    // following chunk no longer starts where the size says.
    for (const FmtTaggedChunk& c : chunks)
        w.Bytes(c.tag).U32(c.size ? *c.size : uint32_t(c.data.size())).U32(c.flags).Bytes(c.data);
    if (endTag) w.Bytes(".FOE");
    return w.Data();
}

std::string FmtStaticMeshBlob(const FmtStaticMesh& mesh) {
    FmtBlobWriter w;
    // The division rounds down but all indices are written, so their number must be a multiple of
    // three for the stream count to be found.
    w.U32(mesh.vertexCount).U32(uint32_t(mesh.indices.size() / 3));
    for (uint16_t i : mesh.indices) w.U16(i);
    w.U8(uint8_t(mesh.streams.size()));
    for (const FmtStaticMesh::Stream& s : mesh.streams) {
        w.U32(s.format).U32(s.stride);
        // Given contents are not checked against vertex count × stride. If both members are set,
        // the bytes come first and the floats follow.
        if (!s.bytes.empty() || !s.values.empty()) {
            w.Bytes(s.bytes);
            for (float f : s.values) w.F32(f);
            continue;
        }
        // The filler wraps at 256: bytes 0, 1 and 2 are 1, 14 and 27, and byte 20 is 261 - 256 =
        // 5.
        for (uint32_t b = 0; b < mesh.vertexCount * s.stride; ++b) w.U8(uint8_t(b * 13 + 1));
    }
    for (float f : mesh.box) w.F32(f);
    return w.Data();
}

std::string FmtMeshFileBlob(const FmtMeshFile& file) {
    FmtBlobWriter w;
    if (file.version) w.U32(0x4E54F11Eu).I32(*file.version);
    w.U32(uint32_t(file.pairs.size()));
    for (float f : file.box) w.F32(f);
    for (const auto& [mesh, material] : file.pairs) w.Bytes(FmtStaticMeshBlob(mesh)).Bytes(material);
    // A negative version still writes the marker and version but leaves out the vectors, as does
    // having no version.
    if (file.version && *file.version >= 0)
        for (const auto& v : file.vectors)
            for (float f : v) w.F32(f);
    return w.Data();
}

std::string FmtSkeletonBlob(const FmtSkeleton& skeleton) {
    FmtBlobWriter w;
    w.U32(0x5E1E7011u).U32(skeleton.version).U32(uint32_t(skeleton.joints.size()));
    for (const FmtSkeletonJoint& j : skeleton.joints) {
        const auto& r = j.rows;
        // Both layouts take 64 bytes per joint; only the placement differs.
        if (skeleton.version == 1) {
            w.U32(j.record).I32(j.parent);
            for (float f : r) w.F32(f);
            w.Zeros(8);
        } else {
            // The parent goes into a float slot as raw integer bits, so it must not be converted
            // to a float.
            w.F32(r[0]).F32(r[1]).F32(r[2]).I32(j.parent);
            w.F32(r[3]).F32(r[4]).F32(r[5]).U32(j.record);
            w.F32(r[6]).F32(r[7]).F32(r[8]).F32(j.corner[0]);
            w.F32(r[9]).F32(r[10]).F32(r[11]).F32(j.corner[1]);
        }
    }
    // Only the records are reordered. The joints' record values are already written as given and
    // are not remapped to the sorted positions.
    std::vector<const FmtSkeletonRecord*> sorted;
    for (const FmtSkeletonRecord& r : skeleton.records) sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](const FmtSkeletonRecord* a, const FmtSkeletonRecord* b) {
        return FmtCrc32(a->name) < FmtCrc32(b->name);
    });
    w.U32(uint32_t(sorted.size()));
    for (const FmtSkeletonRecord* r : sorted) {
        w.U32(FmtCrc32(r->name)).U32(r->index).Str(r->name).U32(uint32_t(r->list.size()));
        for (uint32_t v : r->list) w.U32(v);
    }
    if (skeleton.version == 3)
        for (float f : skeleton.root) w.F32(f);
    return w.Data();
}

std::string FmtSkinInfoBlob(const std::vector<FmtSkinRecord>& records, uint32_t version) {
    FmtBlobWriter w;
    w.U32(version).U32(uint32_t(records.size()));
    for (const FmtSkinRecord& r : records) {
        // Weights are written as given, without being normalised to a sum of 1.
        for (float weight : r.weights) w.F32(weight);
        for (uint32_t joint : r.joints) w.U32(joint);
    }
    return w.Data();
}

std::string FmtJointMapBlob(const std::vector<std::vector<uint16_t>>& lists, uint32_t version) {
    FmtBlobWriter w;
    w.U32(version).U32(uint32_t(lists.size()));
    for (const auto& list : lists) {
        // Each list has its own count, so an empty one is written as a lone 0.
        w.U32(uint32_t(list.size()));
        for (uint16_t j : list) w.U16(j);
    }
    return w.Data();
}

std::vector<std::pair<std::string, std::string>> FmtDrsSeedFiles() {
    FmtMaterialRecord material;
    material.typeCode = 0xF8F0;  // a single-colour material
    FmtMeshFile meshFile;
    meshFile.pairs.push_back({FmtStaticMesh{}, FmtWriteMaterialRecord(material)});
    const std::string mesh = FmtMeshFileBlob(meshFile);
    const std::string geometry = FmtGeoMeshBlob({0, 1, 2}, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
    FmtSkeleton skeleton;
    // The first joint has no parent and the second hangs from it.
    skeleton.joints = {FmtSkeletonJoint{-1, 0}, FmtSkeletonJoint{0, 1}};
    skeleton.records = {{"root", 0, {}}, {"hand", 1, {7}}};
    const std::string skel = FmtSkeletonBlob(skeleton);
    const std::string skin = FmtSkinInfoBlob({{}, {}, {}});
    const std::string joints = FmtJointMapBlob({{0, 1}});
    FmtLocator anchor;
    anchor.type = 0x10000;
    const std::string locators = FmtLocatorListBlob(2, {anchor});
    const std::string tree = FmtObbTreeBlob(3, {FmtObbNode{}}, {{0, 1, 2}});
    // Both files reuse the same blobs, but the box tree appears only in the second. The nested
    // collision shape gives that directory a second level below the root.
    return {
        {"tagged.drs", FmtWriteTaggedDrs({{"hsem", mesh}, {"moeg", geometry}, {"leks", skel}, {"niks", skin},
                                          {"nioj", joints}, {"acol", locators}})},
        {"chunktree.drs",
         FmtWriteCnkTree({{"CDspMeshFile", mesh, 0, {}},
                          {"CDspJointMap", joints, 0, {}},
                          {"CSkSkeleton", skel, 0, {}},
                          {"CSkSkinInfo", skin, 0, {}},
                          {"CGeoMesh", geometry, 0, {{"collisionShape", geometry, 0, {}}}},
                          {"CGeoOBBTree", tree, 0, {}},
                          {"CGdLocatorList", locators, 0, {}}})},
    };
}
