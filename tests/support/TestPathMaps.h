#pragma once

// Generated maps for the path maps' tests and benchmarks: block bits per tile and blocking shapes, from a
// fixed seed. Shapes are flat boxes placed by transforms in world units (1.4 a tile).

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "GdBitGrid.h"
#include "GeoMesh.h"
#include "MatMatrix33.h"
#include "MatMatrix43.h"

enum class ETestPathMap {
    Open,       // nothing blocked
    Cluttered,  // 20 % of the tiles blocked at random and many building and object shapes
    Corridors,  // walls across the map with openings at alternate ends
    Gap,        // two halves joined by one gap of 2 fine cells
    Split,      // two halves without a way between them
};

struct STestPathShape {
    size_t mesh;  // index into STestPathMap::meshes
    CMatMatrix43 transform;
};

struct STestPathMap {
    uint32_t tiles = 0;
    CGdBitGrid block;
    std::vector<CGeoMesh> meshes;
    std::vector<STestPathShape> shapes;
};

// A flat box of w × h world units, centred on its origin.
inline CGeoMesh TestPathBoxMesh(float w, float h) {
    CGeoMesh mesh;
    const float x = w / 2, z = h / 2;
    mesh.GetVertices() = {{-x, 0, -z, 1}, {x, 0, -z, 1}, {x, 0, z, 1}, {-x, 0, z, 1}};
    mesh.GetIndices() = {0, 1, 2, 0, 2, 3};
    return mesh;
}

inline CMatMatrix43 TestPathPlacement(float x, float z, float heading) {
    CMatMatrix43 t;
    t.SetRotation(CMatMatrix33::FromAxisAngle(CMatVector3(0.0f, 1.0f, 0.0f), heading));
    t.t = CMatVector3(x, 0.0f, z);
    return t;
}

// A square map of tiles × tiles; the number of shapes of the cluttered map grows with its area (3000 on
// 512 × 512 tiles).
inline STestPathMap MakeTestPathMap(ETestPathMap kind, uint32_t tiles, uint32_t seed = 17) {
    STestPathMap map;
    map.tiles = tiles;
    map.block = CGdBitGrid(tiles, tiles);
    std::mt19937 random(seed);
    const uint32_t middle = tiles / 2;
    switch (kind) {
        case ETestPathMap::Open:
            break;
        case ETestPathMap::Cluttered: {
            for (uint32_t y = 0; y < tiles; ++y)
                for (uint32_t x = 0; x < tiles; ++x)
                    if (random() % 100 < 20) map.block.Set(x, y, true);
            map.meshes.push_back(TestPathBoxMesh(6 * 1.4f, 6 * 1.4f));  // building
            map.meshes.push_back(TestPathBoxMesh(1.0f, 1.0f));          // object
            const size_t count = size_t(3000.0 * double(tiles) * tiles / (512.0 * 512.0));
            // Scaled draws rather than the library's distributions, which differ between libraries.
            auto uniform = [&random](double range) { return float(double(random()) / 4294967296.0 * range); };
            for (size_t i = 0; i < count; ++i) {
                const size_t mesh = random() % 4 == 0 ? 0 : 1;
                const float x = uniform(tiles * 1.4), z = uniform(tiles * 1.4);
                map.shapes.push_back({mesh, TestPathPlacement(x, z, uniform(6.283185307179586))});
            }
            break;
        }
        case ETestPathMap::Corridors:
            // A wall every 16 tiles, open at the east end, then at the west end, and so on.
            for (uint32_t y = 8, n = 0; y < tiles; y += 16, ++n)
                for (uint32_t x = 0; x < tiles; ++x)
                    if (n % 2 == 0 ? x < tiles - 4 : x >= 4) map.block.Set(x, y, true);
            break;
        case ETestPathMap::Gap:
        case ETestPathMap::Split:
            for (uint32_t y = 0; y < tiles; ++y)
                if (kind == ETestPathMap::Split || y != middle) map.block.Set(middle, y, true);
            break;
    }
    return map;
}
