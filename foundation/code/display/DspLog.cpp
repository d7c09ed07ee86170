/*
 * Formats printf-style lines and hands them to one replaceable process-wide sink, dropping them
 * while none is installed.
 */
#include "DspLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
DspLogSink& Sink() {
    static DspLogSink sink;
    return sink;
}
}  // namespace

DspLogSink SetDspLogSink(DspLogSink sink) {
    DspLogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void DspLogFormat(std::uint32_t level, const char* module, const char* format, ...) {
    if (!Sink()) return;
    va_list args;
    va_start(args, format);
    // The measuring pass below consumes its argument list, so it gets a copy and args stays usable
    // for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // One extra byte for the terminator, which the text leaves out.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    try {
        Sink()(level, module ? module : "", text);
    } catch (...) {
        // A log line is never worth a failure of the caller.
    }
}
