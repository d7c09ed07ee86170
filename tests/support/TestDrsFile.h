#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ".drs" chunk-tree containers and the stream forms of their geometry parts, written from the format
// description, independent of the program's readers.
//
// Container: magic 0xC57CF11E, version 1, directory offset, names offset, entry count (u32 each), then the
// entry data, the directory of 32-byte entries (name hash, unused word, data offset, data size, parent,
// first child, child count, flags) and a names block. Offsets count from the container's first byte.
// Entries are laid out breadth first; the children of each entry are sorted by name hash (CRC-32 of the
// name, register 0, no final inversion), entries of the same name keeping their given order.

struct TestCnkTreeNode {
    std::string name;
    std::optional<std::string> data;  // none: data offset 0 and size 0 (a folder)
    uint32_t flags = 0;               // bits 0-2: detail level
    std::vector<TestCnkTreeNode> children;
};

struct TestCnkTreeOptions {
    uint32_t magic = 0xC57CF11Eu;
    uint32_t version = 1;
};

// The container of the root's children (the root itself has no name or data).
std::string TestWriteCnkTree(const std::vector<TestCnkTreeNode>& rootChildren, const TestCnkTreeOptions& options = {});

// CRC-32 of the bytes, reflected polynomial 0xEDB88320, register starting at 0, never inverted.
uint32_t TestCrc32(const std::string& bytes);

struct TestMeshVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};
// Geometry mesh: u32 version, u32 index count, u16 indices, u32 vertex count, 16-byte vertices.
std::string TestGeoMeshBlob(const std::vector<uint16_t>& indices, const std::vector<TestMeshVertex>& vertices,
                            uint32_t version = 1);

// One node of an oriented-box tree as stored (64 bytes): half-axis rows r0, r1, r2 and centre c (12 f32),
// u16 first child, second child, escape, depth, u32 first triangle, triangle count.
struct TestObbNode {
    std::array<float, 12> box{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    uint16_t firstChild = 0, secondChild = 0, escape = 0, depth = 0;
    uint32_t firstTriangle = 0, triangleCount = 0;
};
// Oriented-box tree: u32 signature, u32 version, then
//   version 1: exactly 64 nodes (missing ones written as all-zero nodes);
//   version 2: the same 64 nodes, u32 triangle count, 16-byte triangles (8 filler bytes, three u16, 2 filler);
//   version 3: u32 node count, the nodes, u32 triangle count, 6-byte triangles.
std::string TestObbTreeBlob(uint32_t version, const std::vector<TestObbNode>& nodes,
                            const std::vector<std::array<uint16_t, 3>>& triangles, uint32_t signature = 0x6E00B75Eu);

// Locator list: u32 unused, u32 version, u32 count, then per locator twelve f32 (rows, then translation) and
// for version 1 a name, for version 2 a u32 type.
struct TestLocator {
    std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    uint32_t type = 0;
    std::string name;
};
std::string TestLocatorListBlob(uint32_t version, const std::vector<TestLocator>& locators);
