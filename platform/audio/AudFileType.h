#pragma once

#include <cstdint>

#include "AudBackend.h"

// What kind of sound file an image holds (EAudFileType), from its first bytes and, for WAV, its "fmt " chunk.
int AudProbeFileType(const void* image, uint32_t size);

// Reads the "fmt " chunk and locates the "data" chunk of a RIFF WAVE image (the data clipped to the image).
// False, `info` unchanged, without a RIFF WAVE header or a whole "fmt " chunk.
bool AudReadWavInfo(const void* image, uint32_t size, SAudWavInfo& info);
