/*
 * Reorders triangle indices in place through meshoptimizer, for better reuse of transformed
 * vertices; 16-bit indices pass through a 32-bit copy.
 */
#include <meshoptimizer.h>

#include <vector>

#include "DspDevice.h"

namespace gpu {

void OptimizeVertexCache(std::uint32_t* indices, std::size_t indexCount, std::size_t vertexCount) {
    if (!indices || indexCount < 3 || vertexCount == 0) return;
    for (std::size_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return;  // not a mesh of that many vertices: leave it as it is
    // Cut to whole triangles: of 8 indices the first 6 are reordered and the last 2 stay.
    meshopt_optimizeVertexCache(indices, indices, indexCount - indexCount % 3, vertexCount);
}

void OptimizeVertexCache(std::uint16_t* indices, std::size_t indexCount, std::size_t vertexCount) {
    if (!indices || indexCount < 3 || vertexCount == 0) return;
    std::vector<std::uint32_t> wide(indices, indices + indexCount);
    OptimizeVertexCache(wide.data(), indexCount, vertexCount);
    // Reordering adds no new values, so narrowing loses nothing.
    for (std::size_t i = 0; i < indexCount; ++i) indices[i] = static_cast<std::uint16_t>(wide[i]);
}

}  // namespace gpu
