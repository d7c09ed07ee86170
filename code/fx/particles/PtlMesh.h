#pragma once

#include <cstdint>
#include <memory>

#include "DspIndices.h"
#include "DspMesh.h"
#include "DspVertices.h"

// One corner of a particle quad (vertex format 0x6A801, 56 bytes): two random unit directions shared by the
// quad, four random colour bytes of the corner (blue, green, red, alpha), the corner's texture position and
// offset, and the quad's phase, spread and selector values.
struct SPtlVertex {
    float directionA[3];
    float directionB[3];
    std::uint8_t color[4];
    float corner[2];
    float offset[2];
    float phase;
    float spread;
    float selector;
};
static_assert(sizeof(SPtlVertex) == 56);

class CPtlVertices : public TDspFixedVertices<0x6A801, 56> {
public:
    explicit CPtlVertices(std::uint32_t count) : TDspFixedVertices(count, 0) {}
};

// Four colour bytes in memory order (blue, green, red, alpha).
struct CPtlColor4 {
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    // Scales the bytes so that the largest is 255 (integer division); all zero stays zero.
    void Normalize();
    // A corner's colour from its four draws d1..d4: bytes (d2, d3, d4, d1), normalised.
    static CPtlColor4 FromDraws(const std::int32_t draws[4]);
};

// The mesh every particle system draws: `count` independent quads whose vertices hold random values fixed at
// creation (FillRandom), triangles reordered for the vertex cache. A system of N particles draws the first 2N
// triangles. The shared instance of 1024 particles lives while anyone holds a reference. GUI thread only.
class CPtlMesh : public CDspMesh {
public:
    static constexpr std::uint32_t kSharedParticles = 1024;
    static constexpr std::uint32_t kSeed = 0xA2F42F08u;
    static constexpr std::uint32_t kMultiplier = 0xEA8965F5u;

    // 4 × count vertices and 6 × count indices (the quads' pattern, then reordered); at most 16384 particles.
    explicit CPtlMesh(std::uint32_t count);
    ~CPtlMesh() override;

    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;
    std::uint32_t GetParticleCount() const { return m_ParticleCount; }

    // Writes the random vertex contents from the fixed seed; nothing when the vertices cannot be locked.
    void FillRandom();

    // The shared mesh, made and filled on the first request; every request takes a reference.
    static CPtlMesh* GetSharedInstance();
    // Gives back one reference; the last deletes the mesh.
    static void ReleaseSharedInstance();
    static std::int32_t GetSharedReferenceCount();

private:
    std::uint32_t m_ParticleCount;
    std::unique_ptr<CPtlVertices> m_Vertices;
    std::unique_ptr<CDspStdIndices> m_Indices;
};
