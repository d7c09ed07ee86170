#pragma once

// The C library's rand as the game database, the editor and the plant wind draw it. Its sequence differs
// between C libraries, so it goes through one replaceable function: the default is the C library's rand,
// seeded as the process seeds it (nothing here calls srand). Not synchronised: replace it only while nothing
// draws. Apart from CBaseRandom, which is a generator of its own for dithering.
using ResRandFunction = int (*)();

int ResRand();
// Installs `function` (nullptr: the C library's rand) and returns the function it replaces.
ResRandFunction ResSetRandFunction(ResRandFunction function);
