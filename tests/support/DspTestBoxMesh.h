#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "FmtMaterialRecord.h"
#include "MatVector3.h"

// Flat-faced meshes of the standard vertex (position, normal, texture coordinate) for drawing tests.

// One face: centre, axes a and b (a × b points inwards, which makes the order clockwise seen from outside)
// and the half extents along them.
struct STestFace {
    CMatVector3 centre, a, b;
    float halfA, halfB;
};

// The six faces of the box with this centre and half extents, each clockwise (front) seen from outside.
inline std::vector<STestFace> TestBoxFaces(const CMatVector3& c, const CMatVector3& h) {
    return {{c + CMatVector3(0, h.y, 0), {1, 0, 0}, {0, 0, 1}, h.x, h.z},
            {c - CMatVector3(0, h.y, 0), {0, 0, 1}, {1, 0, 0}, h.z, h.x},
            {c + CMatVector3(h.x, 0, 0), {0, 0, 1}, {0, 1, 0}, h.z, h.y},
            {c - CMatVector3(h.x, 0, 0), {0, 1, 0}, {0, 0, 1}, h.y, h.z},
            {c + CMatVector3(0, 0, h.z), {0, 1, 0}, {1, 0, 0}, h.y, h.x},
            {c - CMatVector3(0, 0, h.z), {1, 0, 0}, {0, 1, 0}, h.x, h.y}};
}

// Fills a mesh made for 4 vertices and 6 indices per face. Call with ASSERT_NO_FATAL_FAILURE.
inline void TestFillFaces(CDspStdMesh& mesh, const std::vector<STestFace>& faces) {
    void* data = nullptr;
    ASSERT_TRUE(mesh.LockVertices(data));
    auto* v = static_cast<float*>(data);
    for (const STestFace& f : faces) {
        const CMatVector3 n = f.b.Cross(f.a);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : corners) {
            const CMatVector3 p = f.centre + f.a * (k[0] * f.halfA) + f.b * (k[1] * f.halfB);
            const float vertex[8] = {p.x, p.y, p.z, n.x, n.y, n.z, 0.5f, 0.5f};
            std::memcpy(v, vertex, sizeof(vertex));
            v += 8;
        }
    }
    mesh.UnlockVertices();
    std::uint16_t* indices = nullptr;
    ASSERT_TRUE(mesh.LockIndices(indices));
    for (std::uint16_t i = 0; i < faces.size(); ++i) {
        const std::uint16_t b = std::uint16_t(4 * i),
                            face[6] = {b, std::uint16_t(b + 2), std::uint16_t(b + 1),
                                       b, std::uint16_t(b + 3), std::uint16_t(b + 2)};
        std::copy(face, face + 6, indices + 6 * i);
    }
    mesh.UnlockIndices();
}

// A standard material read from a default record, drawing the borrowed texture.
inline std::unique_ptr<CDspMaterial> TestStdMaterial(CDspTexture* texture) {
    FmtMaterialRecord record;
    record.typeCode = CDspStdMaterial::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), std::uint32_t(bytes.size()), false);
    std::unique_ptr<CDspMaterial> material = CDspMaterial::CreateFromStream(in);
    if (auto* standard = dynamic_cast<CDspStdMaterial*>(material.get())) {
        standard->texture = texture;
        standard->borrowed = true;
    }
    return material;
}
