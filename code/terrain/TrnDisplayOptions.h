#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The terrain's nine option words, handed by address to the terrain's display calls and read by the texture maps.
// The words are numbered from 1 where they are described; the constants below are indices.
struct STrnDisplayOptions {
    static constexpr std::size_t kColorPass = 0;        // word 1: the display's colour pass
    static constexpr std::size_t kDrawMode = 5;         // word 6: draw mode 0, 1 or 2
    static constexpr std::size_t kAnisotropy = 6;       // word 7: maximum anisotropy of the layer textures
    static constexpr std::size_t kShowTransitions = 7;  // word 8: layer transitions shown when non-zero
    static constexpr std::size_t kSpecular = 8;         // word 9: the terrain specular value

    std::array<std::uint32_t, 9> words = {1, 1, 1, 3, 1, 0, 0, 0, 0};
};
