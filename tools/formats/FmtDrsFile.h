#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ".drs" chunk-tree containers and the stream forms of their geometry parts, written from the format
// description, independent of the program's readers.
//
// Container: magic 0xC57CF11E, version 1, directory offset, names offset, entry count (u32 each), then the
// entry data, the directory of 32-byte entries (name hash, unused word, data offset, data size, parent,
// first child, child count, flags) and a names block. Offsets count from the container's first byte.
// Entries are laid out breadth first; the children of each entry are sorted by name hash (CRC-32 of the
// name, register 0, no final inversion), entries of the same name keeping their given order.

struct FmtCnkTreeNode {
    std::string name;
    std::optional<std::string> data;  // none: data offset 0 and size 0 (a folder)
    uint32_t flags = 0;               // bits 0-2: detail level
    std::vector<FmtCnkTreeNode> children;
};

struct FmtCnkTreeOptions {
    uint32_t magic = 0xC57CF11Eu;
    uint32_t version = 1;
};

// The container of the root's children (the root itself has no name or data).
std::string FmtWriteCnkTree(const std::vector<FmtCnkTreeNode>& rootChildren, const FmtCnkTreeOptions& options = {});

// CRC-32 of the bytes, reflected polynomial 0xEDB88320, register starting at 0, never inverted.
uint32_t FmtCrc32(const std::string& bytes);

struct FmtMeshVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};
// Geometry mesh: u32 version, u32 index count, u16 indices, u32 vertex count, 16-byte vertices.
std::string FmtGeoMeshBlob(const std::vector<uint16_t>& indices, const std::vector<FmtMeshVertex>& vertices,
                           uint32_t version = 1);

// One node of an oriented-box tree as stored (64 bytes): half-axis rows r0, r1, r2 and centre c (12 f32),
// u16 first child, second child, escape, depth, u32 first triangle, triangle count.
struct FmtObbNode {
    std::array<float, 12> box{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    uint16_t firstChild = 0, secondChild = 0, escape = 0, depth = 0;
    uint32_t firstTriangle = 0, triangleCount = 0;
};
// A node whose box is axis-aligned, centred at (cx, 0, 0) with half extents (hx, 1, 1).
FmtObbNode FmtObbAxisNode(float cx, float hx, uint16_t firstChild = 0, uint16_t secondChild = 0,
                          uint32_t firstTriangle = 0, uint32_t triangleCount = 0);
// Oriented-box tree: u32 signature, u32 version, then
//   version 1: exactly 64 nodes (missing ones written as all-zero nodes);
//   version 2: the same 64 nodes, u32 triangle count, 16-byte triangles (8 filler bytes, three u16, 2 filler);
//   version 3: u32 node count, the nodes, u32 triangle count, 6-byte triangles.
std::string FmtObbTreeBlob(uint32_t version, const std::vector<FmtObbNode>& nodes,
                           const std::vector<std::array<uint16_t, 3>>& triangles, uint32_t signature = 0x6E00B75Eu);

// Locator list: u32 unused, u32 version, u32 count, then per locator twelve f32 (rows, then translation) and
// for version 1 a name, for version 2 a u32 type.
struct FmtLocator {
    std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    uint32_t type = 0;
    std::string name;
};
std::string FmtLocatorListBlob(uint32_t version, const std::vector<FmtLocator>& locators);

// Tagged ".drs": "srrd" (u32 0x64727273), u32 version, chunks {u32 tag, u32 size, u32 flags, size bytes},
// then the end tag ".FOE" alone. Tags are given as their four bytes in the file ("hsem", "moeg", "nioj",
// "acol", "leks", "niks").
struct FmtTaggedChunk {
    FmtTaggedChunk(std::string t, std::string d, uint32_t f = 0, std::optional<uint32_t> s = std::nullopt)
        : tag(std::move(t)), data(std::move(d)), flags(f), size(s) {}
    std::string tag;  // four bytes as stored
    std::string data;
    uint32_t flags = 0;            // bits 0-2: detail level
    std::optional<uint32_t> size;  // a size other than the data's, for damaged files
};
std::string FmtWriteTaggedDrs(const std::vector<FmtTaggedChunk>& chunks, uint32_t version = 1, bool endTag = true);

// Static mesh record of a mesh file: u32 vertex count V, u32 triangle count T, 3T u16 indices, u8 stream
// count, per stream {u32 format code, u32 stride, V × stride bytes}, the box (min x, y, z, max x, y, z).
struct FmtStaticMesh {
    struct Stream {
        uint32_t format = 0x1;
        uint32_t stride = 12;
        std::string bytes;  // the V × stride vertex bytes; set: written as they are
        std::vector<float> values;  // the vertices as stored; set: written as floats; both empty: a byte filler pattern
    };
    uint32_t vertexCount = 3;
    std::vector<uint16_t> indices{0, 1, 2};
    std::vector<Stream> streams{Stream{}};
    std::array<float, 6> box{-1, -1, -1, 1, 1, 1};
};
std::string FmtStaticMeshBlob(const FmtStaticMesh& mesh);

// Mesh file: with a version, u32 0x4E54F11E, i32 version, u32 pair count; without, just the pair count.
// Then the box, the pairs (static mesh record, then a material record as FmtWriteMaterialRecord writes
// it), and with a version of 0 or above the vectors A, B, C.
struct FmtMeshFile {
    std::optional<int32_t> version = 0;
    std::array<float, 6> box{-1, -1, -1, 1, 1, 1};
    std::vector<std::pair<FmtStaticMesh, std::string>> pairs;
    std::array<std::array<float, 4>, 3> vectors{};
};
std::string FmtMeshFileBlob(const FmtMeshFile& file);

// Skeleton: u32 (ignored), u32 version, u32 n, n joints, u32 r, r joint records (sorted by name hash), and
// for version 3 the root matrix. Version 1 writes each joint as {u32 record, u32 parent, rows 0-2 and the
// translation (12 f32), 2 filler words}; versions 2 and 3 as a 4x4 matrix with the parent's bits in element
// 3, the record's in element 7 and `corner` in elements 11 and 15.
struct FmtSkeletonJoint {
    int32_t parent = -1;
    uint32_t record = 0;
    std::array<float, 12> rows{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::array<float, 2> corner{0, 1};
};
struct FmtSkeletonRecord {
    std::string name;
    uint32_t index = 0;
    std::vector<uint32_t> list;
};
struct FmtSkeleton {
    uint32_t version = 3;
    std::vector<FmtSkeletonJoint> joints;
    std::vector<FmtSkeletonRecord> records;
    std::array<float, 16> root{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
std::string FmtSkeletonBlob(const FmtSkeleton& skeleton);

// Skin weights: u32 version, u32 count, 32-byte records {4 f32 weights, 4 u32 joints}.
struct FmtSkinRecord {
    std::array<float, 4> weights{1, 0, 0, 0};
    std::array<uint32_t, 4> joints{0, 0, 0, 0};
};
std::string FmtSkinInfoBlob(const std::vector<FmtSkinRecord>& records, uint32_t version = 1);

// Joint map: u32 version, u32 list count, per list u32 n and n u16 joint indices.
std::string FmtJointMapBlob(const std::vector<std::vector<uint16_t>>& lists, uint32_t version = 1);

// Small well-formed ".drs" files of both forms (name, bytes) for seeding readers' fuzzing.
std::vector<std::pair<std::string, std::string>> FmtDrsSeedFiles();
