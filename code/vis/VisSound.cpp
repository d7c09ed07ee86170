/*
 * Get hands out one shared pointer's object; the pointer is never null.
 */
#include "VisSound.h"

namespace {
CVisSoundSilent g_VisSilentSound;
IVisSound* g_VisSound = &g_VisSilentSound;
}  // namespace

void IVisSound::Set(IVisSound* sound) { g_VisSound = sound ? sound : &g_VisSilentSound; }

IVisSound& IVisSound::Get() { return *g_VisSound; }
