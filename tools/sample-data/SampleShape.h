#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Procedural geometry of the sample meshes (Y up) and the ".drs" parts made of it, shared by the static
// meshes and the skinned figures.

// Triangles with flat normals and texture coordinates, each vertex bound to the joint current when it was
// added (0 until `Joint` names another).
class CSampleShape {
public:
    struct SVertex {
        float x, y, z, nx, ny, nz, u, v;
        uint8_t joint;
    };

    // The joint of the vertices added from now on.
    CSampleShape& Joint(uint8_t joint) {
        m_Joint = joint;
        return *this;
    }
    // An axis-aligned box, outward faces.
    CSampleShape& Box(float x0, float y0, float z0, float x1, float y1, float z1);
    // A four-sided pyramid over the rectangle [x0, x1] × [z0, z1] at height y, apex at `top`.
    CSampleShape& Pyramid(float x0, float z0, float x1, float z1, float y, float top);
    // An octahedron of the given radius around (0, y, 0).
    CSampleShape& Diamond(float y, float radius);
    // The other shape's triangles, joints kept.
    CSampleShape& Append(const CSampleShape& other);
    // Mirrored front to back: z changes sign, the triangles keep facing outwards.
    CSampleShape& MirrorZ();

    const std::vector<SVertex>& Vertices() const { return m_Vertices; }
    const std::vector<uint16_t>& Indices() const { return m_Indices; }
    // min x, y, z, max x, y, z
    std::array<float, 6> Bounds() const;

private:
    void Quad(const float* a, const float* b, const float* c, const float* d);
    void Triangle(const float* a, const float* b, const float* c, std::array<float, 2> ta,
                  std::array<float, 2> tb, std::array<float, 2> tc);

    std::vector<SVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint8_t m_Joint = 0;
};

// One single-colour piece of a model (its diffuse colour; the specular is a quarter of it).
struct SSampleColouredShape {
    CSampleShape shape;
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

// A mesh file of one static mesh per piece, positions and normals.
std::string SampleMeshFile(const std::vector<SSampleColouredShape>& pieces);
// The same drawn skinned, with a second stream of blend weights and indices: each vertex wholly on its joint
// (weight 1; the joint is its palette index, the pieces' joint lists being the skeleton's joints in order).
std::string SampleSkinnedMeshFile(const std::vector<SSampleColouredShape>& pieces);
// The pieces' vertices in order, as one geometry mesh (the picking mesh), and its skin records.
CSampleShape SampleJoinedShape(const std::vector<SSampleColouredShape>& pieces);
std::string SampleGeoMesh(const CSampleShape& shape);
std::string SampleSkinInfo(const CSampleShape& shape);
// One leaf holding every triangle, its box the shape's bounds.
std::string SampleObbTree(const CSampleShape& shape);

// The parts of one ".drs" model; empty parts are left out.
struct SSampleModel {
    std::string meshFile;
    std::string geometry;
    std::string geometryTree;
    std::string collision;  // the collision and placement shape
    std::string tree;       // the collision shape's tree
    std::string locators;
    std::string skeleton;
    std::string skinInfo;
    std::string jointMap;
};
// A static model of pieces (no collision, locators or skeleton).
SSampleModel SampleStaticModel(const std::vector<SSampleColouredShape>& pieces);
// The chunk-tree form and the tagged form ("…_srrd.drs").
std::string SampleChunkTree(const SSampleModel& model);
std::string SampleTaggedDrs(const SSampleModel& model);
