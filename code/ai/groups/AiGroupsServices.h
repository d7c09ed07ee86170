#pragma once

// Everything AiClanInstallServices installs, and the groups: the entity factory builds category 14 as
// CAiGroup, and the activity factory knows the activities built so far. Called once at start-up by the
// editor, the test programs, the benchmarks and the fuzz programs, before any map is made.
void AiGroupsInstallServices();
