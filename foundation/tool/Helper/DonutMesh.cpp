/*
 * Builds a closed ring mesh by sweeping a flattened circle around the y axis. Vertices are
 * computed in a local array first, which also yields the bounding box, and are then copied into
 * the locked vertex buffer. The index pass joins each vertex to its neighbours along the side and
 * the ring, wrapping at both ends so that no seam vertices are duplicated.
 */
#include "DonutMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BaseAssert.h"

CDonutMesh::CDonutMesh(float outerRadius, float tubeRadius, std::uint32_t rings, std::uint32_t sides,
                       bool bigIndices)
    : CDspStdMesh(rings * sides, rings * sides * 6, bigIndices ? 1u : 0u) {
    if (bigIndices)
        AssertFailedMsg(".\\DonutMesh.cpp", 27,
                        "CDonutMesh::CDonutMesh(float, float, unsigned int, unsigned int, bool)",
                        "DonutMesh just inplemented for small indices.");
    constexpr float kTwoPi = 6.2831855f;
    std::vector<SVertex> vertices(static_cast<std::size_t>(rings) * sides);
    CGeoAABox box;
    bool first = true;
    for (std::uint32_t i = 0; i < rings; ++i) {
        // Stops one step short of a full turn: four rings lie at 0, 90, 180 and 270 degrees.
        const float theta = kTwoPi * static_cast<float>(i) / static_cast<float>(rings);
        for (std::uint32_t j = 0; j < sides; ++j) {
            const float phi = kTwoPi * static_cast<float>(j) / static_cast<float>(sides);
            // outerRadius reaches the tube's centre, not its outer edge: radii 10 and 1 give
            // distances from 9 to 11.
            const float reach = outerRadius + tubeRadius * std::cos(phi);
            SVertex& v = vertices[static_cast<std::size_t>(i) * sides + j];
            v = {-std::sin(theta) * reach,
                 0.1f * tubeRadius * tubeRadius * std::sin(phi),
                 std::cos(theta) * reach,
                 -std::sin(theta) * std::cos(phi),
                 0.1f * tubeRadius * std::sin(phi),
                 std::cos(theta) * std::cos(phi),
                 0.0f,
                 0.0f};
            // The first vertex seeds the box, so its bounds come from vertices alone.
            if (first) {
                box = CGeoAABox(v.x, v.y, v.z, v.x, v.y, v.z);
                first = false;
            } else {
                box.min.x = std::min(box.min.x, v.x);
                box.min.y = std::min(box.min.y, v.y);
                box.min.z = std::min(box.min.z, v.z);
                box.max.x = std::max(box.max.x, v.x);
                box.max.y = std::max(box.max.y, v.y);
                box.max.z = std::max(box.max.z, v.z);
            }
        }
    }
    if (!first) SetBox(box);

    void* vertexData = nullptr;
    if (!vertices.empty() && LockVertices(vertexData) && vertexData) {
        std::copy(vertices.begin(), vertices.end(), static_cast<SVertex*>(vertexData));
        UnlockVertices();
    }
    std::uint16_t* indices = nullptr;
    // bigIndices is tested first, so the index buffer is not locked in that case.
    if (bigIndices || vertices.empty() || !LockIndices(indices) || !indices) return;
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < rings; ++i) {
        const std::uint32_t nextRing = (i + 1) % rings;
        for (std::uint32_t j = 0; j < sides; ++j) {
            const std::uint32_t nextSide = (j + 1) % sides;
            // The casts keep the value as long as rings × sides is at most 65536.
            const auto a = static_cast<std::uint16_t>(i * sides + j);
            const auto b = static_cast<std::uint16_t>(i * sides + nextSide);
            const auto c = static_cast<std::uint16_t>(nextRing * sides + j);
            const auto d = static_cast<std::uint16_t>(nextRing * sides + nextSide);
            // Two triangles share the edge b–c. With 3 rings and 4 sides, the last quad has a =
            // 11, b = 8, c = 3, d = 0 and gives 11, 8, 3 and 8, 0, 3.
            for (std::uint16_t index : {a, b, c, b, d, c}) indices[n++] = index;
        }
    }
    UnlockIndices();
}
