#pragma once

// What the water GL tests share: a stream mesh over a vector of vertices and a 64 × 64 GL view with the
// scene targets a water pass reads.

#include <gtest/gtest.h>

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
