#pragma once

#include <cmath>
#include <cstdint>

#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "MatVector2.h"

// The realistic map the map and editor benchmarks open: a new map is nearly all zeros, which hides the
// compressor and most of the visualisation's work.
namespace benchmap {

// Smooth value noise in [0, 1): a seeded lattice hash, bilinearly blended, summed over octaves.
class CNoise {
public:
    explicit CNoise(uint32_t seed) : m_Seed(seed) {}
    float operator()(float x, float y) const {
        float sum = 0.0f, amplitude = 0.5f, scale = 1.0f / 64.0f;
        for (int octave = 0; octave < 5; ++octave) {
            sum += amplitude * Smooth(x * scale, y * scale, uint32_t(octave));
            amplitude *= 0.5f;
            scale *= 2.0f;
        }
        return sum;
    }

private:
    float Lattice(int32_t x, int32_t y, uint32_t octave) const {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + (m_Seed + octave) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000);
    }
    float Smooth(float x, float y, uint32_t octave) const {
        const float fx = std::floor(x), fy = std::floor(y);
        const int32_t ix = int32_t(fx), iy = int32_t(fy);
        const float tx = x - fx, ty = y - fy;
        const float a = Lattice(ix, iy, octave), b = Lattice(ix + 1, iy, octave);
        const float c = Lattice(ix, iy + 1, octave), d = Lattice(ix + 1, iy + 1, octave);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }
    uint32_t m_Seed;
};

// A map an artist could have made, built through the world's own editing interfaces: hilly ground (and
// flying heights from it), patches of eight terrain types, blocked patches, three grass layers with their
// stencil, and four lakes in the water registry and the water level.
inline void PaintRealisticWorld(CGdWorld& world, int size) {
    const CNoise ground(1), types(2), grass(3), blocks(4);
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    const uint32_t columns = world.GetHeightField().GetColumns(), rows = world.GetHeightField().GetRows();
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            const CMatVector2 point(float(column) + 0.5f, float(row) + 0.5f);
            grid.SetHeight(point, 40.0f * ground(float(column), float(row)));
        }
    }
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const CMatVector2 point(float(column) + 0.5f, float(row) + 0.5f);
            grid.SetType(point, uint8_t(8.0f * types(float(column), float(row))));
            const float g = grass(float(column), float(row));
            grid.SetGrassBit(point, g > 0.35f);
            for (uint32_t layer = 0; layer < 3; ++layer)
                grid.SetGrassValue(point, layer, uint8_t(std::fmod(g * float(255 * (layer + 1)), 256.0f)));
        }
    }
    world.Commit(grid);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            if (blocks(float(column), float(row)) > 0.7f)
                world.SetWorldFlags(CMatVector2(float(column) + 0.5f, float(row) + 0.5f), CGdWorld::FLAG_BLOCK);
        }
    }
    const struct {
        int x, y, radius;
    } lakes[] = {{100, 100, 30}, {400, 120, 20}, {250, 300, 45}, {80, 420, 15}};
    const int scale = size / 512;  // the lakes grow with the map (laid out for 512 × 512)
    for (uint16_t id = 1; id <= 4; ++id) {
        const auto lake = decltype(lakes[0]){lakes[id - 1].x * scale, lakes[id - 1].y * scale,
                                              lakes[id - 1].radius * scale};
        for (int y = lake.y - lake.radius; y <= lake.y + lake.radius; ++y) {
            for (int x = lake.x - lake.radius; x <= lake.x + lake.radius; ++x) {
                const int dx = x - lake.x, dy = y - lake.y;
                if (dx * dx + dy * dy > lake.radius * lake.radius) continue;
                const bool shallow = dx * dx + dy * dy > lake.radius * lake.radius / 2;
                world.SetWaterCell(CMatVector2(float(x) + 0.5f, float(y) + 0.5f), 12.0f + float(id), shallow, id);
            }
        }
    }
    world.RecalcAviatic();
}

}  // namespace benchmap
