/*
 * Keeps one process-wide hook; setting it hands back the previous one for restoring, and without a
 * hook a note does nothing.
 */
#include "BaseRegistration.h"

namespace {
FBaseRegistrationHook g_RegistrationHook = nullptr;
}  // namespace

FBaseRegistrationHook BaseSetRegistrationHook(FBaseRegistrationHook hook) {
    const FBaseRegistrationHook previous = g_RegistrationHook;
    g_RegistrationHook = hook;
    return previous;
}

void BaseNoteRegistration(const char* description) {
    if (g_RegistrationHook) g_RegistrationHook(description);
}
