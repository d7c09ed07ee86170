// The shared engine of the sanitizer build is made of the engine libraries alone (cmake/Kv2Compiler.cmake).
