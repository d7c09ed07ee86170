#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Where the display's log lines go: the logger's LogFormat (level 1 "INFO", 3 "ERROR", module such as
// "Create Device"). Until the display is wired to the logger, lines go to the installed sink, or nowhere.
enum EDspLogLevel : std::uint32_t { DSP_LOG_INFO = 1, DSP_LOG_ERROR = 3 };

using DspLogSink = std::function<void(std::uint32_t level, const std::string& module, const std::string& text)>;

// Installs the sink and returns the previous one (empty = none). Main thread only.
DspLogSink SetDspLogSink(DspLogSink sink);

// Formats like printf and hands the line to the sink. Never throws.
void DspLogFormat(std::uint32_t level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
