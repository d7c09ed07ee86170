#pragma once

#include <string>

#include "DspGpuTypes.h"

// The fatal device error report: "(<symbolic name of the result>) '<text>'" and a line break, the text cut to
// 2000 characters, shown in the message box "Fatal DX9 Error" with an OK button through the replaceable
// message-box handler (platform/os). Returns once the box is closed; the caller goes on.
void DspFatalError(gpu::Result result, const char* text);

// The report's text, as shown.
std::string DspFatalErrorText(gpu::Result result, const char* text);
