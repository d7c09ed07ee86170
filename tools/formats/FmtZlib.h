#pragma once

#include <cstdint>
#include <string>

// zlib helpers for fixtures and for checking packed payloads field by field.

// The zlib stream of `bytes` at the default level, as zlib's compress writes it; throws std::runtime_error if
// zlib fails.
std::string FmtZlibCompress(const std::string& bytes);
// Inflates to exactly `size` bytes, or (not exact) to at most `size` bytes; throws std::runtime_error otherwise.
std::string FmtZlibInflate(const std::string& bytes, uint32_t size, bool exact = true);
