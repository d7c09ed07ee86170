#pragma once

#include <cstdint>

#include "GdGameDataServices.h"

class CBaseStreamInput;
class CBaseStreamOutput;

// The stream form of one clan's configuration (CAiClanConfig, declared with the game world's AI seam): version
// byte 2, then the parameters (u32 count, ascending id: i32 id, i32 value), the enemies (u32 count, strings),
// the tech-tree exclusions (u32 count, i32 type, i32 flag), the unit-upgrade exclusions (u32 count, i32) and
// the military-only units (u32 count, ascending i32).
void AiClanConfigSave(const CAiClanConfig& config, CBaseStreamOutput& out);
// Reads a record over `config` (parameters keep the last value read, lists are appended to). Version 1 has no
// unit-upgrade exclusions. Returns the version byte; any version but 1 and 2 reads nothing after it, and
// since the record carries no length the caller cannot go on behind it. Throws the stream's error on
// truncated data.
uint8_t AiClanConfigLoad(CAiClanConfig& config, CBaseStreamInput& in);
