#include "GdJobSpells.h"

namespace {
// Null: the spells' own answer.
IGdJobSpells* g_JobSpellsService = nullptr;
}  // namespace

IGdJobSpells& IGdJobSpells::Get() {
    return g_JobSpellsService ? *g_JobSpellsService : GdJobSpellsOfBase();
}

void IGdJobSpells::Set(IGdJobSpells* service) {
    g_JobSpellsService = service;
}
