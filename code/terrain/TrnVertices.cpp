/*
 * Creates the vertex buffer with the usage its append flag selects.
 */
#include "TrnVertices.h"

CTrnVertices::CTrnVertices(std::uint32_t count, bool append) { Create(count, kStride, kFormat, append ? 27u : 11u); }
