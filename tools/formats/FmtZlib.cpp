/*
 * Wraps zlib's one-call compress and uncompress for strings, turning failures into exceptions.
 */
#include "FmtZlib.h"

#include <zlib.h>

#include <stdexcept>

std::string FmtZlibCompress(const std::string& bytes) {
    // The worst-case size; compress replaces it with the real length, to which the string is then
    // cut.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                 uLong(bytes.size())) != Z_OK)
        throw std::runtime_error("FmtZlibCompress: compress failed");
    out.resize(size);
    return out;
}

std::string FmtZlibInflate(const std::string& bytes, uint32_t size, bool exact) {
    std::string out(size_t(size) + 1, '\0');  // one spare byte to notice a longer stream
    uLongf got = uLongf(out.size());
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &got,
                              reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()));
    // With size 10 the buffer holds 11: an 11-byte result is refused by its length, a longer one
    // by zlib's error code.
    if (rc != Z_OK || (exact ? got != size : got > size))
        throw std::runtime_error("payload does not inflate to its size");
    out.resize(got);
    return out;
}
