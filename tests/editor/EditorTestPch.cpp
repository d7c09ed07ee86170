// Carries the editor tests' shared precompiled header; no code of its own.
