#include "ScriptLuaConvert.h"

#include <cmath>
#include <limits>

#include <lua.hpp>

namespace {
// The low 32 bits of trunc(value) as two's complement, for every double; fmod is exact, so no value is rounded.
std::uint32_t ScriptLuaLow32(double value) {
    if (!std::isfinite(value)) return 0;
    double low = std::fmod(std::trunc(value), 4294967296.0);
    if (low < 0.0) low += 4294967296.0;
    return static_cast<std::uint32_t>(low);
}
}  // namespace

std::int32_t ScriptLuaToInteger(double value) { return static_cast<std::int32_t>(ScriptLuaLow32(value)); }
std::uint8_t ScriptLuaToByte(double value) { return static_cast<std::uint8_t>(ScriptLuaLow32(value)); }
std::uint16_t ScriptLuaToWord(double value) { return static_cast<std::uint16_t>(ScriptLuaLow32(value)); }
float ScriptLuaToFloat(double value) {
    // Beyond the float range the cast is undefined: saturate to the infinity of the same sign.
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string ScriptLuaArgText(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return std::string(text, length);
}

double ScriptLuaArgNumber(lua_State* state, int index) { return lua_tonumber(state, index); }
