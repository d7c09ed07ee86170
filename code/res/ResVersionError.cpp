/*
 * Joins message, decimal version and closing bracket into one std::runtime_error; version 7 ends
 * as "7)".
 */
#include "ResVersionError.h"

#include <stdexcept>
#include <string>

void ResThrowVersionError(const char* message, unsigned version, bool lineFeed) {
    std::string text = message;
    text += std::to_string(version);
    text += lineFeed ? ")\n" : ")";
    throw std::runtime_error(text);
}
