#pragma once

#include <string>

#include "BaseMemoryStream.h"

// A memory input over a fixture blob (copied, so the blob may be a temporary).
inline CBaseMemoryStreamInput ResTestStream(const std::string& blob) {
    return CBaseMemoryStreamInput(blob.data(), uint32_t(blob.size()), true);
}
