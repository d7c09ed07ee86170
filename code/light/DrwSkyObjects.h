#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DrwAlignedVertexArray.h"
#include "DspMesh.h"
#include "DspVertices.h"
#include "MatMatrix33.h"
#include "MatVector3.h"

class CDspIndices;
class CDspStdTexture;
class CDspTexturedMaterial;
class CDspView;

// One corner of a sun or moon quad (32 bytes, streamed with format 0x4020000): position with w = 0, so the quad
// hangs at infinity, and its texture coordinates.
struct SDrwSkyQuadVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    float u = 0.0f, v = 0.0f;
    float unused[2] = {0.0f, 0.0f};
};
static_assert(sizeof(SDrwSkyQuadVertex) == 32);

// One star (16 bytes, format 0x8002): direction as 16-bit integers with w = 0, colour bytes; magenta until written.
struct SDrwStarVertex {
    std::int16_t x = 0, y = 0, z = 0, w = 0;
    std::uint8_t colour[4] = {255, 0, 255, 255};
    std::uint8_t unused[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SDrwStarVertex) == 16);

// A stream mesh whose vertices live in an aligned array on the CPU and go to the display's shared dynamic mesh at
// every draw (false, skipping the draw, without vertices or without that mesh).
template <typename T, std::uint32_t Format>
class TDrwAlignedStreamMesh : public CDspStreamMeshBase {
public:
    TDrwAlignedStreamMesh() : CDspStreamMeshBase(sizeof(T), Format) {}
    CDrwAlignedVertexArray<T>& Vertices() { return m_Vertices; }
    const CDrwAlignedVertexArray<T>& Vertices() const { return m_Vertices; }

protected:
    const void* VertexData() const override { return m_Vertices.Data(); }
    std::uint32_t VertexDataCount() const override { return static_cast<std::uint32_t>(m_Vertices.Size()); }

private:
    CDrwAlignedVertexArray<T> m_Vertices;
};

using CDrwQuadStreamMesh = TDrwAlignedStreamMesh<SDrwSkyQuadVertex, 0x4020000>;
// Built empty and not drawn: kept for the sky's other point lists.
using CDrwStarStreamMesh = TDrwAlignedStreamMesh<SDrwStarVertex, 0x40000002>;

class CDrwStarVertices : public TDspFixedVertices<0x8002, 16> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};

// The fixed star field: 2048 points uploaded once, no indices.
class CDrwStarMesh : public CDspMesh {
public:
    explicit CDrwStarMesh(const CDrwAlignedVertexArray<SDrwStarVertex>& stars);
    ~CDrwStarMesh() override;
    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override { return nullptr; }

private:
    std::unique_ptr<CDrwStarVertices> m_Vertices;
};

// What hangs in front of the sky dome: a fixed field of 2048 stars turning with the moon, and the sun and the
// moon as camera-facing textured quads sized by their angular diameter and as bright as the light the
// atmosphere lets through. The lit configuration gives the settings; the atmosphere's lighting update gives each
// body's direction and light every frame. GUI thread only.
class CDrwSkyObjects {
public:
    static constexpr std::uint32_t kSun = 0, kMoon = 1, kBodies = 2;
    static constexpr std::uint32_t kStarCount = 2048;
    // The view kind of the water reflection, which shows the stars only.
    static constexpr std::uint32_t kReflectionView = 8;

    struct SBodySettings {
        float diameter = 0.0f;  // degrees; 0 switches the body off
        float modifier = 1.0f;
        std::string texture;
    };
    struct SStarSettings {
        float radiance = 1.0f;
        float azimuthOffset = 0.0f;    // degrees
        float elevationOffset = 0.0f;  // degrees
        std::string texture;
    };
    struct SSkyBody {
        SSkyBody();
        ~SSkyBody();
        CMatVector3 direction;
        CMatVector3 colour;
        float halfSize = 0.0f;        // half the quad's width at unit distance
        float radianceFactor = 0.0f;  // 1 / the disc's solid angle
        float modifier = 1.0f;
        std::unique_ptr<CDspStdTexture> texture;
        SBodySettings settings;
    };
    struct SStars {
        SStars();
        ~SStars();
        float radiance = 1.0f;
        CMatMatrix33 rotation;
        std::unique_ptr<CDspStdTexture> texture;
        SStarSettings settings;
    };

    CDrwSkyObjects();
    ~CDrwSkyObjects();
    CDrwSkyObjects(const CDrwSkyObjects&) = delete;
    CDrwSkyObjects& operator=(const CDrwSkyObjects&) = delete;

    // Body kSun or kMoon (other indices are ignored): size and radiance factor from the diameter, the named
    // texture (clamped, linear) in place of the old one (none for an empty name, so the body is not drawn);
    // direction and colour back to zero.
    void SetBody(std::uint32_t index, const SBodySettings& settings);
    // Radiance, the field's rotation from the two offsets and the named texture.
    void SetStars(const SStarSettings& settings);
    // The body's direction and the radiance of its disc (light × radiance factor).
    void SetBodyLight(std::uint32_t index, const CMatVector3& direction, const CMatVector3& light);
    const SBodySettings& GetBodySettings(std::uint32_t index) const { return m_Bodies[index % kBodies].settings; }
    const SStarSettings& GetStarSettings() const { return m_Stars.settings; }
    const SSkyBody& GetBody(std::uint32_t index) const { return m_Bodies[index % kBodies]; }
    const SStars& GetStars() const { return m_Stars; }

    // Draws the stars and, except in reflection views, the sun and the moon into the begun view (nothing into a
    // view that has not begun). `scale` is the atmosphere's sky modifier × exposure product × normalisation.
    void Render(CDspView& view, float scale);

    // The star field every construction builds (a fixed generator).
    static void BuildStarField(CDrwAlignedVertexArray<SDrwStarVertex>& out);
    // The quad corners q0 to q3 of a body seen in `direction` with half size `halfSize` (d ∓ t1 ∓ t2 with
    // t1 = s · normalise(up × d), t2 = s · normalise(t1 × d)), lifted and flattened near the horizon.
    static std::array<CMatVector3, 4> BodyCorners(const CMatVector3& direction, float halfSize);

    const CDrwAlignedVertexArray<SDrwStarVertex>& GetStarField() const { return m_StarField; }
    CDrwQuadStreamMesh& GetQuad() { return *m_Quad; }
    CDspTexturedMaterial& GetMaterial() { return *m_Material; }

private:
    std::array<SSkyBody, kBodies> m_Bodies;
    SStars m_Stars;
    std::unique_ptr<CDrwQuadStreamMesh> m_Quad;
    std::unique_ptr<CDrwStarStreamMesh> m_StarStream;
    CDrwAlignedVertexArray<SDrwStarVertex> m_StarField;
    std::unique_ptr<CDrwStarMesh> m_StarMesh;
    std::unique_ptr<CDspTexturedMaterial> m_Material;
};
