#pragma once

// Installs the script host into the game world's seam (IGdScriptMain): every world the game-data root makes
// gets a CScriptMain. Called once at start-up by the editor, the test, benchmark and fuzz programs and the
// tools that make worlds, before any map is made.
void ScriptInstallServices();
