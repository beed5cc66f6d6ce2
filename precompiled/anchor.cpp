// The library that owns a precompiled header; it has no code of its own.
