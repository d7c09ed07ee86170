#pragma once

#include <cstdint>
#include <string>
#include <vector>

// RIFF WAVE files of 16-bit samples, written from the format description: "RIFF", the size, "WAVE", a 16-byte
// "fmt " chunk (format tag, channels, rate, bytes per second, block align, bits) and a "data" chunk of the
// interleaved little-endian samples. Format tag 1 is PCM; others make files the readers must refuse.
std::string FmtWavImage(const std::vector<int16_t>& samples, int channels, int rate, uint16_t formatTag = 1);
