#pragma once

#include <cstdint>
#include <vector>

#include "GeoOBBox.h"
#include "GeoRay.h"

class CBaseStreamInput;
class CGeoMesh;

// The result of CGeoOBBTree::IntersectRay. The hit lies at numerator / denominator along the ray
// (numerator 1, denominator 0 before the first hit).
struct SOBBTreeHit {
    int32_t hit = 0;
    uint32_t node = 0;
    uint32_t nodesVisited = 0;
    uint32_t trianglesTested = 0;
    float numerator = 1.0f;
    float denominator = 0.0f;
};

// A tree of oriented boxes over the triangles of a geometry mesh, for collision and picking. Node 0 is the
// root; a node's escape index is where a depth-first walk goes on when its subtree is done or skipped
// (0 ends the walk). Triangles are three u16 indices into the vertices of the mesh passed to queries.
class CGeoOBBTree {
public:
    struct SNode {
        CGeoOBBox box;
        uint16_t firstChild = 0;  // 0: leaf
        uint16_t secondChild = 0;
        uint16_t escape = 0;
        uint16_t depth = 0;
        uint32_t firstTriangle = 0;
        uint32_t triangleCount = 0;
    };

    // Option bits of IntersectRay.
    enum EOptions : uint32_t { TEST_TRIANGLES = 1, TWO_SIDED = 2 };

    CGeoOBBTree() = default;
    // Reads signature 0x6E00B75E and a tree of version 1 or 2 (64 implicit nodes, version 2 with triangles)
    // or 3 (explicit nodes and triangles); other versions give an empty tree. Throws CBaseStreamException
    // code 2 "Invalid obb tree file" for another signature and for a node linking outside the tree or to a
    // node already linked (which would make the walk run forever); the stream's error on truncated data.
    explicit CGeoOBBTree(CBaseStreamInput& in);

    // Walks the tree with the segment ray.origin → ray.origin + ray.direction. Leaves test their
    // triangles against `mesh` when TEST_TRIANGLES is given (dropped without a mesh or triangles), else the
    // nearest leaf box counts as the hit. Leaves whose triangles lie outside the tree's list or the mesh's
    // vertices are passed over. Returns the hit flag.
    int32_t IntersectRay(SOBBTreeHit& out, const CGeoRay& ray, uint32_t options, const CGeoMesh* mesh) const;

    const std::vector<SNode>& GetNodes() const { return m_Nodes; }
    // Three indices per triangle.
    const std::vector<uint16_t>& GetTriangles() const { return m_Triangles; }
    uint32_t GetTriangleCount() const { return uint32_t(m_Triangles.size() / 3); }

private:
    void ReadNodes(CBaseStreamInput& in, uint32_t count);
    void BuildImplicitLinks();
    void BuildEscapes();

    std::vector<SNode> m_Nodes;
    std::vector<uint16_t> m_Triangles;
};

// CGeoOBBTree::IntersectRay testing triangles when a mesh is given; the result is (hit, numerator,
// denominator).
CGeoRayHit IntersectRayOBBTree(const CGeoRay& ray, const CGeoOBBTree& tree, const CGeoMesh* mesh);
