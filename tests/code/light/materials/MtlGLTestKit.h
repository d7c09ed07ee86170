#pragma once

// What the material GL tests share: a stream mesh over a vector of vertices, a full-target quad and a 64 × 64 GL
// view with the scene targets a water pass reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "DrwSceneTargets.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"

// A mesh streaming vertices of type V with the vertex format F.
template <typename V, std::uint32_t F>
class CTestStreamMesh : public CDspStreamMeshBase {
public:
    CTestStreamMesh() : CDspStreamMeshBase(sizeof(V), F) {}
    std::vector<V> vertices;

protected:
    const void* VertexData() const override { return vertices.data(); }
    std::uint32_t VertexDataCount() const override { return static_cast<std::uint32_t>(vertices.size()); }
};

// A quad over the whole target (depth 0.5) with one normal and uv (0.5, 0.5).
inline std::unique_ptr<CDspStdMesh> MtlTestQuad(const float normal[3]) {
    auto mesh = std::make_unique<CDspStdMesh>(4, 6, 0);
    void* data = nullptr;
    EXPECT_TRUE(mesh->LockVertices(data));
    float* v = static_cast<float*>(data);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        float* vertex = v + i * 8;
        vertex[0] = corners[i][0];
        vertex[1] = corners[i][1];
        vertex[2] = 0.5f;
        for (int k = 0; k < 3; ++k) vertex[3 + k] = normal[k];
        vertex[6] = vertex[7] = 0.5f;
    }
    mesh->UnlockVertices();
    std::uint16_t* indices = nullptr;
    EXPECT_TRUE(mesh->LockIndices(indices));
    const std::uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    std::copy(order, order + 6, indices);
    mesh->UnlockIndices();
    return mesh;
}

class MtlGLTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, 0)); }
    void TearDown() override {
        targets.reset();
        gl.Close();
    }

    CTestGLView gl;
    std::unique_ptr<CDrwSceneTargets> targets;
};
