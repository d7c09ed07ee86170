#pragma once

// Everything AiGroupsInstallServices installs, and the chiefs: the chief factory knows the chiefs built so
// far and the clans make and read their chiefs through it. Called once at start-up by the editor, the test
// programs, the benchmarks and the fuzz programs, before any map is made.
void AiChiefsInstallServices();
