// Linked into every benchmark program: maps need the computer player's services and a script host.
#include "AiChiefsServices.h"
#include "ScriptServices.h"

namespace {
[[maybe_unused]] const bool g_BenchServicesInstalled = (AiChiefsInstallServices(), ScriptInstallServices(), true);
}  // namespace
