#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

// One libFuzzer program per target; KV2_FUZZ_TARGET names it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SFuzzTarget* target = FindFuzzTarget(KV2_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", KV2_FUZZ_TARGET);
        std::abort();
    }
    target->run(data, size);
    return 0;
}
