#pragma once

#include <string>

#include "BaseMemoryStream.h"

// The bytes a memory stream holds.
inline std::string Bytes(const CBaseMemoryStreamOutput& out) {
    return out.GetSize() ? std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize())
                         : std::string();
}
