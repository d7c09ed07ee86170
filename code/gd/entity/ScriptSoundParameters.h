#pragma once

#include <cstdint>
#include <string>

// The sound block of a script's extended sound action, passed whole to the presenters: the sound file, seven
// numbers whose meaning the presenter gives them, and a play mode.
struct CScriptSoundParameters {
    std::string File;
    float Param1 = 0.0f;
    float Param2 = 0.0f;
    float Param3 = 0.0f;
    float Param4 = 0.0f;
    float Param5 = 0.0f;
    float Param6 = 1.0f;
    float Param7 = 4.0f;
    int32_t Mode = 0;

    bool operator==(const CScriptSoundParameters&) const = default;
};
