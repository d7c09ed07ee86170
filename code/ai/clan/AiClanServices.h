#pragma once

// Everything AiInstallServices installs, and the clans: the entity factory builds category 11 as CAiClan,
// the script's clan commands and the game world's AI rules (IsClanInactive) reach the clans. Called once at
// start-up by the editor, the test programs, the benchmarks and the fuzz programs, before any map is made.
void AiClanInstallServices();
