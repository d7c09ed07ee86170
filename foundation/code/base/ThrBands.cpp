#include "ThrBands.h"

#include <exception>
#include <thread>
#include <vector>

void ThrRunBands(std::uint32_t count, const std::function<void(std::uint32_t band)>& band) {
    if (count <= 1) {
        if (count == 1) band(0);
        return;
    }
    // Declared before the helpers, so it outlives them: a helper writes its band's slot until it is joined.
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::uint32_t> leftOver;
    leftOver.reserve(count - 1);
    const auto run = [&band, &failures](std::uint32_t b) noexcept {
        try {
            band(b);
        } catch (...) {
            failures[b] = std::current_exception();
        }
    };
    {
        // A jthread joins as it goes: on every road out of this block the helpers are joined.
        std::vector<std::jthread> helpers;
        helpers.reserve(count - 1);
        for (std::uint32_t b = 1; b < count; ++b) {
            try {
                helpers.emplace_back(run, b);
            } catch (...) {
                leftOver.push_back(b);  // reserved: cannot throw
            }
        }
        run(0);
        for (std::uint32_t b : leftOver) run(b);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}
