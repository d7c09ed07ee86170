#pragma once

#include <cstdint>
#include <functional>

// Runs band(0) … band(count − 1) side by side: band 0 on the calling thread, each other band on a short-lived
// helper thread of its own (a helper the system cannot start has its band run on the calling thread instead).
// Every helper started is joined before this returns or throws, whatever fails. An exception does not leave a
// helper: each band's is kept and, once all are joined, the one of the lowest band is rethrown here. A count
// of 0 runs nothing.
void ThrRunBands(std::uint32_t count, const std::function<void(std::uint32_t band)>& band);
