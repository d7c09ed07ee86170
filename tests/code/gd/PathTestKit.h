#pragma once

// Fixtures for the path maps: a fine grid with its rectangle world over a tile block grid, box-shaped
// blocking meshes placed on whole cells, and checks of the invariants every change must keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GdBitGrid.h"
#include "GdPathManager.h"
#include "GdPathLLPGrid.h"
#include "GeoMesh.h"
#include "MatMatrix43.h"
#include "MatVector2.h"
#include "PathRect.h"
#include "PathRectIndex.h"
#include "PathRectWorld.h"
#include "PathSectorManager.h"

class CGdEntityPositioned;

struct SRectBounds {
    int x0, y0, x1, y1;
    bool operator==(const SRectBounds&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SRectBounds& r) {
    return os << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}

// A flat rectangle mesh of w × h cells with its corner at the origin (0.7 world units a cell).
inline CGeoMesh CellBoxMesh(float w, float h) {
    CGeoMesh mesh;
    const float x = w * 0.7f, z = h * 0.7f;
    mesh.GetVertices() = {{0, 0, 0, 1}, {x, 0, 0, 1}, {x, 0, z, 1}, {0, 0, z, 1}};
    mesh.GetIndices() = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// A transform placing a mesh's origin on the corner of cell (x, y), at the given height.
inline CMatMatrix43 AtCell(float x, float y, float height = 0.0f) {
    CMatMatrix43 t;
    t.t = CMatVector3(x * 0.7f, height, y * 0.7f);
    return t;
}

// Distinct fake entities: the path maps only compare the pointers.
inline const CGdEntityPositioned* FakeEntity(int n) {
    static char storage[64];
    return reinterpret_cast<const CGdEntityPositioned*>(&storage[n]);
}

// A rectangle world of width × height fine cells over a tile block grid.
struct PathWorldFixture {
    PathWorldFixture(uint16_t width, uint16_t height, const std::vector<std::pair<int, int>>& blockedTiles = {})
        : block(uint32_t(width / 2), uint32_t(height / 2)), grid(width, height) {
        for (auto [x, y] : blockedTiles) block.Set(uint32_t(x), uint32_t(y), true);
        world = std::make_unique<CPathRectWorld>(width, height, &block, grid);
    }

    std::vector<CPathRect*> Rects() const {
        std::vector<CPathRect*> rects;
        world->GetIndex().CollectAll(rects);
        std::sort(rects.begin(), rects.end(), SPathRectByCreation());
        return rects;
    }
    std::vector<SRectBounds> Bounds() const {
        std::vector<SRectBounds> out;
        for (const CPathRect* r : Rects()) out.push_back({r->x0, r->y0, r->x1, r->y1});
        return out;
    }
    CPathSector* SectorAt(float x, float y) const { return world->GetSectorAt(CMatVector2(x, y)); }
    std::string Classes() const {
        std::string s;
        for (uint32_t y = 0; y < grid.GetHeight(); ++y) {
            for (uint32_t x = 0; x < grid.GetWidth(); ++x) s += char('0' + grid.Get(x, y));
            s += '\n';
        }
        return s;
    }

    CGdBitGrid block;
    CGdPathLLPGrid grid;
    std::unique_ptr<CPathRectWorld> world;
};

// Every free cell is 3, or 1 when one of its in-grid neighbours is blocked.
inline void ExpectLabelsConsistent(const CGdPathLLPGrid& grid) {
    const int w = int(grid.GetWidth()), h = int(grid.GetHeight());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = grid.Get(uint32_t(x), uint32_t(y));
            if (v == 0) continue;
            bool beside = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h &&
                        grid.Get(uint32_t(x + dx), uint32_t(y + dy)) == 0)
                        beside = true;
            ASSERT_EQ(v, beside ? 1 : 3) << "cell " << x << "," << y;
        }
    }
}

// The rectangles tile the free cells by class, the index finds each cell's one rectangle, links are
// exactly the touching pairs, and sectors are exactly the linked components.
inline void ExpectRectMapConsistent(const PathWorldFixture& f) {
    const int w = int(f.grid.GetWidth()), h = int(f.grid.GetHeight());
    const std::vector<CPathRect*> rects = f.Rects();
    std::vector<const CPathRect*> owner(size_t(w) * h, nullptr);
    for (const CPathRect* r : rects) {
        ASSERT_LE(r->x1 - r->x0, 33);
        ASSERT_LE(r->y1 - r->y0, 33);
        for (int y = r->y0; y < r->y1; ++y)
            for (int x = r->x0; x < r->x1; ++x) {
                ASSERT_EQ(owner[size_t(y) * w + x], nullptr) << "overlap at " << x << "," << y;
                owner[size_t(y) * w + x] = r;
                ASSERT_EQ(f.grid.Get(uint32_t(x), uint32_t(y)), r->GetClass()) << x << "," << y;
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const CPathRect* r = owner[size_t(y) * w + x];
            ASSERT_EQ(r == nullptr, f.grid.Get(uint32_t(x), uint32_t(y)) == 0) << x << "," << y;
            ASSERT_EQ(f.world->GetRectAt(CMatVector2(float(x) + 0.5f, float(y) + 0.5f)), r) << x << "," << y;
        }
    std::set<const CPathSector*> sectors;
    for (const CPathRect* a : rects) {
        ASSERT_NE(a->GetSector(), nullptr);
        sectors.insert(a->GetSector());
        std::set<const CPathRect*> expected;
        for (const CPathRect* b : rects)
            if (b != a && b->x0 < a->x1 + 1 && a->x0 - 1 < b->x1 && b->y0 < a->y1 + 1 && a->y0 - 1 < b->y1)
                expected.insert(b);
        const std::set<const CPathRect*> linked(a->GetNeighbours().begin(), a->GetNeighbours().end());
        ASSERT_EQ(linked.size(), a->GetNeighbours().size());
        ASSERT_EQ(linked, expected);
    }
    // Components over the links.
    std::map<const CPathRect*, int> component;
    int components = 0;
    for (const CPathRect* start : rects) {
        if (component.count(start)) continue;
        std::vector<const CPathRect*> stack{start};
        component[start] = components;
        while (!stack.empty()) {
            const CPathRect* r = stack.back();
            stack.pop_back();
            for (const CPathRect* n : r->GetNeighbours())
                if (!component.count(n)) {
                    component[n] = components;
                    stack.push_back(n);
                }
        }
        ++components;
    }
    for (const CPathRect* a : rects)
        for (const CPathRect* b : rects)
            ASSERT_EQ(component[a] == component[b], a->GetSector() == b->GetSector());
    ASSERT_EQ(int(sectors.size()), components);
    ASSERT_EQ(f.world->GetSectorManager().GetSectors().size(), sectors.size());
    for (const CPathSector* s : sectors) {
        size_t members = 0;
        for (const CPathRect* r : rects) members += r->GetSector() == s;
        ASSERT_EQ(s->GetMembers().size(), members);
    }
}

// A path manager for a world of width × height tiles with the listed tiles blocked and its rectangles built.
class BuiltPathManagerTest : public ::testing::Test {
protected:
    void Make(uint16_t width, uint16_t height, const std::vector<std::pair<int, int>>& blockedTiles = {}) {
        block = CGdBitGrid(width, height);
        for (auto [x, y] : blockedTiles) block.Set(uint32_t(x), uint32_t(y), true);
        paths = &CGdPathManager::Create(width, height, block);
        paths->ApplyPendingBlocking(0);
    }
    void TearDown() override { CGdPathManager::Destroy(); }

    CGdBitGrid block;
    CGdPathManager* paths = nullptr;
};
