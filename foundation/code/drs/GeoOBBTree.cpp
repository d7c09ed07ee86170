/*
 * Loads a tree of oriented boxes and finds the nearest hit of a ray segment in it. Loading has a
 * fixed order: nodes first, then the child links where the version leaves them implicit, then the
 * triangles, and last the escape links, which need final child links. The query then needs neither
 * stack nor recursion: it goes to the first child when a box is hit and along the escape link
 * otherwise, while the caller's result struct carries the nearest hit so far.
 */
#include "GeoOBBTree.h"

#include "BaseStream.h"
#include "BaseStreamException.h"
#include "GeoMesh.h"

namespace {
constexpr uint32_t kSignature = 0x6E00B75Eu;
constexpr uint32_t kImplicitNodes = 64;
// Twelve floats (48 bytes), four u16 links (8) and two u32 triangle fields (8), as ReadNodes takes
// them.
constexpr uint32_t kNodeSize = 64;

[[noreturn]] void ThrowInvalid() { throw CBaseStreamException(2, "Invalid obb tree file"); }
}  // namespace

CGeoOBBTree::CGeoOBBTree(CBaseStreamInput& in) {
    uint32_t signature = 0, version = 0;
    in >> signature;
    if (signature != kSignature) ThrowInvalid();
    in >> version;
    if (version == 1 || version == 2) {
        ReadNodes(in, kImplicitNodes);
        BuildImplicitLinks();
        if (version == 2) {
            uint32_t count = 0;
            in >> count;
            BaseRequireBytes(in, count, 16);
            // Two zero triangles follow the stored ones and are part of GetTriangleCount: 10
            // stored triangles give 36 indices and a count of 12.
            m_Triangles.assign((uint64_t(count) + 2) * 3, 0);
            for (uint32_t i = 0; i < count; ++i) {
                // A 16-byte record holds 8 skipped bytes, three u16 indices and 2 more skipped
                // bytes.
                uint8_t filler[8];
                in.Read(filler, 8);
                in >> m_Triangles[i * 3] >> m_Triangles[i * 3 + 1] >> m_Triangles[i * 3 + 2];
                in.Read(filler, 2);
            }
        }
    } else if (version == 3) {
        uint32_t count = 0;
        in >> count;
        BaseRequireBytes(in, count, kNodeSize);
        ReadNodes(in, count);
        in >> count;
        BaseRequireBytes(in, count, 6);
        m_Triangles.assign((uint64_t(count) + 2) * 3, 0);
        for (uint32_t i = 0; i < count * 3; ++i) in >> m_Triangles[i];
    }
    if (!m_Nodes.empty()) BuildEscapes();
}

void CGeoOBBTree::ReadNodes(CBaseStreamInput& in, uint32_t count) {
    m_Nodes.clear();
    for (uint32_t i = 0; i < count; ++i) {
        SNode node;
        CMatMatrix43& t = node.box.axes;
        for (auto& row : t.m) in >> row[0] >> row[1] >> row[2];
        in >> t.t.x >> t.t.y >> t.t.z >> node.firstChild >> node.secondChild >> node.escape >> node.depth >>
            node.firstTriangle >> node.triangleCount;
        m_Nodes.push_back(node);
    }
}

// Versions 1 and 2 store a complete binary tree: node i's children sit at 2i + 1 and 2i + 2 and exist when
// any of their link words is non-zero as stored.
void CGeoOBBTree::BuildImplicitLinks() {
    auto stored = [](const SNode& n) { return n.firstChild || n.secondChild || n.escape || n.depth; };
    // Node 30 is the last with both children in the array, at 61 and 62. Going upwards matters: a
    // child is tested before its own turn comes, so its words are still the stored ones.
    for (uint32_t i = 0; i <= 30; ++i) {
        SNode& node = m_Nodes[i];
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t child = 2 * i + 1 + side;
            uint16_t& link = side == 0 ? node.firstChild : node.secondChild;
            if (stored(m_Nodes[child])) {
                link = uint16_t(child);
                // This holds the parent only for now; BuildEscapes overwrites it in the nodes it
                // reaches from the root.
                m_Nodes[child].escape = uint16_t(i);
                m_Nodes[child].depth = uint16_t(node.depth + 1);
            } else {
                link = 0;
            }
        }
    }
    // Children of node 31 and above would lie at 63 and beyond, so these nodes become leaves
    // whatever link words they stored.
    for (uint32_t i = 31; i < kImplicitNodes; ++i) m_Nodes[i].firstChild = m_Nodes[i].secondChild = 0;
}

// A first child escapes to its sibling (or to its parent's escape when there is none), a second child to its
// parent's escape. Done with an explicit stack: the depth comes from the data.
void CGeoOBBTree::BuildEscapes() {
    // With root 0 over 1 and 2, and 1 over 3 and 4, the escapes become 1 to 2, 2 to 0, 3 to 4 and
    // 4 to 2.
    const size_t count = m_Nodes.size();
    std::vector<bool> reached(count, false);
    // Reaching a node a second time means a cycle or a shared subtree. Refusing both also bounds
    // the loops below, since a node is entered at most once.
    auto reach = [&](uint32_t index) {
        if (index >= count || reached[index]) ThrowInvalid();
        reached[index] = true;
    };
    m_Nodes[0].escape = 0;
    reached[0] = true;
    // Pairs of a node whose children are still to be linked and the escape of that node.
    std::vector<std::pair<uint32_t, uint16_t>> stack{{0u, uint16_t(0)}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        // Runs down the chain of second children, which share the escape b, and leaves the first
        // children on the stack for later.
        for (;;) {
            const uint16_t f = m_Nodes[a].firstChild;
            const uint16_t s = m_Nodes[a].secondChild;
            if (f != 0) {
                reach(f);
                m_Nodes[f].escape = s != 0 ? s : b;
                stack.emplace_back(f, m_Nodes[f].escape);
            }
            if (s == 0) break;
            reach(s);
            m_Nodes[s].escape = b;
            a = s;
        }
    }
}

// The result is not reset here: a hit already in out limits the search to nearer ones, so an
// independent query needs a fresh SOBBTreeHit.
int32_t CGeoOBBTree::IntersectRay(SOBBTreeHit& out, const CGeoRay& ray, uint32_t options, const CGeoMesh* mesh) const {
    if (!mesh || m_Triangles.empty()) options &= ~uint32_t(TEST_TRIANGLES);
    const bool twoSided = (options & TWO_SIDED) != 0;
    if (m_Nodes.empty()) return out.hit;

    uint32_t index = 0;
    do {
        const SNode& node = m_Nodes[index];
        ++out.nodesVisited;
        // Distances are compared by cross-multiplying, without a division. The initial 1 / 0 acts
        // as infinity: entry * 0 < 1 * denominator holds for any positive denominator. After a hit
        // at 1/4, a box entered at 1/2 fails with 1 * 4 < 1 * 2, and its subtree is skipped.
        const CGeoOBBoxSegmentHit box = node.box.IntersectSegment(ray);
        // entry / denominator < best numerator / best denominator, with non-negative denominators.
        if (box.hit && box.entry * out.denominator < out.numerator * box.denominator) {
            if (node.firstChild != 0) {
                index = node.firstChild;
                continue;
            }
            if (options & TEST_TRIANGLES) {
                // The sum is 64-bit so that two large u32 fields cannot wrap around to a small
                // end. When the range fails, the index loop does not start, so it reads nothing
                // past the list.
                const uint64_t end = uint64_t(node.firstTriangle) + node.triangleCount;
                bool usable = end <= GetTriangleCount();
                const uint32_t vertexCount = uint32_t(mesh->GetVertices().size());
                for (uint64_t i = uint64_t(node.firstTriangle) * 3; usable && i < end * 3; ++i)
                    usable = m_Triangles[i] < vertexCount;
                if (usable) {
                    out.trianglesTested += node.triangleCount;
                    const CGeoRayHit hit =
                        ray.IntersectTriangles(1.0f, mesh->GetVertices().data(), 16,
                                               m_Triangles.data() + uint64_t(node.firstTriangle) * 3,
                                               node.triangleCount, twoSided);
                    // Entering the box nearer than the best hit does not make its triangles
                    // nearer, so the hit itself is compared too. At equal distance the earlier hit
                    // stays.
                    if (hit.hit && hit.numerator * out.denominator < out.numerator * hit.denominator) {
                        out.hit = 1;
                        out.numerator = hit.numerator;
                        out.denominator = hit.denominator;
                        out.node = index;
                    }
                }
            } else {
                out.hit = 1;
                out.numerator = box.entry;
                out.denominator = box.denominator;
                out.node = index;
            }
        }
        // Reached after a missed box as well as after a leaf: either way the subtree is finished.
        index = node.escape;
    } while (index != 0);
    return out.hit;
}

// TWO_SIDED is not passed on. Without a hit the result keeps numerator 1 and denominator 0, so
// look at the hit flag before dividing.
CGeoRayHit IntersectRayOBBTree(const CGeoRay& ray, const CGeoOBBTree& tree, const CGeoMesh* mesh) {
    SOBBTreeHit out;
    tree.IntersectRay(out, ray, mesh ? CGeoOBBTree::TEST_TRIANGLES : 0u, mesh);
    CGeoRayHit result;
    result.hit = out.hit;
    result.numerator = out.numerator;
    result.denominator = out.denominator;
    return result;
}
