#pragma once

// Throws the standard runtime error of a record reader that met a version it does not accept: `message`,
// the version in decimal, then ")" and, with `lineFeed`, a line feed (each record words its own text).
[[noreturn]] void ResThrowVersionError(const char* message, unsigned version, bool lineFeed);
