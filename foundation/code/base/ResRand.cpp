/*
 * Sends each draw through one process-wide function pointer, which is never null because
 * installing null selects the library wrapper.
 */
#include "ResRand.h"

#include <cstdlib>

namespace {
int CLibraryRand() {
    return std::rand();
}

ResRandFunction g_Rand = CLibraryRand;
}  // namespace

int ResRand() {
    return g_Rand();
}

ResRandFunction ResSetRandFunction(ResRandFunction function) {
    const ResRandFunction previous = g_Rand;
    g_Rand = function ? function : CLibraryRand;
    return previous;
}
