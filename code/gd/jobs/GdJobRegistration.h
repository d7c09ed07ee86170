#pragma once

// Registers the loaders of the job classes of this library with CGdJob (by type id); CGdJob calls it the first
// time its table is used. A job class built later adds its line in GdJobRegistration.cpp.
void GdRegisterJobClasses();
// The same for the job chain classes (loaders and makers by type id), called by CGdJobChain the first time
// its table is used; calling it again restores the entries. It also gives the path followers the walk chain
// that a swapped blocker glides over in.
void GdRegisterJobChainClasses();
