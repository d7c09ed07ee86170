#pragma once

// The C library's rand as the game database draws it. Its sequence differs between C libraries, so it goes
// through one replaceable function: the default is the C library's rand, seeded as the process seeds it
// (the database never calls srand). Not synchronised: replace it only while nothing draws.
using ResRandFunction = int (*)();

int ResRand();
// Installs `function` (nullptr: the C library's rand) and returns the function it replaces.
ResRandFunction ResSetRandFunction(ResRandFunction function);
