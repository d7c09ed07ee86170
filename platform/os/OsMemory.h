#pragma once

#include <cstddef>

namespace os {

// Memory for large buffers that are filled once and soon released (chunk payloads of a save). From 2 MiB on
// the block is aligned and rounded up to 2 MiB and marked for transparent huge pages, so filling it costs
// a few page faults instead of one per 4 KiB page; smaller blocks come from the ordinary heap. Null when
// the memory is not there. Release with FreeLargeBlock (null is ignored).
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block);

}  // namespace os
