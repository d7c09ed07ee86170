#pragma once

// Installs the computer player's answers into the game world's seams: the AI data store (chunk 3000, the
// clans' configuration, the active flag) and the race rules. Called once at start-up by the editor, the test
// programs and the fuzz programs, before any map is made.
void AiInstallServices();
