#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <vector>

#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "TrnSectorAtom.h"
#include "TrnSectorList.h"

// A near triangle of the terrain as the picture sees it: its cell, its corner pattern and the layer each corner
// shows. Two terrains over the same layers give the same list whatever order their displays sorted the layer
// triples in.
struct STrnResolvedTriangle {
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    std::uint16_t pattern = 0;
    std::array<std::uint8_t, 3> layers{};
    auto operator<=>(const STrnResolvedTriangle&) const = default;
};

// Every leaf's triangles, sorted; a vertex whose weight coordinate is not its corner's code is a test failure.
inline std::vector<STrnResolvedTriangle> TrnResolvedTriangles(const CTrnMain& terrain) {
    std::vector<STrnResolvedTriangle> out;
    CTrnData* data = terrain.GetData();
    const CTrnDisplay* display = terrain.GetDisplay();
    if (!data || !display) return out;
    CTrnSectorList leaves(1024);
    data->CollectLeaves(leaves, {0, 0, std::int32_t(data->GetWidth()), std::int32_t(data->GetHeight())});
    for (std::uint32_t i = 0; i < leaves.GetCount(); ++i) {
        const auto* leaf = static_cast<const CTrnSectorAtom*>(leaves.Get(i));
        for (const auto& [triple, batch] : leaf->GetBatches()) {
            const CTrnLayerTriple& t = display->GetLayerTriple(triple);
            const std::uint8_t bySlot[3] = {t.a, t.b, t.c};
            for (std::size_t k = 0; k < batch.triangles.size(); ++k) {
                const CTrnSectorAtom::STriangle& s = batch.triangles[k];
                STrnResolvedTriangle r{s.column, s.row, s.pattern, {}};
                for (std::uint32_t j = 0; j < 3; ++j) {
                    r.layers[j] = bySlot[(s.code >> (2 * j)) & 3u];
                    EXPECT_EQ(batch.vertices[3 * k + j].weight, CTrnSectorAtom::GetWeightCode(s.code, j));
                }
                out.push_back(r);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}
