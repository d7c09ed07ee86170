#pragma once

// Registers the loaders of the job classes of this library with CGdJob (by type id); CGdJob calls it the first
// time its table is used. A job class built later adds its line in GdJobRegistration.cpp.
void GdRegisterJobClasses();
