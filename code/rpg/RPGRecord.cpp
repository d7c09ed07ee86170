/*
 * Builds the message for a rejected record version and throws it as std::runtime_error.
 */
#include "RPGRecord.h"

#include <stdexcept>

void RpgThrowWrongFileVersion(const char* where, unsigned version) {
    throw std::runtime_error(std::string(where) + ": wrong file version! (Version: " + std::to_string(version) +
                             ")\n");
}
