#pragma once

namespace os {

// True while a tracer (debugger) is attached to this process (TracerPid in /proc/self/status).
bool IsDebuggerPresent();

// Raises SIGTRAP. Without a debugger this ends the process through the fatal-signal handler.
void DebugBreak();

}  // namespace os
