// Linked into every benchmark program: maps need the computer player's services.
#include "AiServices.h"

namespace {
[[maybe_unused]] const bool g_BenchAiServicesInstalled = (AiInstallServices(), true);
}  // namespace
