#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The errors of the chain, job and follower factories. The bytes of an object the program cannot build cannot
// be passed over, so the rest of the save game would be out of step: the load stops. `className` is null for
// a type outside the tables.
[[noreturn]] inline void GdThrowUnbuildableType(const char* factory, const char* what, uint8_t type,
                                                const char* className) {
    if (!className) {
        throw std::runtime_error(std::string(factory) + ": unhandled " + what + " type (Type: " +
                                 std::to_string(type) + ")\n");
    }
    throw std::runtime_error(std::string(factory) + ": " + className + " is not built into this program\n");
}
