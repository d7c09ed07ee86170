#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A material record of a display resource: u16 type code, then the base record in the new form (version word
// 0xFADED00n, n = 1 to 5) or, for version 0, the old form (flags first, byte counts, zero-terminated names).
struct FmtMaterialRecord {
    struct Texture {
        std::uint32_t tag;
        std::string name;
        std::uint32_t value;
    };
    struct Color {
        std::uint32_t tag;
        float r, g, b;
    };
    struct Float {
        std::uint32_t tag;
        float value;
    };

    std::uint16_t typeCode = 0;
    std::uint32_t version = 5;  // 0 = old form
    std::int32_t subKind = -1;  // versions 4 and 5
    std::uint32_t flags = 0;
    std::vector<Texture> textures;
    std::vector<Color> colors;
    std::vector<Float> floats;
    std::vector<std::uint32_t> integers;  // versions 2 and up
    std::vector<std::string> strings;     // versions 3 and up
};

std::string FmtWriteMaterialRecord(const FmtMaterialRecord& record);
