#pragma once

#include <stdexcept>
#include <string>

// The message of the std::runtime_error that `action` throws; empty when it throws none.
template <class F>
std::string ErrorOf(F&& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}
